/*
 * Checks the operations on a bookmark tree in memory: giving ids, adding, toggling, removing,
 * renaming, searching, flattening and copying for the bar. Trees come from JSON text and are
 * compared through shape, so one string shows ids, titles and nesting. The search order differs
 * between operations and matters where ids or addresses repeat: remove looks through a whole level
 * before going deeper, while rename, find_by_url and toggle go depth first. The last test runs
 * several of the walks on a chain far too deep for recursion.
 */
#include <gtest/gtest.h>

#include <limits>

#include "bookmarks_fixture.h"

namespace talvo_browser::core::bookmarks {
namespace {

// The largest id there is; one more would wrap to 0.
constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

TEST(BookmarkIds, CountFromNextIdAParentBeforeItsChildren) {
  Bookmarks tree = tree_of(R"({"items": [{"id": 1, "title": "a"}, {"id": 5, "title": "b"}], "nextId": 0})");
  // The largest id is 5, so the stored 0 becomes 6.
  raise_next_id(tree);
  EXPECT_EQ(tree.next_id, 6u);

  Bookmark folder = tree_of(R"({"items": [{"id": 0, "title": "F", "children": [
      {"id": 0, "title": "G", "children": [{"id": 0, "title": "x", "url": "u"}]}, {"id": 0, "title": "y", "url": "v"}]}]})")
                        .items[0];
  // Ids are given in reading order: F gets 6, G 7, its link x 8, and only then G's sibling y gets
  // 9.
  assign_ids(tree, folder);
  EXPECT_EQ(shape({folder}), "6:F[7:G[8:x] 9:y]");
  EXPECT_EQ(tree.next_id, 10u);

  Bookmarks fresh;  // nextId 0 counts as 1
  ManualClock clock(1'700'000'000'000);
  fresh.add("t", "https://a/", clock);
  EXPECT_EQ(fresh.items[0].id, 1u);
  EXPECT_EQ(fresh.items[0].added, 1'700'000'000'000u);
  EXPECT_EQ(fresh.next_id, 2u);
}

// Once the counter is at the top, ids come from the gaps. The first add takes kTop - 1 and moves
// the counter to kTop; the next two take 3 and 5, the lowest ids that 1, 2 and 4 leave free.
TEST(BookmarkIds, NeverWrapAtTheTopOfTheRange) {
  Bookmarks tree = tree_of(R"({"items": [{"id": 1, "title": "a", "url": "u"}, {"id": 2, "title": "b", "url": "u"},
                                      {"id": 4, "title": "c", "url": "u"}]})");
  tree.next_id = kTop - 1;
  ManualClock clock;
  for (int i = 0; i < 3; ++i) tree.add("n", "u", clock);
  EXPECT_EQ(shape(tree.items), "1:a 2:b 4:c 18446744073709551614:n 3:n 5:n");
  EXPECT_EQ(tree.next_id, kTop);

  Bookmarks full = tree_of(R"({"items": [{"id": 18446744073709551615, "title": "a"}], "nextId": 3})");
  // The top id is already in use and nothing lies above it, so the counter stops at kTop instead
  // of wrapping, and the add below takes the free id 1.
  raise_next_id(full);
  EXPECT_EQ(full.next_id, kTop);
  full.add("n", "u", clock);
  EXPECT_EQ(full.items[1].id, 1u);
}

// A no-break space counts as blank too. A title with any visible text is stored as given, outer
// spaces included.
TEST(BookmarkOps, AddKeepsTitlesAndUsesTheUrlForBlankOnes) {
  ManualClock clock;
  Bookmarks tree;
  const struct {
    const char* title;
    const char* stored;
  } cases[] = {{"", "https://a/"}, {" \t\u00a0", "https://a/"}, {"  Trang chủ  ", "  Trang chủ  "}, {"x", "x"}};
  for (const auto& c : cases) tree.add(c.title, "https://a/", clock);
  ASSERT_EQ(tree.items.size(), std::size(cases)) << "adding never looks for the URL";
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(tree.items[i].title, cases[i].stored) << i;
}

// Each toggle removes one link at most. The first call takes the nested link 2 although link 3 is
// on the top level, the second takes 3, and the third finds no match and adds. Link 4 stays
// throughout, because its address lacks the slash and the comparison is exact.
TEST(BookmarkOps, ToggleTakesTheFirstLinkDepthFirstThenAdds) {
  Bookmarks tree = tree_of(R"({"items": [
      {"id": 1, "title": "F", "children": [{"id": 2, "title": "deep", "url": "https://a/"}]},
      {"id": 3, "title": "top", "url": "https://a/"},
      {"id": 4, "title": "other", "url": "https://a"}], "nextId": 5})");
  ManualClock clock;
  tree.toggle("new", "https://a/", clock);
  EXPECT_EQ(shape(tree.items), "1:F[] 3:top 4:other");
  tree.toggle("new", "https://a/", clock);
  EXPECT_EQ(shape(tree.items), "1:F[] 4:other");
  tree.toggle("new", "https://a/", clock);
  EXPECT_EQ(shape(tree.items), "1:F[] 4:other 5:new");
}

