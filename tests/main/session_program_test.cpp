// A session that survives: quitting on the system's request, restarting from the shell and
// being killed, each followed by the next start of the real program.

#include <sys/prctl.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "core/runstate.h"
#include "core/tabs/session.h"
#include "devtools_client.h"
#include "loopback_server.h"
#include "program_fixture.h"
#include "state_files.h"

namespace talvo_browser {
namespace {

// Runs the program through several lifetimes over one data directory and checks what each leaves
// on disk, fetches from the loopback server and shows on the debugging port. The fixture brings a
// first run to a known state, three pages open and saved, and each test then ends that run
// differently: by SIGTERM, by the shell's restart command, or by SIGKILL. State files are read
// through a helper that decrypts them where needed. Each start made by the fixture takes a new
// debugging port, so lookups through port_ concern the latest of those starts.
class SessionProgramTest : public ProgramTest {
 protected:
  SessionProgramTest()
      : server_({{"/a", {"text/html; charset=utf-8", "<title>Một</title>"}},
                 {"/b", {"text/html; charset=utf-8", "<title>Hai</title>"}},
                 {"/c", {"text/html; charset=utf-8", "<title>Ba</title>"}}}) {
    // The restarted program is started by the one it replaces: it must become ours to wait for.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    fs::create_directories(data_dir());
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","smallWindowLinks":false,"floatChrome":false})");
  }
  // The subreaper setting belongs to the whole test process and would otherwise carry over into
  // later tests.
  ~SessionProgramTest() override { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }

  pid_t start(std::vector<std::string> args) {
    port_ = testing::free_loopback_port();
    return launch(std::move(args), {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port_)}});
  }
  std::vector<std::string> urls() const {
    return {server_.url("/a"), server_.url("/b"), server_.url("/c")};
  }
  std::size_t requests_of(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : server_.requests()) n += r.path == path;
    return n;
  }
  // Empty when the file is absent, cannot be decrypted or does not parse, so a caller that polls
  // simply tries again.
  std::optional<core::tabs::SavedSession> session_in(const std::string& name) const {
    std::error_code ec;
    if (!fs::exists(data_dir() / name, ec)) return std::nullopt;
    auto plain = testing::plain_state_file(data_dir(), data_dir() / name);
    if (!plain) return std::nullopt;
    auto parsed = core::tabs::parse_saved_session(*plain);
    if (!parsed) return std::nullopt;
    return *parsed;
  }
  // Order and number both count: a new-tab page followed by /a, /b, /c passes, while /b, /a, /c or
  // a repeated /c fails.
  bool holds_the_tabs(const std::string& name) const {
    auto s = session_in(name);
    if (!s) return false;
    // The web pages in their order; the new-tab page a start opens beside them does not count.
    std::vector<std::string> seen;
    for (const auto& t : s->tabs) {
      if (t.url.starts_with("http://")) seen.push_back(t.url);
    }
    return seen == urls();
  }
  std::optional<core::runstate::RunState> run_state() const {
    auto plain = testing::plain_state_file(data_dir(), data_dir() / "run-state.json");
    if (!plain) return std::nullopt;
    auto parsed = core::runstate::parse(*plain);
    if (!parsed) return std::nullopt;
    return *parsed;
  }
  bool shows(const std::string& url) const {
    for (const testing::DevToolsTarget& t : testing::DevTools(port_).targets()) {
      if (t.url == url) return true;
    }
    return false;
  }
  // The arguments of a process, as the process table has them.
  static std::vector<std::string> command_line(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    // Arguments are separated by NUL bytes, usually with one at the end. For "prog", NUL, "--x",
    // NUL the ends are 4 and 8, and from reaches 9, the size, which stops the loop. Empty
    // arguments are kept, and a last one without its NUL is taken to the end of the text.
    for (std::size_t from = 0; from < raw.size();) {
      const std::size_t end = raw.find('\0', from);
      out.push_back(raw.substr(from, end - from));
      from = end == std::string::npos ? raw.size() : end + 1;
    }
    return out;
  }
  // The browser program running with these arguments, other than the ones started here.
  std::optional<pid_t> find_program(const std::string& argument) const {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      // Only names made of digits are processes; others, such as "self", would make stoi throw.
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = std::stoi(name);
      const std::vector<std::string> args = command_line(pid);
      // A process that has gone in the meantime yields no arguments, so the size is checked before
      // the second one is read.
      if (args.size() >= 2 && args[1] == argument) return pid;
    }
    return std::nullopt;
  }
  // Starts with the three pages and waits until the one shown has loaded and all are saved;
  // the other two load when they are shown.
  pid_t start_with_tabs() {
    // The checks below are EXPECTs, as ASSERT needs a function returning void; the process id is
    // therefore returned even when a wait fails, and the caller can still end the program.
    pid_t program = start(urls());
    EXPECT_TRUE(eventually([&] { return server_.saw("/c"); })) << log();
    EXPECT_TRUE(eventually([&] { return holds_the_tabs("session.json"); })) << log();
    return program;
  }

  testing::LoopbackServer server_;
  std::uint16_t port_ = 0;
};

