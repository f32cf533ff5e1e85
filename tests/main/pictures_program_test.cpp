// Pictures of the real program: a page's thumbnail written to disk and served to the shell,
// its favicon kept as a site icon, an older icon file converted at start, and the recovery
// page after a run that did not end cleanly. Driven through the debugging port.

#include <memory>
#include <regex>

#include "core/base64/base64.h"
#include "core/runstate.h"
#include "core/tabs/session.h"
#include "devtools_client.h"
#include "loopback_server.h"
#include "program_fixture.h"

namespace talvo_browser {
namespace {

// A PNG of 1 × 1 pixel, served as the page's icon.
const std::string kPng =
    core::base64::decode(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==")
        .value();

class PicturesProgramTest : public ProgramTest {
 protected:
  PicturesProgramTest()
      : server_({{"/",
                  {"text/html; charset=utf-8", R"(<!doctype html><title>Ảnh</title><link rel="icon" href="/icon.png">)"
                                               R"(<body style="background:#2a6">Trang có ảnh</body>)"}},
                 {"/private", {"text/html; charset=utf-8", "<title>Riêng</title><body>riêng</body>"}},
                 {"/b", {"text/html; charset=utf-8", "<title>B</title>"}},
                 {"/icon.png", {"image/png", kPng}}}) {
    fs::create_directories(data_dir());
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","smallWindowLinks":false,"floatChrome":false,)"
                        R"("window":{"x":-1,"y":-1,"width":900,"height":640,"maximized":false}})");
  }
  ~PicturesProgramTest() override {
    if (program_ != 0) {
      ::kill(program_, SIGTERM);
      end_status(program_);
    }
  }

  void start(std::vector<std::string> args) {
    program_ = launch_debugged(std::move(args));
    port_ = debug_port_;
  }
  std::vector<fs::path> files_in(const std::string& folder, const std::string& ext) const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(data_dir() / folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() == ext) out.push_back(it->path());
    }
    return out;
  }
  std::unique_ptr<testing::DevToolsSession> page(const std::string& prefix) {
    std::optional<testing::DevToolsTarget> found;
    eventually([&] {
      for (auto& t : testing::DevTools(port_).targets()) {
        if (t.url.rfind(prefix, 0) == 0) found = t;
      }
      return found.has_value();
    });
    return found ? testing::DevTools(port_).attach(*found) : nullptr;
  }
  std::unique_ptr<testing::DevToolsSession> shell() {
    if (!eventually([&] { return log_has("giao diện cửa sổ 0 đã sẵn sàng"); })) return nullptr;
    return page("talvo://localhost/shell");
  }
  // What the shell's own page gets for a picture address: its type and first bytes in hex.
  static nlohmann::json fetched(testing::DevToolsSession& shell, const std::string& path) {
    return shell
        .evaluate("fetch('" + path +
                  "').then(function (r) { if (!r.ok) return 'status ' + r.status;"
                  "return r.arrayBuffer().then(function (b) { var a = new Uint8Array(b).slice(0, 4);"
                  "return r.headers.get('content-type') + ' ' + Array.prototype.map.call(a, function (x) {"
                  "return ('0' + x.toString(16)).slice(-2); }).join(''); }); })")
        .value_or(nullptr);
  }

  testing::LoopbackServer server_;
  std::uint16_t port_ = 0;
  pid_t program_ = 0;
};

TEST_F(PicturesProgramTest, APageLeavesOneThumbnailAndItsIconAndPrivatePagesNothing) {
  // An icon file of the older layout, named after its host in the clear.
  fs::create_directories(data_dir() / "site-icons");
  testing::write_file(data_dir() / "site-icons" / "127.0.0.2.img", kPng);
  start({server_.url("/")});
  ASSERT_TRUE(eventually([&] { return log_has("đã mã hoá 1 biểu tượng trang web cũ"); })) << log();
  EXPECT_FALSE(fs::exists(data_dir() / "site-icons" / "127.0.0.2.img"));

  ASSERT_TRUE(eventually([&] { return files_in("Thumbnails", ".jpg").size() == 1; })) << log();
  const std::string stored = testing::read_file(files_in("Thumbnails", ".jpg")[0]);
  EXPECT_TRUE(stored.starts_with("QVRENC1") || stored.starts_with("\xFF\xD8")) << stored.substr(0, 8);
  EXPECT_EQ(files_in("Thumbnails", ".jpg")[0].filename().string().size(), 133u);

  // The favicon: one file named by a digest (the converted one is the other), encrypted when a
  // key exists.
  const std::regex digest_name("[0-9a-f]{32}\\.img");
  ASSERT_TRUE(eventually([&] { return files_in("site-icons", ".img").size() == 2; })) << log();
  for (const fs::path& p : files_in("site-icons", ".img")) {
    EXPECT_TRUE(std::regex_match(p.filename().string(), digest_name)) << p;
    if (fs::exists(data_dir() / "vault.key")) {
      EXPECT_TRUE(testing::read_file(p).starts_with("QVRENC1")) << p;
    }
  }

  auto chrome = shell();
  ASSERT_TRUE(chrome) << log();
  const std::string tab = first_web_tab_id();
  const std::string thumb = "/thumb/" + tab + "?v=1";
  EXPECT_TRUE(eventually([&] {
    const nlohmann::json got = fetched(*chrome, thumb);
    return got.is_string() && got.get<std::string>().starts_with("image/jpeg ffd8");
  })) << fetched(*chrome, thumb);
  EXPECT_EQ(fetched(*chrome, "/site-icon/127.0.0.1"), "image/png 89504e47");
  EXPECT_EQ(fetched(*chrome, "/site-icon/127.0.0.2"), "image/png 89504e47");

  // A private tab's page is pictured for the preview but never written.
  chrome->evaluate(
      "window.ipc.postMessage(" +
      nlohmann::json(nlohmann::json{{"cmd", "newTab"}, {"incognito", true}, {"url", server_.url("/private")}}.dump())
          .dump() +
      "), 1");
  ASSERT_TRUE(eventually([&] { return server_.saw("/private"); })) << log();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // a capture would have been written by now
  EXPECT_EQ(files_in("Thumbnails", ".jpg").size(), 1u);
}

TEST_F(PicturesProgramTest, AnUncleanEndOpensTheRecoveryPageWithTheTabsToReopen) {
  // The run ended while a picture was being taken: start-up switches thumbnails off and says so.
  core::runstate::save(data_dir() / "run-state.json", {true, 1, "0.1.29", "capture", 0});
  core::tabs::SavedSession saved;
  saved.tabs.push_back({"default", server_.url("/"), "A", false, std::nullopt, 0});
  saved.tabs.push_back({"default", server_.url("/b"), "B", false, std::nullopt, 0});
  saved.tabs.push_back({"default", "https://talvo.localhost/settings", "Cài đặt", false, std::nullopt, 0});
  saved.active = 0;
  testing::write_file(data_dir() / "session.json", core::tabs::serialize_saved_session(saved).value());
  start({});
  auto recovery = page("talvo://localhost/recovery");
  ASSERT_TRUE(recovery) << log();
  EXPECT_TRUE(eventually([&] {
    return recovery->evaluate("document.getElementById('title').textContent") == "Talvo vừa gặp sự cố";
  })) << log();
  EXPECT_TRUE(eventually([&] {
    return recovery->evaluate(
               "[].map.call(document.querySelectorAll('#actions .row .title'), function (e) {"
               "return e.textContent; }).join('|')") == "Đã tắt: Ảnh thu nhỏ của trang|2 tab của lần trước";
  })) << log();
}

}  // namespace
}  // namespace talvo_browser
