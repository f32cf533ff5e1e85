/*
 * Checks how places.sqlite becomes a list of root folders. Tests fill a temporary profile through
 * SQL, and read() hands it to the reader, which works on a copy under TMPDIR; leftovers() shows
 * whether that copy is gone. The last test needs no database: it gives rows straight to
 * firefox_roots to build a shape that the table's primary key would reject.
 */
#include "core/importer/firefox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "importer_fixture.h"
#include "scoped_env.h"
#include "test_support.h"

namespace talvo_browser::core::importer {
namespace {

using bookmarks::Bookmark;
using talvo_browser::testing::ScopedEnv;
using talvo_browser::testing::TempDir;
using testing::outline;
using testing::write_places;

class FirefoxBookmarks : public ::testing::Test {
 protected:
  Result<std::vector<Bookmark>> read() {
    NodeBudget budget;
    return read_firefox_bookmarks(profile_.path(), clock_, budget);
  }
  std::size_t leftovers() const { return testing::entries(tmp_.path()); }
  TempDir profile_;
  TempDir tmp_;
  ScopedEnv tmpdir_{"TMPDIR", tmp_.path().string()};
  ManualClock clock_{1'700'000'000'000};
};

// Root ids 2..5 inserted mobile first: the order of the statement must not matter.
constexpr const char* kRoots =
    "INSERT INTO moz_bookmarks (id, type, parent, position, title, guid) VALUES"
    " (1, 2, 0, 0, '', 'root________'),"
    " (5, 2, 1, 3, 'mobile', 'mobile______'),"
    " (4, 2, 1, 2, 'unfiled', 'unfiled_____'),"
    " (3, 2, 1, 1, 'toolbar', 'toolbar_____'),"
    " (2, 2, 1, 0, 'menu', 'menu________');";

TEST_F(FirefoxBookmarks, FourRootsInRoleOrderWithOnlyRealLinks) {
  // The toolbar is folder 3. Row 14 comes first there by its position 0, though inserted later,
  // and has no title, hence [Inside]. Rows 11 (a place: query), 12 (type 3, no address) and 13 (a
  // link without a place) are dropped. Places may be shared: rows 10 and 18 both use place 1.
  write_places(profile_ / "places.sqlite",
               std::string(kRoots) +
                   "INSERT INTO moz_places (id, url) VALUES (1, 'https://a.example/'), (2, 'place:sort=8'),"
                   " (3, 'https://m.example/'), (4, 'http://u.example/'), (5, 'https://phone.example/');"
                   "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title) VALUES"
                   " (10, 1, 1, 3, 1, 'A'), (11, 1, 2, 3, 2, 'Query'), (12, 3, NULL, 3, 3, NULL),"
                   " (13, 1, NULL, 3, 4, 'No place'), (14, 2, NULL, 3, 0, NULL),"
                   " (15, 1, 3, 2, 0, 'M'), (16, 1, 4, 4, 0, NULL), (17, 1, 5, 5, 0, 'Phone'),"
                   " (18, 1, 1, 14, 0, 'Inside');");
  auto roots = read();
  ASSERT_TRUE(roots.has_value()) << roots.error().chain_form();
  EXPECT_EQ(outline(*roots), "Thanh dấu trang[[Inside], A], Menu dấu trang[M], Dấu trang khác[], Di động[Phone]");
  // The outline shows "[]" for this root, which would look the same if it were empty; the address
  // proves that the untitled link is there.
  EXPECT_EQ((*roots)[2].children[0].url, "http://u.example/");
  EXPECT_EQ((*roots)[0].added, 1'700'000'000'000u);
  EXPECT_EQ(leftovers(), 0u) << "the copy's folder goes when the reading ends";
}

TEST_F(FirefoxBookmarks, FortyNestedFoldersKeepThirtyThree) {
  std::string sql = std::string(kRoots) + "INSERT INTO moz_places (id, url) VALUES (1, 'https://deep.example/');";
  // Folder f1 has id 101 and hangs under the toolbar, id 3; each later one hangs under the id
  // before it, so f2 (102) is inside 101 and f33 is id 133.
  for (int i = 1; i <= 40; ++i) {
    sql += "INSERT INTO moz_bookmarks (id, type, parent, position, title) VALUES (" + std::to_string(100 + i) +
           ", 2, " + std::to_string(i == 1 ? 3 : 99 + i) + ", 0, 'f" + std::to_string(i) + "');";
  }
  sql += "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title) VALUES (200, 1, 1, 133, 1, 'lost');";
  write_places(profile_ / "places.sqlite", sql);
  auto roots = read();
  ASSERT_TRUE(roots.has_value());
  ASSERT_EQ(roots->size(), 1u);
  const Bookmark* at = &(*roots)[0];
  int folders = 0;
  // No folder test is needed here: had the link 'lost' in f33 been kept, the walk would step into
  // a 34th node and both checks below would fail.
  while (!at->children.empty()) {
    at = &at->children[0];
    ++folders;
  }
  EXPECT_EQ(folders, 33);
  EXPECT_EQ(at->title, "f33");
}

TEST_F(FirefoxBookmarks, FailuresAreTheReadersError) {
  auto missing = read();
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().chain_form().find("No such file"), std::string::npos) << missing.error().chain_form();

  // The temporary Db is closed at the end of this statement, before the read. The file is a valid
  // database, so copying and opening succeed and the error comes from the query.
  testing::Db(profile_ / "places.sqlite").exec("CREATE TABLE other (x)");
  auto no_table = read();
  ASSERT_FALSE(no_table.has_value());
  EXPECT_EQ(no_table.error().chain_form(), "no such table: moz_bookmarks");
  EXPECT_EQ(leftovers(), 0u) << "a failed reading leaves no copy behind";
}

TEST(FirefoxRows, AFolderThatHoldsItselfEndsWithinTheBudget) {
  // Ids are not unique outside Firefox's own schema: two rows 7 inside 7 double at every level.
  std::vector<FirefoxBookmarkRow> rows{{7, 2, 3, "loop", std::nullopt}, {7, 2, 7, "a", std::nullopt},
                                       {7, 2, 7, "b", std::nullopt}};
  // A depth limit alone would not help: levels of 1, 2, 4 and so on reach 2^33 - 1 nodes after 33
  // levels. The budget has to end the walk, and nothing left of it shows that it did.
  NodeBudget budget(1000);
  ManualClock clock;
  auto out = firefox_roots({{3, "Thanh dấu trang"}}, FirefoxRows(std::move(rows)), clock, budget);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(budget.left(), 0u);
}

}  // namespace
}  // namespace talvo_browser::core::importer
