/*
 * Runs the uninstaller from its entry function with no window on screen and checks what it asks,
 * reports and removes. The host's three callbacks write into one list, boxes, marked "? " for a
 * question, "i " for information and "! " for an error, so both the texts and their order can be
 * compared. Answers are prepared beforehand in answers. Each test then looks at the registry, the
 * data folder and the recorded helpers to see what the run really did.
 */
#include "win/uninstall/run.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_registration.h"
#include "uninstall_test_install.h"
#include "win/uninstall/registration.h"

namespace talvo_browser::win::uninstall {
namespace {

using testing::TestInstall;

// The uninstaller without its window: quiet, or with message boxes when there is no window.
struct UninstallRunTest : ::testing::Test {
  UninstallRunTest() {
    install.register_in(system.registry());
    system.set_program_file(install.program);
    system.set_shortcut_files({install.menu_entry, install.desktop_entry});
    system.set_home_dir(install.home);
    host.context.system = &system;
    host.context.data_dir = install.data_dir;
    host.context.is_browser_running = [this] { return browser_running; };
    // Takes the prepared answers from the front, one for each question. When none is left the
    // answer is no, so an unexpected question cannot approve a removal.
    host.ask_yes_no = [this](std::string_view q) {
      boxes.push_back("? " + std::string(q));
      bool yes = !answers.empty() && answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return yes;
    };
    host.inform = [this](std::string_view t) { boxes.push_back("i " + std::string(t)); };
    host.show_error = [this](std::string_view t) { boxes.push_back("! " + std::string(t)); };
  }
  bool registered() { return system.registry().key_exists(kUninstallKey); }

  TestInstall install;
  platform::fake::FakeRegistration system;
  UninstallHost host;
  bool browser_running = false;
  std::vector<bool> answers;
  std::vector<std::string> boxes;
};

TEST_F(UninstallRunTest, QuietRemovesTheRegistrationKeepsTheDataAndAsksNothing) {
  EXPECT_EQ(run(host, true), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(system.registry().tree(), TestInstall::foreign_keys());
  EXPECT_TRUE(std::filesystem::exists(install.data_dir / "settings.json"));
  ASSERT_EQ(system.helpers().size(), 1u);
  EXPECT_EQ(system.helpers()[0][1], install.install_dir.string());
}

TEST_F(UninstallRunTest, QuietDoesNothingWhileTheBrowserRuns) {
  browser_running = true;
  // The exit code is 0 although nothing was removed, so a caller cannot learn from it that the
  // browser was running.
  EXPECT_EQ(run(host, true), 0);
  EXPECT_TRUE(registered());
  EXPECT_TRUE(system.helpers().empty());
  EXPECT_TRUE(boxes.empty());
}

// Refusing the first question ends the run without a second one. The running browser is noticed
// only after both questions, so the last row sees two questions and then the error, with
// registration and data untouched.
TEST_F(UninstallRunTest, WithoutAWindowTheQuestionsComeAsBoxes) {
  struct Case {
    std::vector<bool> answers;
    bool running;
    bool registered_after;
    bool data_after;
    std::vector<std::string> boxes;
  } cases[] = {
      {{false}, false, true, true, {"? " + std::string(kAskUninstall)}},
      {{true, false}, false, false, true,
       {"? " + std::string(kAskUninstall), "? " + std::string(kAskRemoveData), "i " + std::string(kUninstalled)}},
      {{true, true}, false, false, false,
       {"? " + std::string(kAskUninstall), "? " + std::string(kAskRemoveData), "i " + std::string(kUninstalled)}},
      {{true, true}, true, true, true,
       {"? " + std::string(kAskUninstall), "? " + std::string(kAskRemoveData), "! " + std::string(kBrowserRunning)}},
  };
  for (const auto& c : cases) {
    // Every row needs its own install, because a row that goes through removes the registration
    // and perhaps the data.
    TestInstall fresh;
    fresh.register_in(system.registry());
    host.context.data_dir = fresh.data_dir;
    answers = c.answers;
    boxes.clear();
    browser_running = c.running;
    EXPECT_EQ(run(host, false), 0);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(registered(), c.registered_after);
    EXPECT_EQ(std::filesystem::exists(fresh.data_dir / "settings.json"), c.data_after);
  }
}

TEST_F(UninstallRunTest, AWindowThatCannotBeShownFallsBackToTheBoxes) {
  core::ManualClock clock;
  platform::fake::FakePlatform platform(clock);
  platform.recorder().fail("runtime");
  host.platform = &platform;
  // The answer no keeps the registration in place, so the quiet run further down still has
  // something to remove.
  answers = {false};
  EXPECT_EQ(run(host, false), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"? " + std::string(kAskUninstall)});
  // A platform is never needed when quiet.
  platform.recorder().clear_calls();
  // The call list was cleared just before, so an empty list afterwards shows that the quiet run
  // did not even try to open a window on the platform it was given.
  EXPECT_EQ(run(host, true), 0);
  EXPECT_TRUE(platform.recorder().calls().empty());
  EXPECT_FALSE(registered());
}

}  // namespace
}  // namespace talvo_browser::win::uninstall
