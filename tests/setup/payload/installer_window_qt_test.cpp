// The installer end to end on the real engine, offscreen, in a temporary home: its page is
// pressed like a user would, the install happens for real, and the installed program's quiet
// uninstall takes it away again. Then the installer program itself starts and stays up.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/clock.h"
#include "install/registration.h"
#include "platform/fake/fake_system.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/processes.h"
#include "platform/posix/registration.h"
#include "qt_test_support.h"
#include "run_program.h"
#include "scoped_env.h"
#include "setup/folder.h"
#include "setup/install.h"
#include "setup/payload/payload.h"
#include "setup/ui/page.h"
#include "setup/ui/window.h"
#include "test_support.h"

namespace talvo_browser::setup {
namespace {

using testing::run_and_wait;
using testing::ScopedEnv;

// Drives the setup window on a real event loop and web view, with a handler that stands between
// the two: it passes events on to the window and clicks the page's buttons by script. The install
// runs on a detached worker thread, and its reports come back as user events, which decide the
// next click. A second test starts the installer as a separate process and only checks that it
// keeps running. Both tests build a Home first, so that the environment points into a temporary
// folder before anything reads it.
constexpr std::int64_t kBoundMs = 90000;

// A temporary home for everything the install and the engine touch.
struct Home {
  Home()
      : env_home("HOME", home.string()),
        config("XDG_CONFIG_HOME", (home / ".config").string()),
        data("XDG_DATA_HOME", (home / ".local/share").string()),
        runtime("XDG_RUNTIME_DIR", (root / "run").string()),
        data_dir("TALVO_DATA_DIR", std::nullopt),
        desktop("XDG_DESKTOP_DIR", std::nullopt),
        qpa("QT_QPA_PLATFORM", "offscreen"),
        sandbox("QTWEBENGINE_DISABLE_SANDBOX", ::geteuid() == 0 ? std::optional<std::string>("1") : std::nullopt) {}

  // Declaration order matters here: root and home must exist before the variables are built from
  // them, and in destruction the variables go before the folder they point into.
  testing::TempDir root;
  fs::path home = root / "home";
  // False when the folder was not newly created or chmod failed. Tests assert it, since a gtest
  // ASSERT cannot be used in a constructor.
  bool made = fs::create_directories(root / "run") && ::chmod((root / "run").c_str(), 0700) == 0;
  ScopedEnv env_home, config, data, runtime, data_dir, desktop, qpa, sandbox;
};

// Drives the page through the window's own handler: install once the page is ready, then,
// once the finish row shows, untick "Mở Talvo Browser" and press "Hoàn tất".
class User final : public platform::LoopHandler {
 public:
  explicit User(ui::SetupWindow& window) : window_(window) {}

  // The event is inspected first because it is moved into the window further down. Clicks come
  // after that call, so the window has already dealt with the message that triggers them.
  void handle(platform::LoopEvent event, platform::LoopControl& control) override {
    bool ready = false;
    bool done = false;
    if (auto* user = std::get_if<platform::UserEvent>(&event)) {
      if (auto* e = user->payload.get<ui::SetupEvent>()) {
        if (auto* page = std::get_if<ui::setup_event::Page>(e)) ready = page->text == R"({"cmd":"ready"})";
        if (auto* report = std::get_if<ui::setup_event::Report>(e)) {
          done = report->value.contains("type") && report->value["type"] == "done";
          reports.push_back(report->value);
        }
      }
    }
    // Exit code 99 makes the test's check for 0 fail, so a page that hangs ends as a failure and
    // not as an endless run.
    if (std::holds_alternative<platform::LoopNotice>(event) &&
        std::get<platform::LoopNotice>(event) == platform::LoopNotice::DeadlineReached) {
      control.exit(99);
      return;
    }
    window_.handle(std::move(event), control);
    platform::WebView& view = *window_.state().webview;
    // A second ready message must not press install again.
    if (ready && !pressed_) {
      pressed_ = true;
      view.execute_script("document.getElementById('f-install').click();");
    }
    // The report can arrive before the page shows its finish row, so the script looks again every
    // 50 ms. The box is unticked before the button is pressed, as the press acts on its state.
    if (done) {
      view.execute_script(
          "(function w() { if (document.getElementById('p-finish').hidden) { setTimeout(w, 50); return; }"
          " document.getElementById('p-launch').checked = false; document.getElementById('p-done').click(); })();");
    }
    // The same absolute time is set after each event, so a steady flow of events cannot push the
    // limit back.
    control.wait_until(deadline_);
  }

