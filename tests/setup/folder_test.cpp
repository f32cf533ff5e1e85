// The install folder: what a picked folder becomes or why it is refused, how paths compare,
// the registered install, and the default-browser question put to the desktop.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/paths/paths.h"
#include "platform/fake/fake_registry.h"
#include "scoped_env.h"
#include "setup/folder.h"
#include "test_support.h"

namespace talvo_browser::setup {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// One picked folder and its outcome. The expected text is compared with the two refusals first,
// and is a path only when it equals neither.
struct PickCase {
  const char* picked;    // below the test folder
  const char* expected;  // the install folder below it, or a refusal text
};

TEST(ValidateDir, PickedFoldersBecomeInstallFoldersOrAreRefused) {
  TempDir root;
  // Near misses of both names: other case, a suffix, a shorter name. They have to exist, since a
  // missing folder is refused by the write test. Making Profiles also makes the data folder above
  // it.
  for (const char* dir : {"apps/Talvo Browser", "apps/TALVO BROWSER", "apps/Talvo Browser 2", "data/TalvoBrowser/Profiles",
                          "data/TalvoBrowser2", "data/Talvo"}) {
    fs::create_directories(root / dir);
  }
  testing::write_file(root / "file", "x");
  // Spelled nothing like the data folder, so only a check that follows links can refuse it.
  fs::create_directory_symlink(root / "data/TalvoBrowser", root / "link-to-data");
  const fs::path data = root / "data/TalvoBrowser";

  // The cases keep c_str() pointers into these two strings, so the strings must outlive the table.
  const std::string write_refusal(kWriteTestRefusal);
  const std::string data_refusal(kDataDirRefusal);
  const PickCase cases[] = {
      {"apps", "apps/Talvo Browser"},
      {"apps/", "apps/Talvo Browser"},
      {"apps/Talvo Browser", "apps/Talvo Browser"},
      {"apps/Talvo Browser/", "apps/Talvo Browser"},
      // The uninstaller takes away only a folder of exactly that name.
      {"apps/TALVO BROWSER", "apps/TALVO BROWSER/Talvo Browser"},
      {"apps/Talvo Browser 2", "apps/Talvo Browser 2/Talvo Browser"},
      {"data", "data/Talvo Browser"},
      {"data/TalvoBrowser2", "data/TalvoBrowser2/Talvo Browser"},
      {"data/Talvo", "data/Talvo/Talvo Browser"},
      {"data/TalvoBrowser", data_refusal.c_str()},
      {"data/TalvoBrowser/Profiles", data_refusal.c_str()},
      {"link-to-data", data_refusal.c_str()},
      {"missing", write_refusal.c_str()},
      {"file", write_refusal.c_str()},
  };
  for (const PickCase& c : cases) {
    auto got = ui::validate_dir(root / c.picked, data);
    std::string text = got ? got->string() : got.error();
    // With a std::string on one side, == compares the contents and not the pointers.
    bool refused = c.expected == write_refusal || c.expected == data_refusal;
    EXPECT_EQ(text, refused ? std::string(c.expected) : (root / c.expected).string()) << c.picked;
  }
  // The write test leaves nothing behind.
  EXPECT_EQ(testing::read_file(root / "file"), "x");
  for (const char* dir : {"apps", "apps/Talvo Browser", "data"}) {
    for (const auto& entry : fs::directory_iterator(root / dir)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".talvo-setup-")) << entry.path();
    }
  }
}

// The refused folder follows the environment: TALVO_DATA_DIR wins, and without it the data
// directory is TalvoBrowser under XDG_DATA_HOME.
TEST(ValidateDir, TheDataDirectoryIsWhereTheBrowserReallyKeepsIt) {
  TempDir root;
  fs::create_directories(root / "elsewhere/state");
  fs::create_directories(root / "share/TalvoBrowser");
  ScopedEnv home("XDG_DATA_HOME", (root / "share").string());
  {
    // The inner block ends this override before the same variable is changed again below.
    ScopedEnv data("TALVO_DATA_DIR", (root / "elsewhere/state").string());
    const fs::path data_dir = core::paths::data_dir_from_environment();
    EXPECT_EQ(ui::validate_dir(root / "elsewhere/state", data_dir).error(), kDataDirRefusal);
    // While the data is kept elsewhere, the usual data folder is a folder like others and may be
    // picked.
    EXPECT_TRUE(ui::validate_dir(root / "share/TalvoBrowser", data_dir));
  }
  ScopedEnv data("TALVO_DATA_DIR", std::nullopt);
  EXPECT_EQ(ui::validate_dir(root / "share/TalvoBrowser", core::paths::data_dir_from_environment()).error(),
            kDataDirRefusal);
}

