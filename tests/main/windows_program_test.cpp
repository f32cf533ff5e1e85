// Further windows of the real program: a window asked for by the shell, and a page's sign-in
// pop-up in a window of its own that the pop-up closes itself.

#include "devtools_client.h"
#include "loopback_server.h"
#include "program_fixture.h"

namespace talvo_browser {
namespace {

constexpr std::string_view kOpener = R"(<!doctype html><html><head><title>Mở đăng nhập</title></head><body>
<a id="signin" href="#" onclick="window.open('/signin', 'signin', 'width=400,height=500'); return false;">Đăng nhập</a>
</body></html>)";

class WindowsProgramTest : public ProgramTest {
 protected:
  WindowsProgramTest()
      : server_({{"/", {"text/html; charset=utf-8", std::string(kOpener)}},
                 {"/signin", {"text/html; charset=utf-8", "<title>Cổng đăng nhập</title><p>đăng nhập</p>"}}}) {
    fs::create_directories(data_dir());
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","smallWindowLinks":false,"floatChrome":false})");
  }

  pid_t start(std::vector<std::string> args) {
    port_ = testing::free_loopback_port();
    return launch(std::move(args), {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port_)}});
  }
  std::size_t targets_at(const std::string& url) const {
    std::size_t n = 0;
    for (const testing::DevToolsTarget& t : testing::DevTools(port_).targets()) n += t.url == url ? 1 : 0;
    return n;
  }

  testing::LoopbackServer server_;
  std::uint16_t port_ = 0;
};

TEST_F(WindowsProgramTest, ANewWindowAndASignInWindow) {
  const std::string opener = server_.url("/");
  pid_t program = start({opener});
  testing::DevTools tools(port_);
  auto shell_target = tools.wait_for_page("talvo://localhost/shell", 60000);
  ASSERT_TRUE(shell_target) << log();
  auto shell = tools.attach(*shell_target);
  ASSERT_TRUE(shell);

  shell->evaluate("window.ipc.postMessage(JSON.stringify({cmd: 'newWindow'})), 1");
  EXPECT_TRUE(eventually([&] { return log_has("mở cửa sổ 1 (2 cửa sổ)"); })) << log();
  EXPECT_TRUE(eventually([&] { return targets_at("talvo://localhost/shell") == 2; })) << log();

  // A click on the page's link opens a sized pop-up: a sign-in window of that inner size.
  auto page_target = tools.wait_for_page(opener, 60000);
  ASSERT_TRUE(page_target) << log();
  auto page = tools.attach(*page_target);
  ASSERT_TRUE(page);
  ASSERT_TRUE(eventually([&] { return page->evaluate("document.readyState") == nlohmann::json("complete"); }));
  page->evaluate("document.getElementById('signin').click(), 1", 10000, true);
  const std::string signin = server_.url("/signin");
  auto popup_target = tools.wait_for_page(signin, 60000);
  ASSERT_TRUE(popup_target) << log();
  EXPECT_TRUE(eventually([&] { return log_has("mở cửa sổ đăng nhập "); })) << log();
  auto popup = tools.attach(*popup_target);
  ASSERT_TRUE(popup);
  nlohmann::json size;
  EXPECT_TRUE(eventually([&] {
    size = popup->evaluate("innerWidth + 'x' + innerHeight").value_or(nullptr);
    return size == nlohmann::json("400x500");
  })) << size;
  // The pop-up keeps its opener, and its own window.close() takes the window away.
  EXPECT_EQ(popup->evaluate("window.opener !== null"), nlohmann::json(true));
  popup->evaluate("window.close(), 1");
  EXPECT_TRUE(eventually([&] { return targets_at(signin) == 0; })) << log();
  EXPECT_EQ(::kill(program, 0), 0);

  ::kill(program, SIGTERM);
  const int end = wait_status(program);
  ASSERT_TRUE(WIFEXITED(end)) << log();
  EXPECT_EQ(WEXITSTATUS(end), 0);
}

}  // namespace
}  // namespace talvo_browser
