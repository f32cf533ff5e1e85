// The settings and new-tab pages in the real program, driven through the debugging port: what
// a click on them changes in the program, and what comes back to the page.

#include <memory>

#include "core/tabs/session.h"
#include "devtools_client.h"
#include "program_fixture.h"
#include "state_files.h"

namespace talvo_browser {
namespace {

class PagesProgramTest : public ProgramTest {
 protected:
  PagesProgramTest() {
    fs::create_directories(data_dir());
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","smallWindowLinks":false,"floatChrome":false,"newtabNews":false,)"
                        R"("theme":"light","window":{"x":-1,"y":-1,"width":1000,"height":700,"maximized":false}})");
    port_ = testing::free_loopback_port();
    program_ = launch({}, {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port_)}});
  }
  ~PagesProgramTest() override {
    ::kill(program_, SIGTERM);
    end_status(program_);
  }

  // Sessions of every page shown now or before whose address begins with the text, once there
  // are that many. A new-tab page made ahead waits hidden, made at a moment the load of the
  // machine decides: it is none of the tabs these tests look at.
  std::vector<std::unique_ptr<testing::DevToolsSession>> pages(const std::string& prefix, std::size_t n) {
    std::vector<std::unique_ptr<testing::DevToolsSession>> out;
    eventually([&] {
      out.clear();
      for (auto& t : testing::DevTools(port_).targets()) {
        if (t.url.rfind(prefix, 0) != 0) continue;
        auto s = testing::DevTools(port_).attach(t);
        if (s && s->evaluate("document.visibilityState === 'visible' || "
                             "performance.getEntriesByName('newtab-shown').length > 0") == nlohmann::json(true)) {
          out.push_back(std::move(s));
        }
      }
      return out.size() >= n;
    });
    return out;
  }
  // The shell once it has announced itself, so that its commands are heard.
  std::unique_ptr<testing::DevToolsSession> shell() {
    if (!eventually([&] { return log_has("giao diện cửa sổ 0 đã sẵn sàng"); })) return nullptr;
    auto found = pages("talvo://localhost/shell", 1);
    return found.empty() ? nullptr : std::move(found[0]);
  }
  static bool is(testing::DevToolsSession& page, const std::string& expression, const nlohmann::json& want) {
    return eventually([&] { return page.evaluate(expression) == want; });
  }
  static void send(testing::DevToolsSession& page, const nlohmann::json& cmd) {
    page.evaluate("window.ipc.postMessage(" + nlohmann::json(cmd.dump()).dump() + "), 1");
  }
  std::uint16_t port_ = 0;
  pid_t program_ = 0;
};

TEST_F(PagesProgramTest, SettingsShowGeneralForAnUnknownSectionAndTheThemeRoundTrips) {
  auto chrome = shell();
  ASSERT_TRUE(chrome) << log();
  send(*chrome, {{"cmd", "openUrl"}, {"url", "talvo://settings#nothing"}, {"newTab", true}});
  auto found = pages("talvo://localhost/settings", 1);
  ASSERT_EQ(found.size(), 1u) << log();
  auto& page = *found[0];
  ASSERT_TRUE(is(page, "!!document.querySelector('#s-general h1') && !document.getElementById('s-general').hidden", true));
  EXPECT_EQ(page.evaluate("document.querySelector('#s-general h1').textContent"), nlohmann::json("Chung"));
  // The first state is in once the version line is filled.
  ASSERT_TRUE(is(page, "document.getElementById('version').textContent.indexOf('Phiên bản') === 0", true)) << log();
  page.evaluate("document.querySelector(\".segmented[data-key='theme'] [data-value='dark']\").click(), 1");
  EXPECT_TRUE(is(page, "document.documentElement.getAttribute('data-scheme')", "dark")) << log();
  EXPECT_TRUE(is(page, "document.querySelector(\".segmented[data-key='theme'] [data-value='dark']\").classList.contains('on')", true));
  // The program holds it: a fresh page gets it in its first state.
  page.evaluate("location.reload(), 1");
  EXPECT_TRUE(is(page, "document.getElementById('version').textContent.indexOf('Phiên bản') === 0 && "
                       "document.documentElement.getAttribute('data-scheme')", "dark"));
}

