/*
 * Checks the life of a profile's bookmark tree: read from disk on first use, kept in the state by
 * profile name, and written back when everything is saved at exit.
 */
#include "win/app/tabs/bookmarks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app_state_fixture.h"
#include "core/paths/paths.h"
#include "core/vault/vault.h"
#include "test_support.h"

namespace talvo_browser::win::app {
namespace {

namespace bm = core::bookmarks;
namespace fs = std::filesystem;

struct ProfileTrees : ::testing::Test {
  talvo_browser::testing::TempDir data;
  testing::AppStateFixture f{data.path()};

  // The key is set through static calls and so outlives a test; TearDown unloads it.
  void SetUp() override { core::vault::VaultKey::set_for_testing(std::nullopt); }
  void TearDown() override { core::vault::VaultKey::unload_for_testing(); }
  fs::path bookmarks_file() const { return core::paths::profile_dir(data.path(), "default") / "bookmarks.json"; }
  bm::Bookmarks stored() const { return bm::load(bookmarks_file()); }
};

TEST_F(ProfileTrees, ReadOnceWithNextIdAboveEveryStoredIdAndAllSavedAtExit) {
  fs::create_directories(bookmarks_file().parent_path());
  talvo_browser::testing::write_file(
      bookmarks_file(), R"({"items": [{"id": 5, "title": "a", "url": "https://a/"}, {"id": 2, "title": "f"}], "nextId": 0})");
  bm::Bookmarks& tree = bookmarks_for(f.state, "default");
  // The stored nextId of 0 would hand out ids already in use; the highest id, 5, raises it to 6.
  EXPECT_EQ(tree.next_id, 6u);
  EXPECT_EQ(tree.path, bookmarks_file());
  // With the file gone, a second read would find nothing, and the save below has to write it anew.
  fs::remove(bookmarks_file());
  EXPECT_EQ(&bookmarks_for(f.state, "default"), &tree) << "kept, not read again";
  EXPECT_TRUE(bookmarks_for(f.state, "other").items.empty());
  EXPECT_EQ(f.state.bookmarks.size(), 2u);

  // The exit writes every loaded tree, the untouched one too.
  save_all_bookmarks(f.state);
  EXPECT_EQ(stored(), tree);
  EXPECT_TRUE(fs::exists(core::paths::profile_dir(data.path(), "other") / "bookmarks.json"));
}

}  // namespace
}  // namespace talvo_browser::win::app