  std::vector<core::json::Value> reports;

 private:
  ui::SetupWindow& window_;
  // Counted from construction, so the User should be made right before the loop runs. The
  // monotonic clock ignores changes to the system time.
  std::int64_t deadline_ = core::system_clock().monotonic_ms() + kBoundMs;
  bool pressed_ = false;
};

TEST(InstallerWindow, InstallsThroughThePageAndTheInstallGoesAgainWithoutATrace) {
  Home h;
  ASSERT_TRUE(h.made);
  platform::Platform& platform = testing::qt::real_platform();
  platform::SystemRegistration& system = platform::posix::system_registration();
  // Declared before the window, which holds pointers to them, so they outlive it. The fake process
  // list also lets the test prove that nothing was launched.
  platform::fake::FakeDialogs dialogs;
  platform::fake::FakeProcesses processes;

  ui::SetupServices s;
  s.dialogs = &dialogs;
  s.processes = &processes;
  s.registry = &system.registry();
  s.default_dir = default_install_dir();
  s.is_default_browser = [] { return false; };
  s.desktop_entry = platform::posix::desktop_entry_file();
  s.start_worker = [](InstallJob job, Reporter reporter) {
    // The install environment is built in the capture, thus on the calling thread before the
    // worker starts. The lambda is mutable so that it can move that environment out.
    std::thread([env = system_install_env(built_payload()), job = std::move(job),
                 reporter = std::move(reporter)]() mutable { install_thread(std::move(env), job, reporter); })
        .detach();
    return true;
  };
  s.size_mb = ui::size_mb_of(built_payload().total);
  auto window = ui::SetupWindow::open(platform, std::move(s));
  ASSERT_TRUE(window) << window.error().message();
  User user(**window);
  EXPECT_EQ(platform.loop().run(user), 0);
  // Destroys the window before the uninstall starts. From here on the User's reference is dangling
  // and only its reports may be read.
  window->reset();
  EXPECT_TRUE(processes.spawned.empty());  // "Mở Talvo Browser" was unticked

  const fs::path dir = h.home / ".local/share/Programs/Talvo Browser";
  const fs::path program = dir / "Talvo Browser.exe";
  ASSERT_FALSE(user.reports.empty());
  EXPECT_EQ(user.reports.back(), (core::json::Value{{"type", "done"}, {"exe", program.string()}}));
  EXPECT_EQ(::access(program.c_str(), X_OK), 0);
  const fs::path menu_entry = h.home / ".local/share/applications/talvo-browser.desktop";
  const fs::path desktop_entry = h.home / "Desktop/talvo-browser.desktop";
  EXPECT_TRUE(fs::exists(menu_entry));
  EXPECT_TRUE(fs::exists(desktop_entry));  // a first install

  ASSERT_EQ(run_and_wait(program, {"--uninstall", "--quiet"}), 0);
  for (int i = 0; i < 3000 && fs::exists(dir); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_FALSE(fs::exists(menu_entry));
  EXPECT_FALSE(fs::exists(desktop_entry));
  platform::posix::FileRegistry registry(h.home / ".config/TalvoBrowser/registry.json");
  EXPECT_FALSE(registry.key_exists(install::kUninstallKey));
}

TEST(InstallerWindow, TheInstallerProgramStartsAndStaysUpUntilEnded) {
  Home h;
  ASSERT_TRUE(h.made);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(TALVO_SETUP_PROGRAM, TALVO_SETUP_PROGRAM, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  // It must still run once its window and page had time to come up.
  int status = 0;
  // waitpid with WNOHANG gives 0 while the child runs and its pid once it has ended. The loop
  // therefore watches for 150 waits of 20 ms, about 3 seconds, and a failed exec shows up as an
  // early end with code 127.
  pid_t ended = 0;
  for (int i = 0; i < 150 && ended == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ended = ::waitpid(pid, &status, WNOHANG);
  }
  EXPECT_EQ(ended, 0) << "the installer ended by itself";
  // Signalled only while not yet reaped, since a reaped pid may belong to another process. The
  // wait afterwards keeps the temporary home in place until the child is gone.
  if (ended == 0) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &status, 0);
  }
}

}  // namespace
}  // namespace talvo_browser::setup