TEST(BookmarkOps, RemoveSearchesALevelBeforeTheLevelsBelow) {
  // Ids repeat only in hand-edited files; the repeat shows the order of the search.
  const char* text = R"({"items": [
      {"id": 5, "title": "A", "children": [{"id": 9, "title": "A9", "children": [{"id": 7, "title": "x", "url": "u"}]}]},
      {"id": 9, "title": "B9", "url": "v"},
      {"id": 6, "title": "C", "children": [{"id": 8, "title": "y", "url": "w"}]}]})";
  const struct {
    std::uint64_t id;
    bool removed;
    const char* left;
  } cases[] = {
      {9, true, "5:A[9:A9[7:x]] 6:C[8:y]"},   {7, true, "5:A[9:A9[]] 9:B9 6:C[8:y]"},      {5, true, "9:B9 6:C[8:y]"},
      {8, true, "5:A[9:A9[7:x]] 9:B9 6:C[]"}, {42, false, "5:A[9:A9[7:x]] 9:B9 6:C[8:y]"},
  };
  // Id 9 removes the link B9, although the folder A9 with the same id comes earlier in the text
  // but one level lower. Id 5 takes the folder together with everything in it.
  for (const auto& c : cases) {
    Bookmarks tree = tree_of(text);
    EXPECT_EQ(remove(tree.items, c.id), c.removed) << c.id;
    EXPECT_EQ(shape(tree.items), c.left) << c.id;
  }
}

TEST(BookmarkOps, RenameAndFindTakeTheFirstDepthFirst) {
  Bookmarks tree = tree_of(R"({"items": [
      {"id": 1, "title": "F", "children": [{"id": 2, "title": "a", "url": "https://a/"}]},
      {"id": 2, "title": "b", "url": "https://a/"}]})");
  // Id 2 occurs twice, and here the nested node wins over the later one on the top level, the
  // reverse of what remove would pick. The new title keeps its spaces.
  EXPECT_TRUE(rename(tree.items, 2, "  mới "));
  EXPECT_TRUE(rename(tree.items, 1, "Thư mục"));
  EXPECT_FALSE(rename(tree.items, 3, "x"));
  EXPECT_EQ(shape(tree.items), "1:Thư mục[2:  mới ] 2:b");

  // The result points into the tree itself, so it is compared by address; changing the tree's
  // lists can leave such a pointer dangling.
  EXPECT_EQ(find_by_url(tree.items, "https://a/"), &tree.items[0].children[0]);
  // Unlike a merge, this search ignores neither a trailing slash nor outer spaces.
  for (const char* other : {"https://a", "https://A/", " https://a/", ""})
    EXPECT_EQ(find_by_url(tree.items, other), nullptr) << other;
}

TEST(BookmarkOps, FlattenNamesTheNearestFolder) {
  Bookmarks tree = tree_of(R"({"items": [
      {"id": 1, "title": "top", "url": "https://t/"},
      {"id": 2, "title": "Tin", "children": [
        {"id": 3, "title": "Empty"},
        {"id": 4, "title": "Sâu", "children": [{"id": 5, "title": "d", "url": "https://d/"}]},
        {"id": 6, "title": "n", "url": "https://n/"}]}]})");
  std::vector<FlatBookmark> flat;
  flatten(tree.items, "", flat);
  // Folders get no entry of their own, so Empty leaves no trace. Link d names only Sâu, not Tin
  // above it, and n names Tin again after the walk has come back up.
  EXPECT_EQ(flat, (std::vector<FlatBookmark>{
                      {1, "top", "https://t/", ""}, {5, "d", "https://d/", "Sâu"}, {6, "n", "https://n/", "Tin"}}));

  json::Writer out;
  json::Codec<FlatBookmark>::write(out, flat[1]);
  EXPECT_EQ(std::move(out).finish().value_or(""), R"({"id":5,"title":"d","url":"https://d/","folder":"Sâu"})");
}

TEST(BookmarkOps, TheBarCopyIsCutToThreeLevelsAndTwoHundredEntries) {
  Bookmark deep = chain(10, "https://deep/");
  Bookmark bar = clone_for_bar(deep);
  // Four levels are the copied folder itself and three below it. The folder f4 is still there but
  // has lost its content.
  EXPECT_EQ(depth_of({bar}), 4u);
  EXPECT_EQ(bar.children[0].children[0].children[0].title, "f4");
  EXPECT_TRUE(bar.children[0].children[0].children[0].children.empty());

  Bookmark wide;
  wide.id = 7;
  wide.title = "Rộng";
  for (int i = 0; i < 250; ++i)
    wide.children.push_back(Bookmark::create("x", "https://x/" + std::to_string(i), ManualClock()));
  Bookmark cut = clone_for_bar(wide);
  ASSERT_EQ(cut.children.size(), kBarChildren);
  // The first 200 of the 250 links are kept, and numbering starts at 0, so the last is 199.
  EXPECT_EQ(*cut.children.back().url, "https://x/199");
  EXPECT_EQ(cut.id, 7u);
  EXPECT_FALSE(cut.url.has_value());
}

TEST(BookmarkOps, AVeryDeepTreeIsWalkedAndFreedWithoutRecursing) {
  Bookmarks tree;
  // At this depth one call per level could exhaust the stack, in the walks as well as when the
  // nodes are freed. The helpers shape and depth_of recurse, so they must not be used on this
  // tree.
  tree.items.push_back(chain(200'000, "https://bottom/"));
  tree.items[0].id = 3;
  EXPECT_NE(find_by_url(tree.items, "https://bottom/"), nullptr);
  EXPECT_EQ(max_id(tree.items), 3u);
  std::vector<FlatBookmark> flat;
  flatten(tree.items, "", flat);
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_EQ(flat[0].folder, "f200000");
  // Removing the root frees the whole chain at once, which tests destruction too.
  EXPECT_TRUE(remove(tree.items, 3));
}

}  // namespace
}  // namespace talvo_browser::core::bookmarks