TEST_F(SessionProgramTest, QuitOnTheSystemsRequestKeepsTheTabsForTheNextStart) {
  pid_t program = start_with_tabs();
  // The first run has fetched /c already, so only a higher count shows that the next start loaded
  // it.
  const std::size_t before = requests_of("/c");
  ::kill(program, SIGTERM);
  const std::optional<int> status = end_status(program);
  ASSERT_TRUE(status && WIFEXITED(*status)) << log();
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  // Being the last line also shows that nothing was logged after the farewell.
  EXPECT_TRUE(last_log_line().ends_with("Talvo thoát")) << last_log_line();
  auto run = run_state();
  ASSERT_TRUE(run);
  EXPECT_FALSE(run->running);
  EXPECT_TRUE(holds_the_tabs("session.json"));

  // Started without addresses, so the pages can only come from the saved session.
  pid_t next = start({});
  EXPECT_TRUE(eventually([&] { return requests_of("/c") > before; })) << log();
  EXPECT_TRUE(eventually([&] { return shows(server_.url("/c")); })) << log();
  // The tabs behind it are restored without a page until they are shown.
  EXPECT_FALSE(shows(server_.url("/a")) || shows(server_.url("/b")));
  EXPECT_TRUE(holds_the_tabs("session.json"));
  ::kill(next, SIGTERM);
  EXPECT_TRUE(end_status(next));
}

TEST_F(SessionProgramTest, RestartFromTheShellStartsTheProgramAgainWithTheTabs) {
  pid_t program = start_with_tabs();
  testing::DevTools tools(port_);
  auto shell_target = tools.wait_for_page("talvo://localhost/shell", 60000);
  ASSERT_TRUE(shell_target) << log();
  auto shell = tools.attach(*shell_target);
  ASSERT_TRUE(shell);
  const std::size_t before = requests_of("/c");
  // The trailing 1 gives the expression a plain value to return in place of postMessage's own
  // result.
  shell->evaluate("window.ipc.postMessage(JSON.stringify({cmd: 'restart'})), 1");

  const std::optional<int> status = end_status(program);
  ASSERT_TRUE(status && WIFEXITED(*status)) << log();
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  // Carries the old process id, for example --restarted=4242 for process 4242, so the search finds
  // the successor of this very run.
  const std::string restarted = "--restarted=" + std::to_string(program);
  std::optional<pid_t> next;
  ASSERT_TRUE(eventually([&] { return (next = find_program(restarted)).has_value(); })) << log();
  // The program started this process, not the fixture, so it is added to the fixture's list by
  // hand.
  started_.push_back(*next);
  // The whole list is compared, so the three addresses of the first start must not be passed on;
  // the tabs have to come from the session.
  EXPECT_EQ(command_line(*next), (std::vector<std::string>{fs::canonical(TALVO_BROWSER_PROGRAM).string(), restarted,
                                                           "--restore-session"}));
  EXPECT_TRUE(eventually([&] { return requests_of("/c") > before; })) << log();
  // An accepted connection shows that the new instance is listening, which a socket file alone
  // would not.
  EXPECT_TRUE(eventually([&] { return connect_to_instance() >= 0; }));
  ::kill(*next, SIGTERM);
  const std::optional<int> end = end_status(*next);
  ASSERT_TRUE(end && WIFEXITED(*end)) << log();
  EXPECT_EQ(WEXITSTATUS(*end), 0);
}

TEST_F(SessionProgramTest, KilledTwiceKeepsTheCrashedTabsAndStartsSafely) {
  pid_t program = start_with_tabs();
  // Past the save pass that follows the last change.
  std::this_thread::sleep_for(std::chrono::seconds(12));
  ::kill(program, SIGKILL);
  // SIGKILL cannot be caught, so the files hold only what was saved earlier. Waiting makes sure
  // the process is gone before they are read and the next start begins.
  wait_status(program);
  ASSERT_TRUE(holds_the_tabs("session.json"));

  pid_t second = start({});
  // One unclean end is counted as 1; the second kill below is what brings the next start into safe
  // mode.
  EXPECT_TRUE(eventually([&] { return log_has("liên tiếp: 1"); })) << log();
  EXPECT_TRUE(eventually([&] { return holds_the_tabs("session.crashed.json"); })) << log();
  EXPECT_TRUE(eventually([&] { return log_has("(tab mới) kích hoạt=true"); })) << log();
  // Gives this run time for its own save passes, which must leave the crashed session's file
  // alone.
  std::this_thread::sleep_for(std::chrono::seconds(12));
  ::kill(second, SIGKILL);
  wait_status(second);

  pid_t third = start({});
  EXPECT_TRUE(eventually([&] { return log_has("chế độ an toàn: true"); })) << log();
  // The second run was killed too, yet the file must still hold the first run's three pages.
  EXPECT_TRUE(holds_the_tabs("session.crashed.json"));
  ::kill(third, SIGTERM);
  EXPECT_TRUE(end_status(third));
}

}  // namespace
}  // namespace talvo_browser
