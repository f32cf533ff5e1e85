/*
 * Exercises the start of the program against fakes, from raw arguments to a running or refused
 * application. The first tests check pure functions with tables of inputs and results, plus the
 * registry repair built on one of them. StartTest then drives start() with a bundle of fakes: a
 * test sets locks, pipe listeners, processes and dialog answers first, calls start, then reads
 * what the fakes, the log and the recorded application arguments show. RunTest goes one level
 * deeper and calls run() with a scripted platform, checking the error it returns and the run state
 * it leaves on disk.
 */
#include "win/startup.h"

#include <gtest/gtest.h>

#include "core/runstate.h"
#include "platform/fake/fake_instance.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_registry.h"
#include "platform/fake/fake_system.h"
#include "platform/posix/processes.h"
#include "test_support.h"
#include "win/wiring/start/app.h"
#include "win/single.h"

namespace talvo_browser::win {
namespace {

using platform::MessageAnswer;
using platform::fake::FakeProcess;
using Args = std::vector<std::string>;

// Each switch is taken out once: a second --restore-session stays in the arguments, and of two
// --restarted the first gives the value while the second stays. From "--" on nothing is touched,
// and the "--" itself is kept, so an address placed after it cannot act as a switch. The match is
// exact, so --restore-sessions passes through.
TEST(Switches, Table) {
  struct Case {
    Args in;
    Args out;
    // Absent and empty differ: without the switch this is nullopt, while "--restarted=" gives an
    // empty string, which parse_restarted_pid then rejects.
    std::optional<std::string> restarted;
    bool restore;
  };
  const Case cases[] = {
      {{"--restarted=1234", "--restore-session", "https://a/"}, {"https://a/"}, "1234", true},
      {{"--", "--restore-session"}, {"--", "--restore-session"}, std::nullopt, false},
      {{"x", "--", "--restarted=5"}, {"x", "--", "--restarted=5"}, std::nullopt, false},
      {{"--restore-session", "--restore-session"}, {"--restore-session"}, std::nullopt, true},
      {{"--restarted=1", "--restarted=2"}, {"--restarted=2"}, "1", false},
      {{"--restarted="}, {}, "", false},
      {{"--restarted", "--restore-sessions"}, {"--restarted", "--restore-sessions"}, std::nullopt, false},
      {{"--restarted=7", "--uninstall"}, {"--uninstall"}, "7", false},
      {{}, {}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    Switches s = strip_switches(c.in);
    EXPECT_EQ(s.args, c.out) << ::testing::PrintToString(c.in);
    EXPECT_EQ(s.restarted, c.restarted) << ::testing::PrintToString(c.in);
    EXPECT_EQ(s.restore_session, c.restore) << ::testing::PrintToString(c.in);
  }
}

// One leading plus is accepted, but no minus, space or trailing letter. The range is that of an
// unsigned 32-bit number: 4294967295 is the largest, and 4294967296 must give nullopt instead of
// wrapping round to 0, which is itself a valid result.
TEST(Switches, RestartedProcessId) {
  const std::pair<std::string_view, std::optional<std::uint32_t>> cases[] = {
      {"1234", 1234}, {"+1234", 1234}, {"0", 0}, {"4294967295", 4294967295u}, {"4294967296", std::nullopt},
      {"", std::nullopt}, {"+", std::nullopt}, {"-1", std::nullopt}, {"12a", std::nullopt}, {" 1", std::nullopt},
      {"++1", std::nullopt}, {"99999999999999999999999", std::nullopt},
  };
  for (auto [text, pid] : cases) EXPECT_EQ(parse_restarted_pid(text), pid) << text;
}

// The mode is decided by the whole list: --uninstall must come first and only --quiet may follow,
// any number of times. A single other argument gives None, so a stray word or address next to the
// switch never begins a removal. Case counts here.
TEST(Switches, UninstallModeTable) {
  const std::pair<Args, UninstallMode> cases[] = {
      {{"--uninstall"}, UninstallMode::Interactive},
      {{"--uninstall", "--quiet"}, UninstallMode::Quiet},
      {{"--uninstall", "--quiet", "--quiet"}, UninstallMode::Quiet},
      {{"--uninstall", "--quiet", "x"}, UninstallMode::None},
      {{"x", "--uninstall"}, UninstallMode::None},
      {{"--quiet", "--uninstall"}, UninstallMode::None},
      {{"--Uninstall"}, UninstallMode::None},
      {{}, UninstallMode::None},
  };
  for (const auto& [args, mode] : cases) EXPECT_EQ(uninstall_mode(args), mode) << ::testing::PrintToString(args);
}

// The path is compared without regard to case, the rest of the command exactly: a second space or
// an unquoted %1 is taken as somebody else's command and left alone. The result uses the spelling
// of exe, not that of the stored value. A command already repaired gives nullopt, so repeating the
// repair changes nothing.
TEST(OpenCommands, OnlyTheOldFormIsRepaired) {
  const std::string exe = "C:\\Users\\An\\Talvo Browser\\Talvo Browser.exe";
  // The added "--" is what makes strip_switches leave the opened address untouched, even when it
  // looks like a switch.
  const std::string repaired = "\"" + exe + "\" -- \"%1\"";
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"\"" + exe + "\" \"%1\"", repaired},
      {"\"c:\\users\\an\\talvo browser\\TALVO BROWSER.EXE\" \"%1\"", repaired},
      {"\"" + exe + "\"  \"%1\"", std::nullopt},
      {repaired, std::nullopt},
      {"\"" + exe + "\" %1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [value, want] : cases) EXPECT_EQ(repaired_open_command(value, exe), want) << value;
}

TEST(OpenCommands, RepairWalksBothAssociations) {
  const std::string url_key = "Software\\Classes\\TalvoBrowserURL\\shell\\open\\command";
  const std::string html_key = "Software\\Classes\\TalvoBrowserHTML\\shell\\open\\command";
  const std::string entry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TalvoBrowser";
  using platform::RegistryValue;

  platform::fake::FakeRegistry none;
  repair_open_commands(none);
  // The install location is read first, since the path of the program to look for is built from
  // it. Without it the repair ends after this one read.
  EXPECT_EQ(none.calls(), (std::vector<std::string>{"registry read_value " + entry}));  // no key opened

  platform::fake::FakeRegistry registry;
  ASSERT_TRUE(registry.write_value(entry, "InstallLocation", RegistryValue::string("/opt/talvo")));
  ASSERT_TRUE(registry.write_value(url_key, "", RegistryValue::string("\"/opt/talvo/Talvo Browser.exe\" \"%1\"")));
  // This command names a program in another folder, so it does not match the one built from
  // InstallLocation. It must keep both its text and its expandable type.
  ASSERT_TRUE(registry.write_value(html_key, "", RegistryValue::expand_string("\"/opt/other/Talvo Browser.exe\" \"%1\"")));
  repair_open_commands(registry);
  EXPECT_EQ(registry.read_value(url_key, "")->text, "\"/opt/talvo/Talvo Browser.exe\" -- \"%1\"");
  EXPECT_EQ(registry.read_value(url_key, "")->type, platform::RegistryType::String);
  EXPECT_EQ(*registry.read_value(html_key, ""), RegistryValue::expand_string("\"/opt/other/Talvo Browser.exe\" \"%1\""));

  // A value that is not text, or a write that is refused, is left alone without a word.
  platform::fake::FakeRegistry odd;
  ASSERT_TRUE(odd.write_value(entry, "InstallLocation", RegistryValue::string("/opt/talvo")));
  ASSERT_TRUE(odd.write_value(url_key, "", RegistryValue::dword(1)));
  ASSERT_TRUE(odd.write_value(html_key, "", RegistryValue::string("\"/opt/talvo/Talvo Browser.exe\" \"%1\"")));
  // The failure is set only now because the writes above go through the same call and have to
  // succeed.
  odd.recorder().fail("registry write_value", "refused", 0);
  testing::LogCapture logs;
  repair_open_commands(odd);
  EXPECT_EQ(odd.read_value(url_key, "")->number, 1u);
  EXPECT_EQ(odd.read_value(html_key, "")->text, "\"/opt/talvo/Talvo Browser.exe\" \"%1\"");
  EXPECT_TRUE(logs.lines().empty());
}

// Notes the order of the calls it gets and removes nothing. With window_works left false,
// run_window reports that no window could be shown, which sends start on to the message boxes.
class FakeUninstaller final : public Uninstaller {
 public:
  bool run_window(const std::filesystem::path&) override {
    calls.push_back("window");
    return window_works;
  }
  std::optional<std::filesystem::path> removable_install_dir() override {
    calls.push_back("dir");
    return std::filesystem::path("/opt/talvo");
  }
  void unregister(bool remove_data, const std::filesystem::path&) override {
    calls.push_back(remove_data ? "unregister+data" : "unregister");
  }
  void schedule_install_dir_removal(const std::filesystem::path& dir) override { calls.push_back("remove " + dir.string()); }
  bool window_works = false;
  std::vector<std::string> calls;
};

// Fixture for start(). services_ refers to the fakes declared above it, so a test can still change
// a fake after construction and start will see it, also between two starts in one test.
class StartTest : public ::testing::Test {
 protected:
  StartTest() {
    // Stands in for the application. app_args_ is filled only when start gets this far, so an
    // empty app_args_ is the proof that no application ran. app_result_ is a success unless a test
    // replaces it.
    services_.run_app = [this](Switches switches) -> Result<void> {
      app_args_ = std::move(switches.args);
      restore_session_ = switches.restore_session;
      return app_result_;
    };
  }

  // A running instance of this user that reads the message and answers `answer`.
  void running_instance(std::string answer, std::uint32_t pid = 900) {
    // Both names are derived from the same user id that start uses; with another id, start would
    // find neither the lock nor the listener.
    host_.locks_of_others.insert(single::mutex_name(host_.user_id()));
    // The pid given here is the process that start may offer to end, so tests of a hung instance
    // put an entry with the same number in processes_.table.
    host_.remote_listeners[single::pipe_name(host_.user_id())] = {
        {pid, host_.user_id()}, [answer](platform::LocalStream& end) {
          // The answer decides what start does next: "1" means the arguments were taken over, "0"
          // leads to the question whether to end the instance.
          handed_over = end.read(single::kMaxMessageBytes, 0).bytes;
          (void)end.write_all(answer);
        }};
  }
  std::vector<std::string> box_texts() const {
    std::vector<std::string> out;
    for (const auto& b : dialogs_.boxes) out.push_back(b.text);
    return out;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& l : logs_.lines()) out.push_back(l.message);
    return out;
  }

  // Static because the listener captures only its answer and not the fixture. The value survives
  // from one test to the next, so read it only after a start that has reached the listener.
  static inline std::string handed_over;
  testing::LogCapture logs_;
  core::ManualClock clock_;
  // Sleeping moves clock_ forward instead of waiting, so a timeout of seconds passes at once and
  // can be checked to the millisecond.
  platform::fake::FakeSleeper sleeper_{clock_};
  platform::fake::FakeInstanceHost host_;
  platform::fake::FakeProcesses processes_;
  platform::fake::FakeDialogs dialogs_;
  platform::fake::FakeProgramImage image_;
  FakeUninstaller uninstaller_;
  platform::fake::FakeRegistry registry_;
  EntryServices services_{host_, processes_, sleeper_, clock_, dialogs_, image_, registry_};
  std::optional<Args> app_args_;
  bool restore_session_ = false;
  Result<void> app_result_;
};

TEST_F(StartTest, AFirstStartClaimsTheInstanceAndRunsTheApplication) {
  processes_.table[1234] = FakeProcess{};
  // Both switches are used up on the way: the first becomes a single wait for process 1234, the
  // second a flag, and only the address reaches the application.
  start({"--restarted=1234", "--restore-session", "https://a/"}, services_);
  EXPECT_EQ(processes_.table[1234].waits, 1);
  EXPECT_TRUE(restore_session_);
  EXPECT_TRUE(host_.locks_held.contains(single::mutex_name(host_.user_id())));
  EXPECT_EQ(app_args_, (Args{"https://a/"}));
  ASSERT_FALSE(messages().empty());
  EXPECT_EQ(messages()[0], "Talvo 0.1.29 khởi động");
  EXPECT_TRUE(dialogs_.boxes.empty());
}

TEST_F(StartTest, ASecondStartHandsItsArgumentsOverAndEnds) {
  running_instance("1");
  start({"https://b/", "--", "--restore-session"}, services_);
  // The message is a JSON array of the arguments. The "--" travels with it, so the receiver can
  // still tell that the last item is not a switch.
  EXPECT_EQ(handed_over, R"(["https://b/","--","--restore-session"])");
  EXPECT_FALSE(app_args_);
  EXPECT_EQ(messages().back(), "đã chuyển tham số cho phiên bản đang chạy");
  EXPECT_TRUE(dialogs_.boxes.empty());
}

TEST_F(StartTest, NeverASecondInstanceWithoutTheLock) {
  // Another process holds the lock and never listens: the start gives up after 10 s.
  host_.locks_of_others.insert(single::mutex_name(host_.user_id()));
  start({"x"}, services_);
  EXPECT_FALSE(app_args_);
  // The retries must add up to exactly the limit, neither giving up early nor sleeping past it.
  EXPECT_EQ(clock_.monotonic_ms(), kSecondTryMs);
  EXPECT_EQ(box_texts(), (std::vector<std::string>{"Talvo đang chạy nhưng không nhận lời mở mới. Hãy đóng Talvo rồi mở lại."}));
  EXPECT_EQ(dialogs_.boxes[0].caption, "Talvo");
}

// Three starts share one fixture. The boxes pile up over the first two, which is why the second
// looks only at the last box and the third clears them first.
TEST_F(StartTest, AHungInstanceIsEndedOnlyWhenTheUserSaysSo) {
  running_instance("0", 900);
  processes_.table[900] = FakeProcess{};
  dialogs_.answers = {MessageAnswer::No};
  start({"x"}, services_);
  EXPECT_FALSE(processes_.table[900].terminated);
  EXPECT_FALSE(app_args_);
  EXPECT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_EQ(dialogs_.boxes[0].icon, platform::MessageIcon::Question);

  // Yes, but it does not let go of the lock within the wait: no second instance.
  dialogs_.answers = {MessageAnswer::Yes};
  // The termination is accepted, but the process does not exit during the wait and its lock stays
  // in locks_of_others. Agreeing to end it is therefore not enough: without the lock the
  // application must not run.
  processes_.table[900].exits_when_waited = false;
  processes_.table[900].refuses_termination = false;
  host_.remote_listeners.begin()->second.serve = [](platform::LocalStream& end) { (void)end.write_all("0"); };
  start({"x"}, services_);
  EXPECT_FALSE(app_args_);
  EXPECT_EQ(box_texts().back(), "Talvo đang chạy nhưng không nhận lời mở mới. Hãy đóng Talvo rồi mở lại.");

  // Yes: ended, waited for, the lock it held taken, the application runs.
  processes_.table[900] = FakeProcess{};
  // Frees the lock in advance, as the end of the process would. The listener is still asked
  // although the lock is free, or process 900 would not end up terminated.
  host_.locks_of_others.clear();
  dialogs_.boxes.clear();
  dialogs_.answers = {MessageAnswer::Yes};
  host_.remote_listeners.begin()->second.serve = [](platform::LocalStream& end) { (void)end.write_all("0"); };
  start({"x"}, services_);
  EXPECT_TRUE(processes_.table[900].terminated);
  EXPECT_EQ(processes_.table[900].waits, 1);
  EXPECT_EQ(messages().back(), "đã đóng phiên bị treo (pid 900); khởi động lại");
  EXPECT_EQ(app_args_, (Args{"x"}));
}

// A refused termination has its own text, which sends the user to Task Manager. It differs from
// the text shown when the termination went through but the lock stayed taken.
TEST_F(StartTest, AHungInstanceThatCannotBeEnded) {
  running_instance("0", 900);
  processes_.table[900] = FakeProcess{};
  processes_.table[900].refuses_termination = true;
  dialogs_.answers = {MessageAnswer::Yes};
  start({}, services_);
  EXPECT_EQ(processes_.table[900].waits, 1);  // the wait runs even when the kill failed
  EXPECT_FALSE(app_args_);
  EXPECT_EQ(box_texts().back(), "Không đóng được phiên Talvo bị treo. Hãy đóng nó trong Task Manager rồi mở lại.");
}

TEST_F(StartTest, AnApplicationErrorIsLoggedInFullAndShownAsAChain) {
  // The inner error is the cause and the context becomes the outer message. The log spreads the
  // chain over lines under "Caused by:", while the box joins it with ": ", hence the ".:" in the
  // expected text.
  app_result_ = std::unexpected(Error("không có cửa sổ").context("Không tìm thấy Qt WebEngine."));
  start({}, services_);
  EXPECT_EQ(messages().back(), "lỗi nghiêm trọng: Không tìm thấy Qt WebEngine.\n\nCaused by:\n    không có cửa sổ");
  EXPECT_EQ(box_texts(), (std::vector<std::string>{"Không tìm thấy Qt WebEngine.: không có cửa sổ"}));
}

// services_.uninstaller is not set here. The switch must still keep the application from running,
// and the lock is not taken either.
TEST_F(StartTest, UninstallWithoutAnUninstallerChangesNothing) {
  start({"--uninstall"}, services_);
  EXPECT_FALSE(app_args_);
  EXPECT_TRUE(host_.locks_held.empty());
  EXPECT_EQ(messages().back(), "bản dựng này chưa có phần gỡ cài đặt; không thay đổi gì");
}

TEST_F(StartTest, UninstallThroughTheBoxes) {
  services_.uninstaller = &uninstaller_;
  // The answers are used in order: go ahead, do not delete the data, close the final notice. The
  // No is why "unregister" is expected below and not "unregister+data".
  dialogs_.answers = {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Ok};
  start({"--uninstall"}, services_);
  // The order matters: the folder is determined before unregistering, and its removal is scheduled
  // last.
  EXPECT_EQ(uninstaller_.calls, (std::vector<std::string>{"window", "dir", "unregister", "remove /opt/talvo"}));
  ASSERT_EQ(dialogs_.boxes.size(), 3u);
  EXPECT_EQ(dialogs_.boxes[0].caption, "Talvo Browser");
  EXPECT_EQ(dialogs_.boxes[2].text, "Đã gỡ cài đặt Talvo Browser. Cảm ơn bạn đã dùng thử!");
  EXPECT_FALSE(app_args_);

  // Declining the first question removes nothing.
  uninstaller_.calls.clear();
  dialogs_.answers = {MessageAnswer::No};
  start({"--uninstall"}, services_);
  EXPECT_EQ(uninstaller_.calls, (std::vector<std::string>{"window"}));
}

TEST_F(StartTest, UninstallRefusesWhileABrowserRuns) {
  services_.uninstaller = &uninstaller_;
  host_.locks_of_others.insert(single::mutex_name(host_.user_id()));
  // Both questions are answered with Yes, yet "dir" is never called: the lock held by the running
  // browser stops the removal before the uninstaller is asked for anything but its window.
  dialogs_.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
  start({"--uninstall"}, services_);
  EXPECT_EQ(uninstaller_.calls, (std::vector<std::string>{"window"}));
  EXPECT_EQ(box_texts().back(), "Talvo Browser đang mở. Hãy đóng tất cả cửa sổ Talvo rồi gỡ cài đặt lần nữa.");

  uninstaller_.calls.clear();
  dialogs_.boxes.clear();
  // The quiet form refuses for the same reason, but shows neither window nor box, so the log line
  // is the only trace.
  start({"--uninstall", "--quiet"}, services_);
  EXPECT_TRUE(uninstaller_.calls.empty());
  EXPECT_TRUE(dialogs_.boxes.empty());
  EXPECT_EQ(messages().back(), "trình duyệt đang chạy; không gỡ cài đặt");
}

TEST_F(StartTest, QuietUninstallAsksNothingAndKeepsTheData) {
  services_.uninstaller = &uninstaller_;
  // --uninstall is not the first argument here. It counts only because strip_switches takes
  // --restarted=5 away before uninstall_mode looks at the list.
  start({"--restarted=5", "--uninstall", "--quiet"}, services_);
  EXPECT_EQ(uninstaller_.calls, (std::vector<std::string>{"dir", "unregister", "remove /opt/talvo"}));
  EXPECT_TRUE(dialogs_.boxes.empty());
  // The uninstaller keeps the lock: a browser started during the removal cannot take it.
  EXPECT_TRUE(host_.locks_held.contains(single::mutex_name(host_.user_id())));
}

}  // namespace
}  // namespace talvo_browser::win

namespace talvo_browser::win::app {
namespace {

// Fixture for run(), which receives a factory for its platform instead of a finished one.
class RunTest : public ::testing::Test {
 protected:
  // The script prepares the fake platform, usually with a failure, right before run gets it. The
  // factory keeps a copy of the script but uses clock_ through the fixture, so it must not be
  // called after the fixture is gone.
  RunServices services(std::function<void(platform::fake::FakePlatform&)> script) {
    RunServices run{[this, script]() -> Result<std::unique_ptr<platform::Platform>> {
                      auto p = std::make_unique<platform::fake::FakePlatform>(clock_);
                      script(*p);
                      return std::unique_ptr<platform::Platform>(std::move(p));
                    },
                    {dialogs_, desktop_, processes_, pipe_sleeper(), clock_, pipe_host()},
                    nullptr};
    // Each test has its own temporary folder, so the run state on disk is never that of another
    // test or of an installed program.
    run.system.data_dir = data_.path();
    return run;
  }
  std::filesystem::path run_state() const { return data_.path() / "run-state.json"; }