TEST_F(PagesProgramTest, TheWallpaperIsSetFromThePanelAndAPrivateTabSaysSo) {
  auto first = pages("talvo://localhost/newtab", 1);
  ASSERT_EQ(first.size(), 1u) << log();
  auto& page = *first[0];
  ASSERT_TRUE(is(page, "document.getElementById('engine').textContent.length > 0", true)) << log();
  EXPECT_EQ(page.evaluate("JSON.parse(document.getElementById('first-state').textContent).type"), nlohmann::json("newtab"))
      << "its document came with its state";
  page.evaluate("document.getElementById('customize').click(), 1");
  ASSERT_TRUE(is(page, "!!document.querySelector(\"#wallpapers [data-bg='wp:moon-night']\")", true));
  page.evaluate("document.querySelector(\"#wallpapers [data-bg='wp:moon-night']\").click(), 1");
  EXPECT_TRUE(is(page, "document.getElementById('bg').style.backgroundImage.indexOf('/ui/pages/wallpapers/moon-night.svg') >= 0", true))
      << log();
  // The scheme serves the picture itself.
  EXPECT_EQ(page.evaluate("new Promise(function (done) { var i = new Image(); i.onload = function () { done(i.naturalWidth > 0); };"
                          "i.onerror = function () { done(false); }; i.src = '/ui/pages/wallpapers/moon-night.svg'; })"),
            nlohmann::json(true));

  auto chrome = shell();
  ASSERT_TRUE(chrome);
  send(*chrome, {{"cmd", "newTab"}, {"incognito", true}});
  auto both = pages("talvo://localhost/newtab", 2);
  ASSERT_EQ(both.size(), 2u) << log();
  const bool private_shown = eventually([&] {
    for (auto& p : both) {
      if (p->evaluate("(document.querySelector('#private .ttl') || {}).textContent") == nlohmann::json("Bạn đang duyệt ẩn danh")) {
        return true;
      }
    }
    return false;
  });
  EXPECT_TRUE(private_shown) << log();
}

// Once the window is idle a hidden new-tab page waits; Ctrl+T shows it at once, told the state
// as it is then (a bookmark added while it waited), and it was never a tab of the session.
TEST_F(PagesProgramTest, ANewTabShowsThePageMadeAheadWithTheStateOfNow) {
  auto chrome = shell();
  ASSERT_TRUE(chrome) << log();
  const std::string newtab = "talvo://localhost/newtab";
  testing::DevTools tools(port_);
  auto hidden_one = [&]() -> std::optional<testing::DevToolsTarget> {
    for (auto& t : tools.targets()) {
      if (t.url != newtab) continue;
      auto page = tools.attach(t);
      // Drawn from the state its document carried, while nobody sees it.
      if (page && page->evaluate("document.visibilityState === 'hidden' && "
                                 "performance.getEntriesByName('newtab-drawn').length === 1") == nlohmann::json(true)) {
        return t;
      }
    }
    return std::nullopt;
  };
  std::optional<testing::DevToolsTarget> spare;
  ASSERT_TRUE(eventually([&] { return (spare = hidden_one()).has_value(); })) << log();
  auto page = tools.attach(*spare);
  ASSERT_TRUE(page);
  // What the page is told from now on.
  page->evaluate("window.__seen = []; (function (receive) { window.__talvoReceive = function (m) {"
                 " window.__seen.push(m); return receive(m); }; })(window.__talvoReceive), 1");

  std::unique_ptr<testing::DevToolsSession> shown;
  for (auto& t : tools.targets()) {
    if (t.url == newtab && t.id != spare->id) shown = tools.attach(t);
  }
  ASSERT_TRUE(shown);
  // The program answers the sender with the tree it now holds.
  shown->evaluate("window.__tree = 0; (function (receive) { window.__talvoReceive = function (m) {"
                  " if (m.type === 'bookmarks') window.__tree = m.items.length; return receive(m); }; })"
                  "(window.__talvoReceive), 1");
  send(*shown, {{"cmd", "bookmarkAdd"}, {"title", "Tin"}, {"url", "https://tin.example/"}});
  ASSERT_TRUE(is(*shown, "window.__tree", 1)) << log();

  send(*chrome, {{"cmd", "shortcut"}, {"name", "newTab"}});
  EXPECT_TRUE(is(*page, "document.visibilityState", "visible")) << "the page made ahead is the new tab's";
  EXPECT_TRUE(is(*page, "window.__seen.some(function (m) { return m.type === 'newtab' && m.bookmarks.some("
                        "function (b) { return b.url === 'https://tin.example/'; }); })", true))
      << log();
  EXPECT_TRUE(is(*page, "!!performance.getEntriesByName('newtab-shown')[0]", true));

  // The next one waits hidden again; the session holds the two tabs alone.
  ASSERT_TRUE(eventually([&] { return hidden_one().has_value(); })) << log();
  ::kill(program_, SIGTERM);
  end_status(program_);
  const auto plain = testing::plain_state_file(data_dir(), data_dir() / "session.json");
  ASSERT_TRUE(plain) << log();
  const auto session = core::tabs::parse_saved_session(*plain);
  ASSERT_TRUE(session) << *plain;
  EXPECT_EQ(session->tabs.size(), 2u) << *plain;
}

}  // namespace
}  // namespace talvo_browser
