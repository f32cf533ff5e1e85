// Addresses dropped onto the program's own pages in the real program, through the debugging
// port's drag events: the chrome views and every internal page take a drop as an address for
// the program to open as the address bar would, a web address alone; a script, a local or
// program address never runs there and never opens.

#include <memory>
#include <set>
#include <sstream>

#include "devtools_client.h"
#include "loopback_server.h"
#include "program_fixture.h"

namespace talvo_browser {
namespace {

using nlohmann::json;

constexpr std::string_view kRefused = "bỏ địa chỉ được thả vào trang của trình duyệt: chỉ địa chỉ web được mở";

class DropsProgramTest : public ProgramTest {
 protected:
  DropsProgramTest()
      : server_({{"/app", {"text/html; charset=utf-8", "<!doctype html><title>Ứng dụng</title><p>app</p>"}},
                 {"/from-strip", {"text/html; charset=utf-8", "<!doctype html><title>Từ dải tab</title>"}},
                 {"/from-page", {"text/html; charset=utf-8", "<!doctype html><title>Từ trang</title>"}}}) {
    fs::create_directories(data_dir());
    testing::write_file(
        data_dir() / "settings.json",
        R"({"lastRunVersion":"0.1.29","smallWindowLinks":false,"floatChrome":false,"newtabNews":false,)"
        R"("sideApps":[{"id":"local","name":"Local","url":")" + server_.url("/app") + R"("}],)"
        R"("window":{"x":-1,"y":-1,"width":1100,"height":720,"maximized":false}})");
    testing::write_file(tmp_ / "local.html", "<script>window.ipc.postMessage('{\"cmd\":\"newTab\"}')</script>");
    port_ = testing::free_loopback_port();
    program_ = launch({}, {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port_)}});
  }
  ~DropsProgramTest() override {
    ::kill(program_, SIGTERM);
    end_status(program_);
  }

  // The page of that address for which the expression holds (any when none is given).
  std::unique_ptr<testing::DevToolsSession> page(const std::string& url, const std::string& holds = {}) {
    std::unique_ptr<testing::DevToolsSession> found;
    eventually([&] {
      for (auto& t : testing::DevTools(port_).targets()) {
        if (t.url != url) continue;
        auto session = testing::DevTools(port_).attach(t);
        if (session && (holds.empty() || session->evaluate(holds) == nlohmann::json(true))) found = std::move(session);
      }
      return found != nullptr;
    });
    return found;
  }
  std::set<std::string> target_urls() const {
    std::set<std::string> out;
    for (const auto& t : testing::DevTools(port_).targets()) out.insert(t.url);
    return out;
  }
  static bool is(testing::DevToolsSession& page, const std::string& expression, const json& want) {
    return eventually([&] { return page.evaluate(expression) == want; });
  }
  static void send(testing::DevToolsSession& page, const json& cmd) {
    page.evaluate("window.ipc.postMessage(" + json(cmd.dump()).dump() + "), 1");
  }
  // A drag of a link that ends on the element (the middle of its part in view), as a pointer
  // would drop it: the address as a uri-list and as text.
  static void drop(testing::DevToolsSession& page, const std::string& selector, const std::string& uri_list) {
    const auto at = page.evaluate("(function (r) { return [(Math.max(r.left, 0) + Math.min(r.right, innerWidth)) / 2,"
                                  " (Math.max(r.top, 0) + Math.min(r.bottom, innerHeight)) / 2]; })"
                                  "(document.querySelector(" + json(selector).dump() + ").getBoundingClientRect())");
    ASSERT_TRUE(at && at->is_array()) << selector;
    const json items{{{"mimeType", "text/uri-list"}, {"data", uri_list}}, {{"mimeType", "text/plain"}, {"data", uri_list}}};
    const json data{{"items", items}, {"dragOperationsMask", 1 | 2 | 16}};
    for (const char* type : {"dragEnter", "dragOver", "drop"}) {
      ASSERT_TRUE(page.command("Input.dispatchDragEvent", {{"type", type}, {"x", (*at)[0]}, {"y", (*at)[1]}, {"data", data}}))
          << type << " on " << selector;
    }
  }
  std::size_t count_in_log(std::string_view text) const {
    const std::string all = log();
    std::size_t n = 0;
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }
  std::unique_ptr<testing::DevToolsSession> ready_shell() {
    if (!eventually([&] { return log_has("giao diện cửa sổ 0 đã sẵn sàng"); })) return nullptr;
    return page("talvo://localhost/shell");
  }

  testing::LoopbackServer server_;
  std::uint16_t port_ = 0;
  pid_t program_ = 0;
};

