/*
 * Checks where the browser keeps its data, by setting environment variables and comparing the
 * paths that come back. The tests go from the data folder, through the names derived from it, to
 * the temporary folders used for imports. Most of the path functions only build names; the filter
 * and import ones also create folders, so those tests look at the disk as well.
 */
#include "core/paths/paths.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "scoped_env.h"
#include "test_support.h"

namespace talvo_browser::core::paths {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// nullopt leaves a variable unset, while "" sets it to an empty value; the table needs both.
struct DataDirCase {
  const char* name;
  std::optional<std::string> talvo_data_dir;
  std::optional<std::string> xdg_data_home;
  std::string expected;
};

TEST(Paths, DataDirComesFromTheEnvironmentOrTheDataHome) {
  const DataDirCase cases[] = {
      {"unset", std::nullopt, "/xdg", "/xdg/TalvoBrowser"},
      {"empty", "", "/xdg", "/xdg/TalvoBrowser"},
      {"three spaces", "   ", "/xdg", "/xdg/TalvoBrowser"},
      {"only Unicode white space", "\xC2\xA0\xE3\x80\x80\t", "/xdg", "/xdg/TalvoBrowser"},
      {"not UTF-8", "/data/\xFF", "/xdg", "/xdg/TalvoBrowser"},
      {"kept untrimmed, nothing appended", " /d/Data ", "/xdg", " /d/Data "},
      {"relative is allowed", "rel/dir", "/xdg", "rel/dir"},
      {"relative data home is ignored", std::nullopt, "xdg", "/home/u/.local/share/TalvoBrowser"},
      {"no data home", std::nullopt, std::nullopt, "/home/u/.local/share/TalvoBrowser"},
  };
  // The last two cases fall back to HOME, so it is fixed here for the whole table.
  ScopedEnv home("HOME", "/home/u");
  for (const auto& c : cases) {
    ScopedEnv data("TALVO_DATA_DIR", c.talvo_data_dir);
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
    EXPECT_EQ(data_dir_from_environment().string(), c.expected) << c.name;
  }
}

TEST(Paths, ProfileIdIsReducedToOneSafeComponent) {
  // The literal is split before "c 1" because c is a hex digit and would otherwise join the \x87
  // escape.
  const std::pair<std::string, std::string> cases[] = {
      {"p3", "p3"},           {"../x", "x"},       {"", "default"},   {"C\xC3\xB4ng vi\xE1\xBB\x87" "c 1", "Cngvic1"},
      {"..\\..", "default"},  {"a_b-C9", "a_b-C9"}, {"a/b:c.d", "abcd"},
  };
  // Unwanted bytes are dropped, not replaced: "a/b:c.d" becomes "abcd". When nothing is left, as
  // with "..\\..", the folder is "default".
  for (const auto& [id, folder] : cases) {
    EXPECT_EQ(profile_dir("/data", id), fs::path("/data/Profiles") / folder) << id;
  }
}

TEST(Paths, OnlyTheFiltersFolderIsCreated) {
  TempDir tmp;
  const fs::path data = tmp / "data";
  EXPECT_EQ(logs_dir(data), tmp / "data" / "Logs");
  EXPECT_EQ(downloads_file(data), tmp / "data" / "downloads.json");
  EXPECT_EQ(stats_file(data), tmp / "data" / "stats.json");
  EXPECT_EQ(webview_dir(data), tmp / "data" / "WebView");
  // This has to come before filters_dir, which creates Filters and with it the data folder.
  EXPECT_FALSE(fs::exists(tmp / "data"));

  fs::path filters = filters_dir(data);
  EXPECT_EQ(filters, tmp / "data" / "Filters");
  EXPECT_TRUE(fs::is_directory(filters));
  EXPECT_EQ(filter_file(filters, "easylist"), filters / "easylist.txt");
}

TEST(Paths, ImportFoldersAreNewPrivateAndDistinct) {
  TempDir tmp;
  ScopedEnv temp("TMPDIR", tmp.path().string());
  auto first = import_temp_dir();
  auto second = import_temp_dir();
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->parent_path(), tmp.path());
  EXPECT_TRUE(first->filename().string().starts_with("talvo-import-"));
  struct stat st {};
  ASSERT_EQ(::stat(first->c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type; 0700 leaves access to the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The counter is the last part of the name and grows by one per call.
  auto counter = [](const fs::path& p) { return std::stoull(p.filename().string().substr(p.filename().string().rfind('-') + 1)); };
  EXPECT_EQ(counter(*second), counter(*first) + 1);
}

}  // namespace
}  // namespace talvo_browser::core::paths
