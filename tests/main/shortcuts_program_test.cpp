// Shortcut actions of the real program, asked for by its shell through the debugging port:
// a new tab, its close, and a closed page opened again; and the glass the desktop refuses.

#include "devtools_client.h"
#include "loopback_server.h"
#include "program_fixture.h"

namespace talvo_browser {
namespace {

class ShortcutsProgramTest : public ProgramTest {
 protected:
  ShortcutsProgramTest() : server_({{"/", {"text/html; charset=utf-8", "<title>Trang thử</title>"}}}) {
    fs::create_directories(data_dir());
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","floatChrome":false,"glass":"auto",)"
                        R"("window":{"x":-1,"y":-1,"width":780,"height":560,"maximized":false}})");
  }

  std::size_t page_targets(const std::string& url) const {
    std::size_t n = 0;
    for (const testing::DevToolsTarget& t : testing::DevTools(port_).targets()) n += t.url == url ? 1 : 0;
    return n;
  }

  testing::LoopbackServer server_;
  std::uint16_t port_ = testing::free_loopback_port();
};

TEST_F(ShortcutsProgramTest, TheShellsShortcutsOpenCloseAndReopenTabs) {
  const std::string page = server_.url("/");
  pid_t program = launch({page}, {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port_)}});
  testing::DevTools tools(port_);
  ASSERT_TRUE(tools.wait_for_page(page, 60000)) << log();
  EXPECT_TRUE(log_has("không áp dụng được hiệu ứng kính Blur: ")) << log();
  auto shell = tools.attach(*tools.wait_for_page("talvo://localhost/shell", 10000));
  ASSERT_TRUE(shell);
  ASSERT_TRUE(eventually([&] { return log_has("giao diện cửa sổ 0 đã sẵn sàng"); })) << log();
  auto shortcut = [&](const std::string& name) {
    EXPECT_EQ(shell->evaluate("window.ipc.postMessage(JSON.stringify({cmd: 'shortcut', name: '" + name + "'})), 1"),
              nlohmann::json(1))
        << name;
  };

  // Start-up opened a new-tab page (tab 1) and the page (tab 2).
  shortcut("newTab");
  ASSERT_TRUE(eventually([&] { return log_has("mở tab 3 (tab mới) kích hoạt=true"); })) << log();
  shortcut("closeTab");
  ASSERT_TRUE(eventually([&] { return log_has("đóng tab 3"); })) << log();
  // The page's tab is active again.
  shortcut("closeTab");
  ASSERT_TRUE(eventually([&] { return log_has("đóng tab 2") && page_targets(page) == 0; })) << log();
  shortcut("reopenClosedTab");
  EXPECT_TRUE(eventually([&] { return count_in_log("(trang web) kích hoạt=true") == 2 && page_targets(page) == 1; }))
      << log();

  ::kill(program, SIGTERM);
  const auto end = end_status(program);
  ASSERT_TRUE(end && WIFEXITED(*end)) << log();
  EXPECT_EQ(WEXITSTATUS(*end), 0);
}

}  // namespace
}  // namespace talvo_browser