TEST_F(DropsProgramTest, ScriptsLocalAndProgramAddressesDroppedOnTheProgramsPagesNeitherRunNorOpen) {
  auto shell = ready_shell();
  ASSERT_TRUE(shell) << log();
  // Every chrome view and every internal page, each in its own view.
  send(*shell, {{"cmd", "sidePanel"}, {"action", "open"}, {"app", "local"}});
  send(*shell, {{"cmd", "miniPlayer"}, {"action", "open"}});
  const std::vector<std::string> internal{"settings", "history", "bookmarks", "downloads", "tasks", "about",
                                          "whatsnew", "recovery"};
  for (const std::string& name : internal) send(*shell, {{"cmd", "openUrl"}, {"url", "talvo://" + name}, {"newTab", true}});

  struct Target {
    std::string url;
    std::string selector;  // where the drop lands
    std::optional<std::uint64_t> tab;  // shown before the drop: a page takes drops only while shown
    std::unique_ptr<testing::DevToolsSession> session;
  };
  std::vector<Target> targets;
  targets.push_back({"talvo://localhost/shell", "#tabs-h .tab", std::nullopt, nullptr});
  targets.push_back({"talvo://localhost/popup", "body", std::nullopt, nullptr});
  targets.push_back({"talvo://localhost/sidepanel", "body", std::nullopt, nullptr});
  targets.push_back({"talvo://localhost/mini", "body", std::nullopt, nullptr});
  targets.push_back({"talvo://localhost/newtab", "body", 1, nullptr});
  for (std::size_t i = 0; i < internal.size(); ++i) {
    targets.push_back({"talvo://localhost/" + internal[i], "body", i + 2, nullptr});
  }
  for (Target& t : targets) {
    // The new-tab tab's page has been on screen; the one made ahead for the next new tab has not.
    t.session = page(t.url, t.url.ends_with("/newtab") ? "performance.getEntriesByName('newtab-shown').length > 0" : "");
    ASSERT_TRUE(t.session) << t.url << "\n" << log();
    // The target names the address as soon as the load starts, while the blank document before
    // it may still be the one that answers: the mark must go on the page's own document.
    ASSERT_TRUE(is(*t.session, "location.href === " + json(t.url).dump() + " && document.readyState", "complete"))
        << t.url;
    t.session->evaluate("window.__before = 1");
  }
  ASSERT_TRUE(eventually([&] { return log_has("thanh bên: mở Local") && count_in_log("mở tab ") == 1 + internal.size(); }))
      << log();
  // The internal pages' tabs in the order they opened: an id between them may have gone to the
  // page made ahead for the next new tab.
  {
    std::istringstream lines(log());
    std::size_t next = targets.size() - internal.size();
    for (std::string line; std::getline(lines, line) && next < targets.size();) {
      const auto at = line.find("mở tab ");
      if (at == std::string::npos || line.find("(trang nội bộ)") == std::string::npos) continue;
      targets[next++].tab = std::stoull(line.substr(at + std::string("mở tab ").size()));
    }
  }
  const std::size_t tabs_opened = count_in_log("mở tab ");
  const std::set<std::string> before = target_urls();

  const std::string canary = "window.__ran = 1; window.ipc.postMessage(JSON.stringify({cmd: 'openUrl', "
                             "url: 'https://canary.example/', newTab: true}))";
  const std::vector<std::string> hostile{
      "javascript:void(" + canary + ")",
      "JavaScript:" + canary,
      "data:text/html,<script>" + canary + "</script>",
      "file://" + (tmp_ / "local.html").string(),
      "qrc:/qtwebchannel/qwebchannel.js",
      "talvo://settings#privacy",
      "https://talvo.localhost/settings",
      "https://TALVO.localhost.:443/history",
  };
  for (Target& t : targets) {
    if (t.tab) {
      send(*shell, {{"cmd", "activateTab"}, {"id", *t.tab}});
      ASSERT_TRUE(is(*t.session, "document.visibilityState", "visible")) << t.url;
    }
    for (const std::string& address : hostile) drop(*t.session, t.selector, address);
  }
  const std::size_t drops = targets.size() * hostile.size();
  ASSERT_TRUE(eventually([&] { return count_in_log(kRefused) == drops; })) << count_in_log(kRefused) << " of " << drops
                                                                            << "\n" << log();

  for (Target& t : targets) {
    // The same document, none of whose scripts ran.
    EXPECT_EQ(t.session->evaluate("[window.__before, typeof window.__ran]"), json::array({1, "undefined"})) << t.url;
  }
  EXPECT_EQ(count_in_log("mở tab "), tabs_opened) << log();
  EXPECT_EQ(target_urls(), before);
  EXPECT_FALSE(log_has("canary")) << log();
}

TEST_F(DropsProgramTest, AWebAddressDroppedOnTheTabStripOrAnInternalPageOpensInANewTab) {
  auto shell = ready_shell();
  ASSERT_TRUE(shell) << log();
  auto newtab = page("talvo://localhost/newtab", "performance.getEntriesByName('newtab-shown').length > 0");
  ASSERT_TRUE(newtab) << log();
  ASSERT_TRUE(is(*newtab, "document.readyState", "complete"));

  // A text field keeps its drop: the address is written into it, and nothing opens.
  drop(*newtab, "#q", "https://written.example/");
  EXPECT_TRUE(is(*newtab, "document.getElementById('q').value", "https://written.example/")) << log();

  // Elsewhere on the page the address opens beside it, as the address bar reads it; the page
  // stays as it was.
  const std::string from_page = server_.url("/from-page");
  drop(*newtab, "body", "HTTP://" + from_page.substr(std::string("http://").size()));
  EXPECT_TRUE(eventually([&] { return server_.saw("/from-page"); })) << log();
  // The id after 1 may have gone to the page made ahead for the next new tab.
  EXPECT_TRUE(eventually([&] { return log_has("(trang web) kích hoạt=true mở từ=Some(1)"); })) << log();
  EXPECT_TRUE(page("talvo://localhost/newtab"));

  const std::string strip = server_.url("/from-strip");
  drop(*shell, "#tabs-h .tab", strip);
  EXPECT_TRUE(eventually([&] { return server_.saw("/from-strip"); })) << log();
  EXPECT_TRUE(page(strip)) << log();
  EXPECT_TRUE(eventually([&] { return count_in_log("(trang web) kích hoạt=true") == 2; })) << log();

  EXPECT_EQ(count_in_log("mở tab "), 3u) << log();
  EXPECT_FALSE(log_has(std::string(kRefused)));
  EXPECT_FALSE(log_has("written.example")) << log();
}

}  // namespace
}  // namespace talvo_browser
