/*
 * Checks what an uninstall may delete from the data directory and how the size of that directory
 * is counted. A name test decides which top-level entries belong to the browser; removal takes
 * those, leaves the rest, and drops the folder itself only once it is empty. Before that it
 * refuses whole paths that could reach other files. The tests work on real files in temporary
 * folders, and links must never lead removal or counting outside.
 */
#include "win/uninstall/data_dir.h"

#include <gtest/gtest.h>

#include "uninstall_test_install.h"

namespace talvo_browser::win::uninstall {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::tree_of;
using testing::write_file;

TEST(UninstallDataDir, TheNamesTheDataDirectoryIsMadeOf) {
  // Beside the fixed names, known ones may carry .tmp or .bad, and only .bad may have a number
  // before it, as in profiles.17.bad.
  for (const char* own : {"settings.json", "session.json", "session.crashed.json", "profiles.json", "run-state.json",
                          "downloads.json", "usage.json", "stats.json", "newtab-bg.img", "vault.key", "Logs",
                          "Profiles", "WebView", "Filters", "Thumbnails", "site-icons", "Updates", "session.tmp",
                          "session.crashed.tmp", "settings.bad", "profiles.2.bad", "profiles.17.bad",
                          "vault.key.bad", "vault.key.2.bad", "downloads.json.tmp", "newtab-bg.img.tmp",
                          "run-state.bad"}) {
    EXPECT_TRUE(is_data_dir_name(own)) << own;
  }
  // Matching is exact and case-sensitive: "logs" fails where "Logs" passes. The part before .bad
  // must be digits, and a suffix may come only once. "Extensions" is refused here because it
  // belongs inside a profile, not at the top.
  for (const char* other : {"", "Documents", "logs", "settings.json.bak", "settings", "profiles.x.bad", "profiles..bad",
                            "profiles.2.tmp", "vault", "session.jsonx", ".bashrc", "Extensions", "notes.txt",
                            "profiles.bad.bad"}) {
    EXPECT_FALSE(is_data_dir_name(other)) << other;
  }
}

TEST(UninstallDataDir, RemovesTheBrowsersNamesAndKeepsEverythingElse) {
  TempDir root;
  fs::path data = root / "data";
  // Only top-level names are checked, so Profiles goes with everything in it, including the nested
  // Extensions.
  fs::create_directories(data / "Profiles/p1/Extensions");
  write_file(data / "Profiles/p1/history.sqlite", "h");
  write_file(data / "settings.json", "s");
  write_file(data / "profiles.bad", "b");
  write_file(data / "my-notes.txt", "mine");
  fs::create_directories(data / "Music");
  // A link among the names goes itself; what it points to stays.
  fs::create_directories(root / "elsewhere");
  write_file(root / "elsewhere/keep.txt", "k");
  fs::create_directory_symlink(root / "elsewhere", data / "Filters");

  // True although the folder stays: it means that nothing of the browser's is left, not that the
  // directory is gone.
  EXPECT_TRUE(remove_data_dir(data, root / "home"));
  EXPECT_EQ(tree_of(data), (std::vector<std::string>{"Music", "my-notes.txt"}));
  EXPECT_EQ(read_file(root / "elsewhere/keep.txt"), "k");

  fs::remove_all(data / "Music");
  fs::remove(data / "my-notes.txt");
  write_file(data / "vault.key", "k");
  EXPECT_TRUE(remove_data_dir(data, root / "home"));
  EXPECT_FALSE(fs::exists(data));  // emptied, so it goes too
  EXPECT_TRUE(remove_data_dir(data, root / "home"));  // nothing there: nothing left
}

TEST(UninstallDataDir, NeverALinkTheHomeOrAFolderHoldingIt) {
  TempDir root;
  fs::path home = root / "users/me";
  // The home folder holds names the browser uses too, so a missed refusal would show as lost files
  // below.
  fs::create_directories(home / "Logs");
  write_file(home / "settings.json", "mine");
  fs::create_directories(root / "real");
  write_file(root / "real/settings.json", "s");
  fs::create_directory_symlink(root / "real", root / "link");
  write_file(root / "users/settings.json", "s");
  write_file(root / "file", "f");

  // The spellings matter as much as the folders: with a separator or "." after it, a link resolves
  // to its target and no longer looks like a link, and home / "." differs from home as text.
  struct Case {
    fs::path dir;
    const char* what;
  } cases[] = {{home, "the home folder"},
               {home / ".", "the home folder, spelt otherwise"},
               {root / "users", "a folder holding the home folder"},
               {"/", "the root"},
               {root / "link", "a link to a folder"},
               {root / "link" / "", "a link to a folder, with a separator after it"},
               {root / "link" / ".", "a link to a folder, spelt otherwise"},
               {root / "file", "a file"},
               {fs::path(), "no folder"}};
  for (const auto& c : cases) EXPECT_FALSE(remove_data_dir(c.dir, home)) << c.what;
  EXPECT_TRUE(fs::exists(home / "settings.json"));
  EXPECT_TRUE(fs::exists(home / "Logs"));
  EXPECT_TRUE(fs::exists(root / "users/settings.json"));
  EXPECT_TRUE(fs::exists(root / "real/settings.json"));
  EXPECT_TRUE(fs::exists(root / "file"));
}

TEST(UninstallDataDir, SizeCountsFilesToTwentyFourLevelsAndNoLinks) {
  TempDir root;
  EXPECT_EQ(dir_size(root / "missing"), 0u);
  EXPECT_EQ(dir_size(root.path()), 0u);
  write_file(root / "a", std::string(100, 'a'));
  fs::create_directories(root / "sub");
  write_file(root / "sub/b", std::string(20, 'b'));
  write_file(root / "big", std::string(3, 'c'));
  fs::create_symlink(root / "big", root / "link-to-file");
  fs::create_directory_symlink(root / "sub", root / "link-to-dir");
  // 100 + 20 + 3. Following the links would add 3 for the file and 20 for the folder, 146 in all.
  EXPECT_EQ(dir_size(root.path()), 123u);

  // A file in every folder level below the top: levels 1 to 24 count, 25 and deeper do not.
  TempDir deep;
  fs::path level = deep.path();
  // Each level holds one file of one byte, so the size equals the number of levels counted; 26
  // levels go two past the limit.
  for (int depth = 1; depth <= 26; ++depth) {
    level /= "d";
    fs::create_directory(level);
    write_file(level / "f", "x");
  }
  EXPECT_EQ(dir_size(deep.path()), 24u);
  // Starting at level 2, the files of levels 2 to 24 count: 23 bytes.
  EXPECT_EQ(dir_size(deep.path() / "d" / "d", 2), 23u);  // the depth is counted from the data directory
}

}  // namespace
}  // namespace talvo_browser::win::uninstall
