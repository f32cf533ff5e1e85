// The installer's payload installed into a temporary home with the real registry stand-in and
// folders, then taken away by the installed program's own quiet uninstall: nothing that the
// install made may stay but the browser's data directory.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/json/json.h"
#include "install/registration.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/registration.h"
#include "run_program.h"
#include "scoped_env.h"
#include "setup/folder.h"
#include "setup/install.h"
#include "test_support.h"

namespace talvo_browser::setup {
namespace {

using testing::read_file;
using testing::run_and_wait;
using testing::ScopedEnv;

// Installs the built payload into a temporary home, compares the files, registry values and
// desktop entries on disk with the payload, then runs the installed program's uninstall and
// searches the whole temporary root for leftover files. The environment has to be set before any
// folder is asked for, and it reaches the uninstaller as well, because run_and_wait forks and
// execs with the same environment. The installing half runs inside the test process, the removing
// half in a process of its own.
TEST(InstalledProgram, InstallsAndUninstallsWithoutATrace) {
  testing::TempDir root;
  const fs::path home = root / "home";
  // The XDG base directory rules want the runtime folder to be owned by the user with mode 0700.
  // The home itself is not created here.
  fs::create_directories(root / "run");
  ::chmod((root / "run").c_str(), 0700);
  ScopedEnv env_home("HOME", home.string());
  ScopedEnv config("XDG_CONFIG_HOME", (home / ".config").string());
  ScopedEnv data("XDG_DATA_HOME", (home / ".local/share").string());
  ScopedEnv runtime("XDG_RUNTIME_DIR", (root / "run").string());
  ScopedEnv data_dir("TALVO_DATA_DIR", std::nullopt);
  ScopedEnv desktop("XDG_DESKTOP_DIR", std::nullopt);
  ScopedEnv qpa("QT_QPA_PLATFORM", "offscreen");
  // Chromium refuses to start as root while its sandbox is on, so it is switched off for that case
  // alone.
  ScopedEnv sandbox("QTWEBENGINE_DISABLE_SANDBOX", ::geteuid() == 0 ? std::optional<std::string>("1") : std::nullopt);

  const std::string program_bytes = read_file(TALVO_SETUP_PAYLOAD_PROGRAM);
  const std::string license_bytes = read_file(TALVO_SETUP_PAYLOAD_LICENSE);
  const Payload& payload = built_payload();
  // Two files make up the whole payload. The same total is the source of EstimatedSize below.
  ASSERT_EQ(payload.total, program_bytes.size() + license_bytes.size());
  // CRLF line ends in the license make the later byte comparison notice a copy that translates
  // line ends.
  EXPECT_NE(license_bytes.find("\r\n"), std::string::npos);

  InstallEnv env = system_install_env(payload);
  const fs::path dir = default_install_dir();
  // An ASSERT, so that a folder outside the temporary home ends the test before anything is
  // installed there.
  ASSERT_EQ(dir, home / ".local/share/Programs/Talvo Browser");
  std::vector<core::json::Value> reports;
  run_install(env, {dir, true, std::nullopt}, [&](core::json::Value r) {
    reports.push_back(std::move(r));
    return true;
  });
  const fs::path program = dir / "Talvo Browser.exe";
  ASSERT_FALSE(reports.empty());
  ASSERT_EQ(reports.back(), (core::json::Value{{"type", "done"}, {"exe", program.string()}}));

  // Compared inside EXPECT_TRUE so that a mismatch does not print the whole binary.
  EXPECT_TRUE(read_file(program) == program_bytes);
  EXPECT_EQ(::access(program.c_str(), X_OK), 0);
  EXPECT_EQ(read_file(dir / "LICENSE.txt"), license_bytes);
  EXPECT_EQ(read_file(dir / "install.json"), R"(["Talvo Browser.exe","LICENSE.txt"])");
  const fs::path menu_entry = home / ".local/share/applications/talvo-browser.desktop";
  const fs::path desktop_entry = home / "Desktop/talvo-browser.desktop";
  EXPECT_NE(read_file(menu_entry).find("Exec=\"" + program.string() + "\" -- %u\n"), std::string::npos);
  EXPECT_EQ(read_file(desktop_entry), read_file(menu_entry));
  platform::posix::FileRegistry registry(home / ".config/TalvoBrowser/registry.json");
  EXPECT_EQ(registry.read_value(install::kUninstallKey, "InstallLocation")->as_text(), dir.string());
  EXPECT_EQ(registry.read_value(install::kUninstallKey, "QuietUninstallString")->as_text(),
            "\"" + program.string() + "\" --uninstall --quiet");
  // Whole kilobytes, rounded down: 2500 bytes would be stored as 2.
  EXPECT_EQ(registry.read_value(install::kUninstallKey, "EstimatedSize")->number, payload.total / 1024);

  ASSERT_EQ(run_and_wait(program, {"--uninstall", "--quiet"}), 0);
  // The folder goes once the program has ended; wait for that, not for time.
  for (int i = 0; i < 3000 && fs::exists(dir); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The loop above gives up after 3000 waits of 20 ms, about a minute, and this check then fails.
  EXPECT_FALSE(fs::exists(dir));

  for (std::string_view key : {install::kUrlProgIdKey, install::kHtmlProgIdKey, install::kClientKey,
                               install::kUninstallKey}) {
    EXPECT_FALSE(registry.key_exists(key)) << key;
  }
  // Other programs list themselves under this key too, so only the browser's own value has to be
  // gone.
  EXPECT_FALSE(registry.read_value(install::kRegisteredAppsKey, install::kRegisteredAppValue));
  // What is left: the browser's data directory, the registry file and the runtime folder.
  const fs::path browser_data = home / ".local/share/TalvoBrowser";
  for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
    // Only files are judged; empty folders may stay.
    if (entry.is_directory()) continue;
    const fs::path& p = entry.path();
    // A relative path that starts with ".." lies outside the base. For home/Desktop/a the first
    // test sees "../../../Desktop/a" and does not allow it, while a file x directly in the data
    // directory gives "x" and passes.
    bool allowed = fs::relative(p, browser_data).native().find("..") != 0 ||
                   p.parent_path() == home / ".config/TalvoBrowser" || fs::relative(p, root / "run").native().find("..") != 0;
    EXPECT_TRUE(allowed) << p;
  }
  EXPECT_FALSE(fs::exists(menu_entry));
  EXPECT_FALSE(fs::exists(desktop_entry));
}

}  // namespace
}  // namespace talvo_browser::setup
