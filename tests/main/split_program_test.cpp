// Split view and spaces in the real program, driven by its shell through the debugging port:
// two loopback pages side by side and the divider dragged, and a new space made with a tab and
// removed again.

#include <regex>

#include "devtools_client.h"
#include "loopback_server.h"
#include "program_fixture.h"

namespace talvo_browser {
namespace {

class SplitProgramTest : public ProgramTest {
 protected:
  SplitProgramTest()
      : server_({{"/a", {"text/html; charset=utf-8", "<title>Trang A</title>"}},
                 {"/b", {"text/html; charset=utf-8", "<title>Trang B</title>"}}}) {
    fs::create_directories(data_dir());
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","floatChrome":false,)"
                        R"("window":{"x":-1,"y":-1,"width":1018,"height":700,"maximized":false}})");
  }

  pid_t start(std::vector<std::string> args) {
    port_ = testing::free_loopback_port();
    return launch(std::move(args), {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port_)}});
  }
  // The ids of the tabs opened on web pages, in the order the log names them.
  std::vector<std::string> web_tab_ids() const {
    static const std::regex opened("mở tab ([0-9]+) \\(trang web\\)");
    std::vector<std::string> ids;
    const std::string all = log();
    for (auto it = std::sregex_iterator(all.begin(), all.end(), opened); it != std::sregex_iterator(); ++it) {
      ids.push_back((*it)[1]);
    }
    return ids;
  }
  std::unique_ptr<testing::DevToolsSession> attach(const std::string& url) {
    testing::DevTools tools(port_);
    auto target = tools.wait_for_page(url, 60000);
    return target ? tools.attach(*target) : nullptr;
  }
  static void post(testing::DevToolsSession& shell, const std::string& command) {
    EXPECT_EQ(shell.evaluate("window.ipc.postMessage(JSON.stringify(" + command + ")), 1"), nlohmann::json(1))
        << command;
  }
  static std::string size_of(testing::DevToolsSession& page) {
    const auto v = page.evaluate("innerWidth + 'x' + innerHeight");
    return v ? v->dump() : "none";
  }
  // The two pages at these widths, side by side: of one height, the content area's.
  static bool panes(testing::DevToolsSession& left, testing::DevToolsSession& right, int left_w, int right_w) {
    const auto l = left.evaluate("[innerWidth, innerHeight]");
    const auto r = right.evaluate("[innerWidth, innerHeight]");
    return l && r && (*l)[0] == left_w && (*r)[0] == right_w && (*l)[1] == (*r)[1] && (*l)[1].get<int>() > 500;
  }

  testing::LoopbackServer server_;
  std::uint16_t port_ = 0;
};

TEST_F(SplitProgramTest, TwoPagesSideBySideAndTheDividerDragged) {
  const std::string a = server_.url("/a"), b = server_.url("/b");
  pid_t program = start({a, b});
  auto shell = attach("talvo://localhost/shell");
  ASSERT_TRUE(shell) << log();
  ASSERT_TRUE(eventually([&] { return log_has("giao diện cửa sổ 0 đã sẵn sàng") && web_tab_ids().size() == 2; }))
      << log();
  const std::vector<std::string> ids = web_tab_ids();

  // The first page's tab was behind the second at start: it loads once it is shown.
  post(*shell, "{cmd: 'activateTab', id: " + ids[0] + "}");
  auto page_a = attach(a);
  ASSERT_TRUE(page_a) << log();
  post(*shell, "{cmd: 'split', action: 'with', id: " + ids[1] + "}");
  EXPECT_TRUE(eventually([&] { return log_has("xem song song: tab " + ids[0] + " và tab " + ids[1]); })) << log();
  auto page_b = attach(b);
  ASSERT_TRUE(page_b) << log();
  EXPECT_TRUE(eventually([&] { return panes(*page_a, *page_b, 500, 500); }))
      << size_of(*page_a) << " " << size_of(*page_b);

  post(*shell, "{cmd: 'split', action: 'divider', x: 16, done: true}");
  EXPECT_TRUE(eventually([&] { return panes(*page_a, *page_b, 280, 720); }))
      << size_of(*page_a) << " " << size_of(*page_b);

  ::kill(program, SIGTERM);
  const auto end = end_status(program);
  ASSERT_TRUE(end && WIFEXITED(*end)) << log();
  EXPECT_EQ(WEXITSTATUS(*end), 0);
}

TEST_F(SplitProgramTest, ANewSpaceTakesATabAndGivesItBackWhenDeleted) {
  const std::string a = server_.url("/a");
  pid_t program = start({a});
  auto shell = attach("talvo://localhost/shell");
  ASSERT_TRUE(shell) << log();
  ASSERT_TRUE(eventually([&] { return log_has("giao diện cửa sổ 0 đã sẵn sàng") && web_tab_ids().size() == 1; }))
      << log();
  const std::string tab = web_tab_ids()[0];
  ASSERT_TRUE(shell->evaluate("window.__heard = []; const was = window.__talvoReceive; "
                              "window.__talvoReceive = m => { window.__heard.push(JSON.stringify(m)); return was(m); }; 1") ==
              nlohmann::json(1));

  post(*shell, "{cmd: 'spaceNew', tab: " + tab + "}");
  EXPECT_TRUE(eventually([&] { return log_has("space mới "); })) << log();
  const std::string made = log().substr(log().find("space mới ") + std::string("space mới ").size());
  const std::string id = made.substr(0, made.find(' '));
  EXPECT_TRUE(eventually([&] {
    return shell->evaluate("window.__heard.some(m => m.includes('editSpace') && m.includes('\"fresh\":true'))") ==
           nlohmann::json(true);
  }));
  // The state the shell holds, whole or built up from the deltas it was sent.
  const auto holds = [&](const std::string& text) {
    return shell->evaluate("JSON.stringify(window.Shell.S.st).includes(" + nlohmann::json(text).dump() + ")") ==
           nlohmann::json(true);
  };
  EXPECT_TRUE(eventually([&] { return holds("\"Space 2\"") && holds("\"#5291DE\""); })) << log();

  post(*shell, "{cmd: 'spaceDelete', profile: 'default', id: " + id + "}");
  EXPECT_TRUE(eventually([&] { return log_has("xoá space " + id + " của hồ sơ default"); })) << log();
  // The shell is told the tab is back in the default space.
  EXPECT_TRUE(eventually([&] { return !holds("\"Space 2\"") && !holds("\"space\":" + id); })) << log();
  ::kill(program, SIGTERM);
  EXPECT_TRUE(end_status(program));
}

}  // namespace
}  // namespace talvo_browser