  // The pipe server that run starts lives as long as the process, as in the program: what it
  // holds must too.
  static platform::InstanceHost& pipe_host() {
    static auto* host = new platform::fake::FakeInstanceHost;
    return *host;
  }
  static platform::Sleeper& pipe_sleeper() { return platform::posix::system_sleeper(); }

  core::ManualClock clock_;
  platform::fake::FakeProcesses processes_;
  platform::fake::FakeDialogs dialogs_;
  platform::fake::FakeDesktop desktop_;
  talvo_browser::testing::TempDir data_;
};

// The reason given by the fake platform must not show up: the text is fixed and has no causes. The
// missing file shows that the engine is checked before the run is marked as started.
TEST_F(RunTest, AMissingEngineIsTheFourLineTextAndWritesNothing) {
  Result<void> r = run({}, services([](auto& p) { p.recorder().fail("runtime", "không có tiến trình phụ", 0); }));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(),
            "Không tìm thấy Qt WebEngine.\n\nTalvo dùng Qt WebEngine để hiển thị trang web.\n"
            "Cài đặt: sudo apt-get install libqt6webenginecore6-bin");
  EXPECT_TRUE(r.error().causes().empty());
  EXPECT_FALSE(std::filesystem::exists(run_state()));
}

TEST_F(RunTest, AFailedStartLeavesTheRunMarkedAsCleanlyEnded) {
  // Seeds the file as if two runs had ended badly and one were still marked as running. Failing to
  // create the window must reset both, 2 to 0 and true to false, so that the next start does not
  // take this one for a crash.
  core::runstate::RunState crashed;
  crashed.running = true;
  crashed.unclean = 2;
  core::runstate::save(run_state(), crashed);
  Result<void> r = run({}, services([](auto& p) { p.recorder().fail("create_window", "không có màn hình", 0); }));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "không tạo được cửa sổ chính");
  core::runstate::RunState after = core::runstate::load(run_state());
  EXPECT_FALSE(after.running);
  EXPECT_EQ(after.unclean, 0u);
}

}  // namespace
}  // namespace talvo_browser::win::app
