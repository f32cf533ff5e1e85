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
                 {"/signin", {"text/html; charset=utf-8", "<title>Cổng đăng nhập</title><p>đăng nhập</p>"}},
                 {"/kept", {"text/html; charset=utf-8", "<title>Trang giữ</title><p>giữ nguyên</p>"}}}) {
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

  // The id of the n-th web page's tab (from 0), as its opening logged it.
  std::string web_tab_id(int n) const {
    const std::string all = log();
    std::size_t at = 0;
    for (int i = 0; i <= n; ++i) at = all.find(" (trang web) kích hoạt=", at + 1);
    const std::size_t from = all.rfind("mở tab ", at) + std::string("mở tab ").size();
    return all.substr(from, at - from);
  }
  // What the target answers, in a session of its own (a move may end the sessions open on it).
  std::optional<nlohmann::json> answer(const testing::DevToolsTarget& target, const std::string& expression) const {
    testing::DevTools tools(port_);
    for (const testing::DevToolsTarget& t : tools.targets()) {
      if (t.id != target.id) continue;
      if (auto session = tools.attach(t)) return session->evaluate(expression);
    }
    return std::nullopt;
  }
  bool shell_ready(int window) const { return log_has("giao diện cửa sổ " + std::to_string(window) + " đã sẵn sàng"); }
  std::size_t requests_for(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : server_.requests()) n += r.path == path ? 1 : 0;
    return n;
  }

  testing::LoopbackServer server_;
  std::uint16_t port_ = 0;
};

TEST_F(WindowsProgramTest, AMovedTabKeepsItsLivePage) {
  const std::string first = server_.url("/");
  const std::string kept = server_.url("/kept");
  pid_t program = start({first, kept});
  testing::DevTools tools(port_);
  auto kept_target = tools.wait_for_page(kept, 60000);
  ASSERT_TRUE(kept_target) << log();
  auto page = tools.attach(*kept_target);
  ASSERT_TRUE(page);
  // Marked once the page itself is there (not the blank document before it).
  ASSERT_TRUE(eventually([&] {
    return page->evaluate("document.title === 'Trang giữ' && document.readyState === 'complete' ? (window.__mark = 7) : 0") ==
           nlohmann::json(7);
  }));
  const std::string id = web_tab_id(1);
  ASSERT_FALSE(id.empty()) << log();
  auto shell = tools.attach(*tools.wait_for_page("talvo://localhost/shell", 60000));
  ASSERT_TRUE(shell);
  ASSERT_TRUE(eventually([&] { return shell_ready(0); })) << log();
  shell->evaluate("window.ipc.postMessage(JSON.stringify({cmd: 'moveTabToNewWindow', id: " + id + "})), 1");
  EXPECT_TRUE(eventually([&] { return log_has("mở cửa sổ 1 (2 cửa sổ)"); })) << log();
  // The same page, script state and all, in the new window: nothing loaded again.
  EXPECT_TRUE(eventually([&] { return answer(*kept_target, "window.__mark") == nlohmann::json(7); })) << log();
  EXPECT_EQ(requests_for("/kept"), 1u);
  EXPECT_TRUE(eventually([&] {
    auto gone = shell->evaluate("document.querySelector('[data-id=\"" + id + "\"]') === null");
    return gone == nlohmann::json(true);
  })) << log();

  ::kill(program, SIGTERM);
  const int end = wait_status(program);
  ASSERT_TRUE(WIFEXITED(end)) << log();
  EXPECT_EQ(WEXITSTATUS(end), 0);
}

