// What plays in the real program: a page reports what it plays, and the shell's media command
// reaches the page, through the debugging port. (The shell is sent no state yet, so the list
// itself is seen only by the program's own tests.)

#include "devtools_client.h"
#include "loopback_server.h"
#include "program_fixture.h"

namespace talvo_browser {
namespace {

// A page that reports what it plays when told to, as the injected script would, and keeps
// the media commands it is given.
constexpr std::string_view kPage = R"(<!doctype html><html><head><title>Nhạc</title></head><body>
<script>
  window.__calls = [];
  window.__talvoMedia = function (action, value) { window.__calls.push([action, value]); };
  window.report = function () {
    __talvoSend({t: 'media', playing: true, title: 'Bài hát', artist: 'Ca sĩ', duration: 200, position: 10});
    return 1;
  };
</script></body></html>)";

class MediaProgramTest : public ProgramTest {
 protected:
  MediaProgramTest() : server_({{"/", {"text/html; charset=utf-8", std::string(kPage)}}}) {
    fs::create_directories(data_dir());
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","smallWindowLinks":false,"floatChrome":false,)"
                        R"("window":{"x":-1,"y":-1,"width":780,"height":560,"maximized":false}})");
  }

  testing::LoopbackServer server_;
};

TEST_F(MediaProgramTest, TheShellsMediaControlsReachThePage) {
  const std::uint16_t port = testing::free_loopback_port();
  const std::string url = server_.url("/");
  pid_t program = launch({url}, {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port)}});
  testing::DevTools tools(port);
  auto target = tools.wait_for_page(url, 60000);
  ASSERT_TRUE(target) << log();
  auto page = tools.attach(*target);
  ASSERT_TRUE(page);
  auto shell_target = tools.wait_for_page("talvo://localhost/shell", 10000);
  ASSERT_TRUE(shell_target) << log();
  auto shell = tools.attach(*shell_target);
  ASSERT_TRUE(shell);
  ASSERT_TRUE(eventually([&] { return page->evaluate("typeof window.report") == nlohmann::json("function"); }));

  ASSERT_EQ(page->evaluate("report()"), nlohmann::json(1));
  const std::string id = first_web_tab_id();
  shell->evaluate("window.ipc.postMessage(JSON.stringify({cmd: 'media', action: 'toggle', id: " + id + "})), 1");
  EXPECT_TRUE(eventually([&] {
    return page->evaluate("JSON.stringify(window.__calls)") == nlohmann::json(R"([["toggle",0]])");
  })) << log();

  // And it still ends cleanly.
  ::kill(program, SIGTERM);
  const std::optional<int> end = end_status(program);
  ASSERT_TRUE(end && WIFEXITED(*end)) << log();
  EXPECT_EQ(WEXITSTATUS(*end), 0);
}

}  // namespace
}  // namespace talvo_browser
