// The real program uninstalling a test install quietly: the registration and the shortcuts
// go at once, the data stays, and the install folder goes once the program has ended; while
// a browser of the same user runs, nothing goes.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "local_services.h"
#include "platform/posix/file_registry.h"
#include "test_support.h"
#include "uninstall_test_install.h"

namespace talvo_browser {
namespace {

namespace fs = std::filesystem;

// `username`: the USERNAME the program sees (null: this process's).
pid_t start_program(const testing::TestInstall& install, const fs::path& program, std::vector<std::string> args,
                    const char* username = nullptr) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (username != nullptr) ::setenv("USERNAME", username, 1);
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("TALVO_DATA_DIR", install.data_dir.c_str(), 1);
    ::setenv("HOME", install.home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (install.root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", install.root.path().c_str(), 1);  // the menu entry is in applications/
    ::setenv("XDG_RUNTIME_DIR", (install.root / "run").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

int exit_code(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_program(const testing::TestInstall& install, const fs::path& program, std::vector<std::string> args,
                const char* username = nullptr) {
  return exit_code(start_program(install, program, std::move(args), username));
}

// Waits for something the program does, not for time to pass: gives up after a minute.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(UninstallProgram, QuietUninstallOfATestInstall) {
  testing::TestInstall install;
  fs::create_directories(install.root / "run");
  ::chmod((install.root / "run").c_str(), 0700);
  // The program runs from its install folder, as installed.
  fs::copy_file(TALVO_BROWSER_PROGRAM, install.program, fs::copy_options::overwrite_existing);
  fs::create_directories(install.home / "Desktop");
  fs::rename(install.desktop_entry, install.home / "Desktop/talvo-browser.desktop");
  platform::posix::FileRegistry registry(install.root / "config/TalvoBrowser/registry.json");
  install.register_in(registry);

  EXPECT_EQ(run_program(install, install.program, {"--uninstall", "--quiet"}), 0);
  EXPECT_EQ(platform::RegistryTree::from_text(testing::read_file(registry.file())).value(),
            testing::TestInstall::foreign_keys());
  EXPECT_FALSE(fs::exists(install.menu_entry));
  EXPECT_FALSE(fs::exists(install.home / "Desktop/talvo-browser.desktop"));
  EXPECT_TRUE(fs::exists(install.root / "applications/other.desktop"));
  EXPECT_TRUE(fs::exists(install.data_dir / "settings.json"));

  // The helper deletes the folder after the program has ended; wait for that, not for time.
  bool gone = false;
  for (int i = 0; i < 3000 && !gone; ++i) {
    gone = !fs::exists(install.install_dir);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(gone);
  EXPECT_TRUE(fs::exists(install.install_dir.parent_path()));
}

TEST(UninstallProgram, NothingIsRemovedWhileABrowserOfTheUserRuns) {
  testing::TestInstall install;
  fs::create_directories(install.root / "run");
  ::chmod((install.root / "run").c_str(), 0700);
  fs::copy_file(TALVO_BROWSER_PROGRAM, install.program, fs::copy_options::overwrite_existing);
  platform::posix::FileRegistry registry(install.root / "config/TalvoBrowser/registry.json");
  install.register_in(registry);
  const std::string registered = testing::read_file(registry.file());
  // The browser that runs keeps its network services on this machine.
  testing::LocalServices local;
  testing::write_file(install.data_dir / "settings.json", local.settings().dump());

  // The browser started from the desktop, the uninstall from a terminal: one user, two USERNAMEs.
  pid_t browser = start_program(install, install.program, {}, "an");
  fs::path socket = install.root / "run/TalvoBrowser" / ("TalvoBrowser-" + std::to_string(::geteuid()) + ".sock");
  bool listening = eventually([&] { return fs::exists(socket); });
  int uninstalled = listening ? run_program(install, install.program, {"--uninstall", "--quiet"}, "binh") : -1;
  ::kill(browser, SIGTERM);
  EXPECT_EQ(exit_code(browser), 0);
  ASSERT_TRUE(listening);
  EXPECT_EQ(uninstalled, 0);
  EXPECT_EQ(testing::read_file(registry.file()), registered);
  EXPECT_TRUE(fs::exists(install.menu_entry));
  EXPECT_TRUE(fs::exists(install.program));
  EXPECT_EQ(local.lookups(), std::vector<std::string>{});
}

}  // namespace
}  // namespace talvo_browser