TEST_F(WindowsProgramTest, ANewWindowAndASignInWindow) {
  const std::string opener = server_.url("/");
  pid_t program = start({opener});
  testing::DevTools tools(port_);
  auto shell_target = tools.wait_for_page("talvo://localhost/shell", 60000);
  ASSERT_TRUE(shell_target) << log();
  auto shell = tools.attach(*shell_target);
  ASSERT_TRUE(shell);

  ASSERT_TRUE(eventually([&] { return shell_ready(0); })) << log();
  shell->evaluate("window.ipc.postMessage(JSON.stringify({cmd: 'newWindow'})), 1");
  EXPECT_TRUE(eventually([&] { return log_has("mở cửa sổ 1 (2 cửa sổ)"); })) << log();
  EXPECT_TRUE(eventually([&] { return targets_at("talvo://localhost/shell") == 2; })) << log();

  // A click on the page's link opens a sized pop-up: a sign-in window of that inner size.
  auto page_target = tools.wait_for_page(opener, 60000);
  ASSERT_TRUE(page_target) << log();
  auto page = tools.attach(*page_target);
  ASSERT_TRUE(page);
  // The link itself, not the blank document the target can show before the page commits.
  ASSERT_TRUE(eventually([&] {
    return page->evaluate("document.readyState === 'complete' && document.getElementById('signin') !== null") ==
           nlohmann::json(true);
  }));
  ASSERT_EQ(page->evaluate("document.getElementById('signin').click(), 1", 10000, true), nlohmann::json(1));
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

// A link handed over while smallWindowLinks is on opens a small window; its page goes to the
// main window as a live tab; and closing the main window ends the program even while a small
// window is open.
TEST_F(WindowsProgramTest, SmallWindowsGoBackToTheMainWindowAndDoNotKeepTheProgram) {
  testing::write_file(data_dir() / "settings.json",
                      R"({"lastRunVersion":"0.1.29","smallWindowLinks":true,"floatChrome":false})");
  pid_t program = start({});
  testing::DevTools tools(port_);
  auto main_shell_target = tools.wait_for_page("talvo://localhost/shell", 60000);
  ASSERT_TRUE(main_shell_target) << log();
  auto main_shell = tools.attach(*main_shell_target);
  ASSERT_TRUE(main_shell);

  const std::string kept = server_.url("/kept");
  ASSERT_TRUE(WIFEXITED(wait_status(launch({kept}))));
  auto kept_target = tools.wait_for_page(kept, 60000);
  ASSERT_TRUE(kept_target) << log();
  EXPECT_TRUE(log_has("mở cửa sổ 1 (2 cửa sổ)")) << log();
  auto page = tools.attach(*kept_target);
  ASSERT_TRUE(page);
  // Marked once the page itself is there (not the blank document before it).
  ASSERT_TRUE(eventually([&] {
    return page->evaluate("document.title === 'Trang giữ' && document.readyState === 'complete' ? (window.__mark = 7) : 0") ==
           nlohmann::json(7);
  }));
  std::optional<testing::DevToolsTarget> small_shell_target;
  ASSERT_TRUE(eventually([&] {
    for (const testing::DevToolsTarget& t : tools.targets()) {
      if (t.url == "talvo://localhost/shell" && t.id != main_shell_target->id) small_shell_target = t;
    }
    return small_shell_target.has_value();
  }));
  auto small_shell = tools.attach(*small_shell_target);
  ASSERT_TRUE(small_shell);
  ASSERT_TRUE(eventually([&] { return shell_ready(1); })) << log();
  small_shell->evaluate("window.ipc.postMessage(JSON.stringify({cmd: 'toMainWindow'})), 1");
  EXPECT_TRUE(eventually([&] { return log_has("chuyển trang của cửa sổ 1 (small) thành tab của cửa sổ 0"); })) << log();
  EXPECT_TRUE(eventually([&] { return log_has("đóng cửa sổ 1 (small)"); })) << log();
  EXPECT_TRUE(eventually([&] { return answer(*kept_target, "window.__mark") == nlohmann::json(7); })) << log();
  EXPECT_EQ(requests_for("/kept"), 1u);

  // Another small window, then the main window closed: the program ends.
  ASSERT_TRUE(WIFEXITED(wait_status(launch({server_.url("/signin")}))));
  ASSERT_TRUE(eventually([&] { return log_has("mở cửa sổ 2 (2 cửa sổ)"); })) << log();
  ASSERT_TRUE(eventually([&] { return shell_ready(0); })) << log();
  main_shell->evaluate("window.ipc.postMessage(JSON.stringify({cmd: 'window', action: 'close'})), 1");
  const std::optional<int> end = end_status(program);
  ASSERT_TRUE(end && WIFEXITED(*end)) << log();
  EXPECT_EQ(WEXITSTATUS(*end), 0);
  EXPECT_TRUE(last_log_line().ends_with("Talvo thoát")) << last_log_line();
}

}  // namespace
}  // namespace talvo_browser
