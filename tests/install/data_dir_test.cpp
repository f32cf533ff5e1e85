/*
 * Checks, on real files, how an uninstall empties the browser's data directory and how the size of
 * that directory is counted. The name test fixes what counts as the browser's own at the top
 * level. The removal tests build trees that mix such names with foreign ones and compare what is
 * left on disk. Removal also takes the home folder, since a path that is or holds the home is
 * refused. A true result means the browser's part is gone, not that the directory is.
 */
#include "install/data_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "uninstall_test_install.h"

namespace talvo_browser::install {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::tree_of;
using testing::write_file;

TEST(UninstallDataDir, TheNamesTheDataDirectoryIsMadeOf) {
  for (const char* own : {"settings.json", "session.json", "session.crashed.json", "profiles.json", "run-state.json",
                          "downloads.json", "usage.json", "stats.json", "newtab-bg.img", "vault.key", "Logs",
                          "Profiles", "WebView", "Filters", "Thumbnails", "site-icons", "Updates", "session.tmp",
                          "session.crashed.tmp", "settings.bad", "profiles.2.bad", "profiles.17.bad",
                          "vault.key.bad", "vault.key.2.bad", "downloads.json.tmp", "newtab-bg.img.tmp",
                          "run-state.bad"}) {
    EXPECT_TRUE(is_data_dir_name(own)) << own;
  }
  // Near misses. Case counts ("logs" fails where "Logs" passes), and what stands between the stem
  // and ".bad" has to be a number, so "profiles.x.bad" and "profiles..bad" fail while
  // "profiles.17.bad" passes.
  for (const char* other : {"", "Documents", "logs", "settings.json.bak", "settings", "profiles.x.bad", "profiles..bad",
                            "profiles.2.tmp", "vault", "session.jsonx", ".bashrc", "Extensions", "notes.txt",
                            "profiles.bad.bad"}) {
    EXPECT_FALSE(is_data_dir_name(other)) << other;
  }
}

TEST(UninstallDataDir, RemovesTheBrowsersNamesAndKeepsEverythingElse) {
  TempDir root;
  fs::path data = root / "data";
  // A thumbnail name is two 64-character keys joined by a dash. The foreign list repeats it with
  // an upper-case page key, which must not match.
  const std::string page_key(64, 'a'), profile_key(64, '0'), icon_key = "0123456789abcdef0123456789abcdef";
  const std::string thumbnail = profile_key + "-" + page_key + ".jpg";
  // The browser's, in the folder and in each of its own folders.
  const std::string own[] = {"settings.json",
                             "profiles.bad",
                             "Logs/talvo.log",
                             "Logs/talvo.old.log",
                             "Profiles/p1/history.sqlite",
                             "Profiles/p1/Extensions/abc/manifest.json",
                             "Profiles/default/notes-of-the-web-engine",
                             "WebView/Default/Cookies",
                             "Filters/easylist.txt",
                             "Filters/abpvn.txt.tmp",
                             "Filters/engine.dat",
                             "Filters/engine.key",
                             "Thumbnails/" + thumbnail,
                             "Thumbnails/" + thumbnail + ".tmp",
                             "site-icons/" + icon_key + ".img",
                             "site-icons/" + icon_key + ".img.tmp",
                             "site-icons/example.com.img",
                             "Updates/0.1.30/talvo-browser.part",
                             "Updates/unknown/LICENSE.txt"};
  // Another program's, sharing the folder and the names of the browser's folders.
  const std::string foreign[] = {"my-notes.txt",
                                 "Music/song.ogg",
                                 "Logs/other-app.log",
                                 "Logs/talvo.log.1",
                                 "Profiles/README-foreign",
                                 "Filters/my-list.txt",
                                 "Filters/engine.dat.orig",
                                 "Thumbnails/holiday.jpg",
                                 "Thumbnails/" + profile_key + "-" + std::string(64, 'A') + ".jpg",
                                 "site-icons/README",
                                 "site-icons/" + icon_key + ".png",
                                 "Updates/notes.txt",
                                 "Updates/latest/app"};
  // Both sets go into one tree and share folders such as Logs and Updates, so removal has to
  // decide by each name and not by the folder it is in. Each file holds its own name as content.
  for (const auto& set : {std::span<const std::string>(own), std::span<const std::string>(foreign)}) {
    for (const std::string& name : set) {
      fs::create_directories((data / name).parent_path());
      write_file(data / name, name);
    }
  }
  // A link among the names goes itself, at the top and inside; what it points to stays.
  fs::create_directories(root / "elsewhere");
  write_file(root / "elsewhere/keep.txt", "k");
  fs::create_directory_symlink(root / "elsewhere", data / "Profiles/linked");
  // "stats.json" is one of the browser's names, so this link is up for removal. Following it would
  // destroy keep.txt, which is read back below.
  fs::create_symlink(root / "elsewhere/keep.txt", data / "stats.json");

  // True is expected although the foreign files keep the directory in place.
  EXPECT_TRUE(remove_data_dir(data, root / "home"));
  std::vector<std::string> left;
  for (const std::string& name : foreign) {
    // Adds each foreign file and the folders above it, because tree_of lists folders too:
    // "Updates/latest/app" gives itself, "Updates/latest" and "Updates". The parent of a single
    // relative name is empty, which ends the loop.
    for (fs::path p = name; !p.empty(); p = p.parent_path()) left.push_back(p.string());
  }
  // Folders shared by several foreign files were added more than once. std::unique drops only
  // equal neighbours, so the sort must come first.
  std::sort(left.begin(), left.end());
  left.erase(std::unique(left.begin(), left.end()), left.end());
  EXPECT_EQ(tree_of(data), left);
  EXPECT_EQ(read_file(root / "elsewhere/keep.txt"), "k");

  // Takes the files only. Their folders stay behind empty, which is the state the next removal
  // starts from.
  for (const std::string& name : foreign) fs::remove(data / name);
  write_file(data / "vault.key", "k");
  EXPECT_TRUE(remove_data_dir(data, root / "home"));
  // The browser's folders, emptied of what was left, go once nothing of theirs is left.
  EXPECT_EQ(tree_of(data), (std::vector<std::string>{"Music", "Updates", "Updates/latest"}));
  fs::remove_all(data / "Music");
  fs::remove_all(data / "Updates/latest");
  // With "Updates/latest" gone, "Updates" is empty and can go, and then the data directory itself.
  EXPECT_TRUE(remove_data_dir(data, root / "home"));
  EXPECT_FALSE(fs::exists(data));  // emptied, so it goes too
  EXPECT_TRUE(remove_data_dir(data, root / "home"));  // nothing there: nothing left
}

TEST(UninstallDataDir, NeverALinkTheHomeOrAFolderHoldingIt) {
  TempDir root;
  fs::path home = root / "users/me";
  fs::create_directories(home / "Logs");
  write_file(home / "settings.json", "mine");
  fs::create_directories(root / "real");
  write_file(root / "real/settings.json", "s");
  fs::create_directory_symlink(root / "real", root / "link");
  // Every folder refused below, apart from the root, holds a settings.json at its top or further
  // down. That is a name removal would take, so its survival shows that nothing was deleted.
  write_file(root / "users/settings.json", "s");
  write_file(root / "file", "f");

  // A separator or a dot after a link makes the system look at the folder behind it, so those
  // spellings need cases of their own.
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
  // The root in this list is the real one, so a refusal has to come before anything is deleted.
  for (const auto& c : cases) EXPECT_FALSE(remove_data_dir(c.dir, home)) << c.what;
  EXPECT_TRUE(fs::exists(home / "settings.json"));
  EXPECT_TRUE(fs::exists(home / "Logs"));
  EXPECT_TRUE(fs::exists(root / "users/settings.json"));
  EXPECT_TRUE(fs::exists(root / "real/settings.json"));
  EXPECT_TRUE(fs::exists(root / "file"));
}

TEST(UninstallDataDir, SizeCountsFilesToTwentyFourLevelsAndNoLinks) {
  TempDir root;
  // A missing folder counts as empty and is no error.
  EXPECT_EQ(dir_size(root / "missing"), 0u);
  EXPECT_EQ(dir_size(root.path()), 0u);
  write_file(root / "a", std::string(100, 'a'));
  fs::create_directories(root / "sub");
  write_file(root / "sub/b", std::string(20, 'b'));
  write_file(root / "big", std::string(3, 'c'));
  fs::create_symlink(root / "big", root / "link-to-file");
  fs::create_directory_symlink(root / "sub", root / "link-to-dir");
  // 100 + 20 + 3. Following the links would add 3 for the file and 20 for the folder.
  EXPECT_EQ(dir_size(root.path()), 123u);

  // A file in every folder level below the top: levels 1 to 24 count, 25 and deeper do not.
  TempDir deep;
  fs::path level = deep.path();
  // Each level holds one file of one byte, so the size is also the number of levels counted.
  for (int depth = 1; depth <= 26; ++depth) {
    level /= "d";
    fs::create_directory(level);
    write_file(level / "f", "x");
  }
  EXPECT_EQ(dir_size(deep.path()), 24u);
  // Starting in the level 2 folder and saying so leaves levels 2 to 24, which is 23 files. Counted
  // from zero again, all 25 files from there down would be included.
  EXPECT_EQ(dir_size(deep.path() / "d" / "d", 2), 23u);  // the depth is counted from the data directory
}

}  // namespace
}  // namespace talvo_browser::install