// Keys compare text, not files: "/x/." stays different from "/x" although both name one folder,
// and a backslash is an ordinary character of a name.
TEST(PathKey, KeepsCaseAndBackslashesAndDropsTrailingSlashes) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"/home/a/.local/share/Programs/Talvo Browser/", "/home/a/.local/share/Programs/Talvo Browser", true},
      {"/x///", "/x", true},
      {"/x", "/x/.", false},
      {"/home/A/Talvo Browser", "/home/a/talvo browser", false},
      {"/a\\b", "/a/b", false},
      {"/a\\", "/a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " | " << c.b;
  // The byte FF is not valid UTF-8 and becomes U+FFFD, the three bytes EF BF BD; the slash after
  // it is still dropped.
  EXPECT_EQ(path_key("/x/\xff/"), "/x/\xef\xbf\xbd");
}

// "Talvo_Browser" has the right 13 bytes but differs in one that is no letter; the name with "á"
// has 14 bytes.
TEST(IsAppDirName, ThirteenBytesEqualButForAsciiCase) {
  for (const char* yes : {"Talvo Browser", "TALVO BROWSER", "tALVO bROWSER"}) EXPECT_TRUE(is_app_dir_name(yes)) << yes;
  for (const char* no : {"Talvo Browser ", "Talvo Browser 2", "TalvoBrowser", "Talvo_Browser", "", "Tálvo Browser"}) {
    EXPECT_FALSE(is_app_dir_name(no)) << no;
  }
}

TEST(DefaultInstallDir, ProgramsUnderTheDataHome) {
  TempDir root;
  ScopedEnv home("HOME", (root / "home").string());
  {
    ScopedEnv xdg("XDG_DATA_HOME", (root / "share").string());
    EXPECT_EQ(default_install_dir(), root / "share/Programs/Talvo Browser");
  }
  // A relative XDG_DATA_HOME counts as unset, so the folder falls back to .local/share under HOME.
  ScopedEnv xdg("XDG_DATA_HOME", "relative/is/ignored");
  EXPECT_EQ(default_install_dir(), root / "home/.local/share/Programs/Talvo Browser");
}

// InstallLocation decides whether there is an install. A version alone is none, a folder without a
// version gives an empty version, and a location stored as a number is as good as missing.
TEST(ReadInstalled, TheFolderAndTheVersionWhenThereIsAFolder) {
  constexpr std::string_view kKey = install::kUninstallKey;
  platform::fake::FakeRegistry registry;
  EXPECT_FALSE(read_installed(registry));
  ASSERT_TRUE(registry.write_value(kKey, "DisplayVersion", platform::RegistryValue::string("0.1.2")));
  EXPECT_FALSE(read_installed(registry));
  ASSERT_TRUE(registry.write_value(kKey, "InstallLocation", platform::RegistryValue::string("/opt/Talvo Browser")));
  EXPECT_EQ(read_installed(registry), (install::InstallInfo{"/opt/Talvo Browser", "0.1.2"}));
  ASSERT_TRUE(registry.delete_value(kKey, "DisplayVersion"));
  EXPECT_EQ(read_installed(registry), (install::InstallInfo{"/opt/Talvo Browser", ""}));
  ASSERT_TRUE(registry.write_value(kKey, "InstallLocation", platform::RegistryValue::dword(1)));
  EXPECT_FALSE(read_installed(registry));
}

TEST(IsDefaultBrowser, AsksTheDesktopAboutOurEntry) {
  TempDir bin;
  // PATH holds just this empty folder, so the machine's own xdg-settings can't answer.
  ScopedEnv path("PATH", bin.path().string());
  EXPECT_FALSE(ui::is_default_browser());  // no tool at all

  // The first script says yes only to the exact arguments. The others show that the answer must be
  // a lower-case "yes" and that a failing exit code cancels it.
  struct Case {
    const char* script;
    bool expected;
  } cases[] = {
      {"[ \"$*\" = 'check default-web-browser talvo-browser.desktop' ] && echo yes || echo no", true},
      {"echo no", false},
      {"echo yes; exit 1", false},
      {"echo YES", false},
  };
  for (const Case& c : cases) {
    testing::write_file(bin / "xdg-settings", std::string("#!/bin/sh\n") + c.script + "\n");
    ::chmod((bin / "xdg-settings").c_str(), 0755);
    EXPECT_EQ(ui::is_default_browser(), c.expected) << c.script;
  }
}

}  // namespace
}  // namespace talvo_browser::setup
