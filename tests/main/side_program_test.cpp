// The side panel in the real program, driven through the debugging port: an app pinned from
// an internal page, opened from the shell, its page loaded from a loopback server, its unread
// count in the title bar and the shell, its script's pop-up blocked, and its pop-out a tab of
// the panel's window while another window is in front.

#include <memory>
#include <sstream>
#include <string>

#include "devtools_client.h"
#include "loopback_server.h"
#include "program_fixture.h"

namespace talvo_browser {
namespace {

// Starts the program in the fixture's constructor and stops it in the destructor, so the test body
// always talks to an instance already launched. The test posts commands from the shell and the
// settings page, then polls script expressions in the program's pages until the result shows. The
// loopback server's request list tells which pages were really fetched, and so whether the pop-up
// got through.
class SideProgramTest : public ProgramTest {
 protected:
  SideProgramTest()
      : server_({{"/app", {"text/html; charset=utf-8",
                           "<!doctype html><meta charset=utf-8><title>(3) Hộp thư</title>"
                           "<script>window.open('/pop')</script><p>thư</p>"}},
                 {"/pop", {"text/html", "<p>pop</p>"}}}) {
    fs::create_directories(data_dir());
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","smallWindowLinks":false,"floatChrome":false,"newtabNews":false,)"
                        R"("theme":"light","window":{"x":-1,"y":-1,"width":1200,"height":760,"maximized":false}})");
    port_ = testing::free_loopback_port();
    // Comes last, because the server, the settings file and the port must be in place when the
    // program starts.
    program_ = launch({}, {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port_)}});
  }
  // This body runs before the members are destroyed, so the server outlives the program that uses
  // it.
  ~SideProgramTest() override {
    ::kill(program_, SIGTERM);
    end_status(program_);
  }

  // Attaches to the first target whose address begins with the prefix, so an address with a
  // fragment such as #sidebar still matches. Returns null when none appears in time.
  std::unique_ptr<testing::DevToolsSession> page(const std::string& prefix) {
    std::optional<testing::DevToolsTarget> found;
    eventually([&] {
      for (auto& t : testing::DevTools(port_).targets()) {
        if (t.url.rfind(prefix, 0) == 0) {
          found = t;
          return true;
        }
      }
      return false;
    });
    return found ? testing::DevTools(port_).attach(*found) : nullptr;
  }
  // The comparison is typed: the badge's text is "3" while the state's count is the number 3. An
  // evaluation without a result equals neither and is tried again.
  static bool is(testing::DevToolsSession& page, const std::string& expression, const nlohmann::json& want) {
    return eventually([&] { return page.evaluate(expression) == want; });
  }
  // Dumped twice: the first pass makes the command JSON text, the second makes that text a quoted
  // and escaped string literal for the script, since postMessage is given a string.
  static void send(testing::DevToolsSession& page, const nlohmann::json& cmd) {
    page.evaluate("window.ipc.postMessage(" + nlohmann::json(cmd.dump()).dump() + "), 1");
  }
  bool server_got(const std::string& path) const {
    for (const auto& r : server_.requests()) {
      if (r.method == "GET" && r.path == path) return true;
    }
    return false;
  }

  testing::LoopbackServer server_;
  std::uint16_t port_ = 0;
  pid_t program_ = 0;
};

TEST_F(SideProgramTest, APinnedAppOpensInThePanelWithItsUnreadCount) {
  ASSERT_TRUE(eventually([&] { return log_has("giao diện cửa sổ 0 đã sẵn sàng"); })) << log();
  auto shell = page("talvo://localhost/shell");
  ASSERT_TRUE(shell) << log();

  send(*shell, {{"cmd", "openUrl"}, {"url", "talvo://settings#sidebar"}, {"newTab", true}});
  auto settings = page("talvo://localhost/settings");
  ASSERT_TRUE(settings) << log();
  ASSERT_TRUE(is(*settings, "typeof window.Talvo === 'object' && document.readyState === 'complete'", true));
  send(*settings, {{"cmd", "sideAppAdd"}, {"url", server_.url("/app")}});
  EXPECT_TRUE(is(*settings, "(document.getElementById('talvo-toast')||{}).textContent", "Đã ghim 127.0.0.1 vào thanh bên")) << log();

  send(*shell, {{"cmd", "sidePanel"}, {"action", "open"}, {"app", "127-0-0-1"}});
  ASSERT_TRUE(eventually([&] { return server_got("/app"); })) << log();
  auto bar = page("talvo://localhost/sidepanel");
  ASSERT_TRUE(bar) << log();
  EXPECT_TRUE(is(*bar, "(document.querySelector('.app[data-app=\"127-0-0-1\"] .badge')||{}).textContent", "3")) << log();
  // The side part of the state the shell holds.
  const std::string side = "(window.Shell.S.st && window.Shell.S.st.side || {})";
  EXPECT_TRUE(is(*shell, side + ".unread", 3)) << log();
  EXPECT_TRUE(is(*shell, side + ".open", "127-0-0-1"));
  EXPECT_TRUE(eventually([&] { return log_has("thanh bên: mở 127.0.0.1"); })) << log();
  EXPECT_TRUE(eventually([&] { return log_has("thanh bên: chặn cửa sổ tự bật của 127-0-0-1"); })) << log();
  EXPECT_FALSE(server_got("/pop"));

  // With a second window in front, the title bar's pop-out still opens the app's page as a tab
  // of the panel's window: tab ids of window 0 lie below 1000000000.
  send(*shell, {{"cmd", "newWindow"}});
  ASSERT_TRUE(eventually([&] { return log_has("giao diện cửa sổ 1 đã sẵn sàng"); })) << log();
  send(*bar, {{"cmd", "sidePanel"}, {"action", "popOut"}});
  auto tab_loading_app = [&](std::uint64_t from, std::uint64_t to) {
    std::istringstream lines(log());
    const std::string tail = " bắt đầu tải " + server_.url("/app");
    for (std::string line; std::getline(lines, line);) {
      const auto at = line.find("] tab ");
      if (at == std::string::npos || !line.ends_with(tail)) continue;
      const std::uint64_t id = std::stoull(line.substr(at + 6));
      if (id >= from && id < to) return true;
    }
    return false;
  };
  EXPECT_TRUE(eventually([&] { return tab_loading_app(1, 1000000000); })) << log();
  EXPECT_FALSE(tab_loading_app(1000000000, 2000000000)) << log();
  EXPECT_TRUE(is(*shell, side + ".open", nullptr)) << log();
}

}  // namespace
}  // namespace talvo_browser
