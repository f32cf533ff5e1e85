/*
 * Checks a registry kept in a JSON file, and the lookup of the user's config, desktop and download
 * folders that decides where such files are. The registry tests open FileRegistry objects on a
 * path in a temporary folder, change values through one and read them through another or straight
 * from the file. Unreadable content must be moved aside with one warning, after which the registry
 * works as if empty. The folder tests set environment variables for their own scope and rewrite
 * the user-dirs file between lookups.
 */
#include "platform/posix/file_registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/files.h"
#include "platform/posix/xdg.h"
#include "scoped_env.h"
#include "test_support.h"

namespace talvo_browser::platform::posix {
namespace {

using testing::LogCapture;
using testing::ScopedEnv;
using testing::TempDir;

TEST(PosixFileRegistry, ChangesReachTheFileAndEveryOtherReader) {
  TempDir dir;
  fs::path file = dir / "TalvoBrowser/registry.json";
  // Two objects on one path stand for two independent users of the file: each must see the other's
  // changes without being reopened.
  FileRegistry a(file), b(file);
  EXPECT_EQ(a.read_value("K", "v").error().kind(), ErrorKind::NotFound);
  EXPECT_FALSE(fs::exists(file));  // reading makes nothing

  ASSERT_TRUE(a.write_value("K\\Sub", "v", RegistryValue::string("1")));
  // Key and value names are matched without regard to case: "K\\Sub" is found as "k\\sub", and "v"
  // as "V".
  EXPECT_EQ(b.read_value("k\\sub", "V").value().text, "1");
  ASSERT_TRUE(b.write_value("K", "w", RegistryValue::dword(2)));
  ASSERT_TRUE(a.delete_tree("K\\Sub"));
  EXPECT_EQ(b.subkey_names("K").value(), std::vector<std::string>{});
  // The value b wrote under K survives a's later delete of K\\Sub, so a worked on the current file
  // and not on an older state of its own.
  EXPECT_EQ(a.read_value("K", "w").value().number, 2u);

  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits; what remains must be read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(dir / "TalvoBrowser/registry.tmp"));
  EXPECT_EQ(RegistryTree::from_text(testing::read_file(file)).value().read_value("K", "w").value().number, 2u);
}

TEST(PosixFileRegistry, ADamagedFileIsSetAsideNotWrittenOver) {
  TempDir dir;
  fs::path file = dir / "registry.json";
  testing::write_file(file, "{\"keys\": ");
  // The usual name for a damaged file is taken, so the new one must become registry.2.bad and
  // leave the older one untouched.
  testing::write_file(dir / "registry.bad", "older");
  LogCapture log;
  FileRegistry r(file);
  EXPECT_EQ(r.read_value("K", "v").error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(testing::read_file(dir / "registry.2.bad"), "{\"keys\": ");
  EXPECT_EQ(testing::read_file(dir / "registry.bad"), "older");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, core::log::Level::Warn);
  ASSERT_TRUE(r.write_value("K", "v", RegistryValue::string("new")));
  EXPECT_EQ(r.read_value("K", "v").value().text, "new");
}

TEST(PosixFileRegistry, WhatIsNoRegistryFileIsSetAsideAtOnce) {
  for (const testing::Impostor& impostor : testing::impostors(core::files::kMaxReadBytes)) {
    SCOPED_TRACE(impostor.what);
    // A fresh folder for each impostor, so registry.bad is free each time and no number is needed
    // in the name.
    TempDir dir;
    fs::path file = dir / "registry.json";
    impostor.make(file);
    LogCapture log;
    FileRegistry r(file);
    EXPECT_EQ(r.read_value("K", "v").error().kind(), ErrorKind::NotFound);
    // Looks at the entry itself without following links, so a link that leads nowhere still counts
    // as present.
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "registry.bad")));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, core::log::Level::Warn);
    EXPECT_TRUE(log.lines()[0].message.starts_with("sổ đăng ký " + file.string() + " hỏng (")) << log.lines()[0].message;
    ASSERT_TRUE(r.write_value("K", "v", RegistryValue::string("new")));
    EXPECT_EQ(r.read_value("K", "v").value().text, "new");
  }
}

TEST(PosixFileRegistry, TheFileLivesUnderTheConfigHome) {
  ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
  EXPECT_EQ(registry_file(), fs::path("/cfg/TalvoBrowser/registry.json"));
  // Replaces the first setting within the same scope. A relative config home is ignored, and the
  // lookup falls back to .config under HOME.
  ScopedEnv relative("XDG_CONFIG_HOME", "cfg");
  ScopedEnv home("HOME", "/home/u");
  EXPECT_EQ(registry_file(), fs::path("/home/u/.config/TalvoBrowser/registry.json"));
}

TEST(PosixXdg, DesktopFolderFromTheUserDirsFile) {
  TempDir dir;
  ScopedEnv home("HOME", (dir / "home").string());
  ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").string());
  // Keeps a value from the environment the tests run in out of the lookup.
  ScopedEnv desktop_env("XDG_DESKTOP_DIR", std::nullopt);
  EXPECT_EQ(desktop_dir(), dir / "home/Desktop");
  fs::create_directories(dir / "cfg");
  // Written in turn to the same file, which must be read anew on each lookup. A trailing slash is
  // dropped, and the last of two assignments wins, here "$HOME/b". A relative path is not
  // accepted, and "$HOMEx" does not count as HOME followed by text, so both end at the default
  // Desktop folder.
  struct Case {
    std::string file;
    fs::path expected;
  } cases[] = {
      {"# c\nXDG_DESKTOP_DIR=\"$HOME/Bàn làm việc\"\n", dir / "home/Bàn làm việc"},
      {"XDG_DESKTOP_DIR=\"/srv/desk\"", "/srv/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME/\"\n", dir / "home"},
      {"XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", dir / "home/b"},
      {"XDG_DESKTOP_DIR=\"relative\"\nXDG_DOWNLOAD_DIR=\"/d\"\n", dir / "home/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOMEx\"\n", dir / "home/Desktop"},
  };
  for (const auto& c : cases) {
    testing::write_file(dir / "cfg/user-dirs.dirs", c.file);
    EXPECT_EQ(desktop_dir(), c.expected) << c.file;
  }
}

TEST(PosixXdg, DownloadsFolderFromTheUserDirsFile) {
  TempDir dir;
  ScopedEnv home("HOME", (dir / "home").string());
  ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").string());
  ScopedEnv download_env("XDG_DOWNLOAD_DIR", std::nullopt);
  EXPECT_EQ(downloads_dir(), dir / "home/Downloads");
  fs::create_directories(dir / "cfg");
  // Both folders are set in one file, so each lookup has to pick its own line.
  testing::write_file(dir / "cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/d\"\nXDG_DOWNLOAD_DIR=\"$HOME/Tải về\"\n");
  EXPECT_EQ(downloads_dir(), dir / "home/Tải về");
  EXPECT_EQ(desktop_dir(), fs::path("/d"));
}

}  // namespace
}  // namespace talvo_browser::platform::posix
