/*
 * Checks how imported bookmarks are merged into an existing tree. Imported folders join folders of
 * the same title, links are compared by url_key, and whatever would lie too deep is moved up. The
 * trees are built from text or by chain, merged once or twice, and compared through shape, which
 * shows ids, titles and nesting together. The number returned by merge_imported counts the added
 * links, not the folders made for them.
 */
#include <gtest/gtest.h>

#include "bookmarks_fixture.h"

namespace talvo_browser::core::bookmarks {
namespace {

constexpr std::int64_t kNow = 1'750'000'000'000;

// The importers' roots: id 0 everywhere, the import's time as the added time.
const char* kImported = R"({"items": [
    {"id": 0, "title": "Thanh dấu trang", "children": [
      {"id": 0, "title": "Báo", "url": "https://news.example/", "added": 11},
      {"id": 0, "title": "Công việc", "children": [{"id": 0, "title": "Thư", "url": "https://mail.example/", "added": 12}]}]},
    {"id": 0, "title": "Dấu trang khác", "children": [
      {"id": 0, "title": "Cũ", "url": " https://old.example// ", "added": 13},
      {"id": 0, "title": "Trống", "children": [{"id": 0, "title": "Rỗng"}]}]},
    {"id": 0, "title": "Di động", "children": [{"id": 0, "title": "Biết rồi", "url": "https://known.example"}]}]})";

// One node for each case: a link the import also has, a folder it can join, and a link that has
// the title of an imported folder. The path is set to show that a merge leaves it alone.
Bookmarks existing() {
  Bookmarks tree = tree_of(R"({"items": [
      {"id": 1, "title": "known", "url": "https://known.example/"},
      {"id": 2, "title": "Công việc", "children": []},
      {"id": 3, "title": "Dấu trang khác", "url": "https://a-link-named-like-a-folder/"}], "nextId": 4})");
  tree.path = "bookmarks.json";
  return tree;
}

TEST(BookmarksMerge, JoinsFoldersByTitleAndSkipsKnownLinks) {
  Bookmarks tree = existing();
  ManualClock clock(kNow);
  // The three are Báo, Thư and Cũ; the folder made for Cũ is not counted.
  EXPECT_EQ(merge_imported(tree, tree_of(kImported).items, clock), 3u);
  // The toolbar's content joins the top level and its folder joins "Công việc"; "Dấu trang
  // khác" is a new folder, as the node of that title here is a link; "Di động" held only a
  // known link and "Trống" only an empty folder, so neither is made.
  EXPECT_EQ(shape(tree.items), "1:known 2:Công việc[4:Thư] 3:Dấu trang khác 5:Báo 6:Dấu trang khác[7:Cũ]");
  // Ids 4 to 7 were given out. Thư, which went into an existing folder, has 4 and comes before Báo
  // with 5, although Báo stands first in the import.
  EXPECT_EQ(tree.next_id, 8u);
  EXPECT_EQ(tree.items[3].added, 11u) << "links keep their imported time";
  EXPECT_EQ(*tree.items[4].children[0].url, " https://old.example// ") << "and their address as it came";
  EXPECT_EQ(tree.items[4].added, static_cast<std::uint64_t>(kNow)) << "a made folder is new";
  EXPECT_EQ(tree.path, "bookmarks.json");

  const Bookmarks once = tree;
  EXPECT_EQ(merge_imported(tree, tree_of(kImported).items, clock), 0u);
  EXPECT_EQ(tree, once) << "the same import again adds nothing";
}

// The key drops outer white space and then trailing slashes, and nothing else: case is kept, and a
// slash at the end of a query goes too.
TEST(BookmarksMerge, ComparesLinksByTheirKey) {
  const struct {
    const char* url;
    const char* key;
  } keys[] = {{"https://a/", "https://a"},         {"https://a///", "https://a"}, {" \thttps://a/ ", "https://a"},
              {"https://a/?q=/", "https://a/?q="}, {"HTTPS://A", "HTTPS://A"},    {"///", ""}};
  for (const auto& k : keys) EXPECT_EQ(url_key(k.url), k.key) << k.url;

  Bookmarks tree = tree_of(R"({"items": [{"id": 1, "title": "a", "url": "https://a/"}]})");
  std::vector<Bookmark> imported = tree_of(R"({"items": [
      {"id": 0, "title": "Thanh dấu trang", "url": "https://toolbar-as-link/"},
      {"id": 0, "title": "x", "url": "https://a"}, {"id": 0, "title": "y", "url": "https://A/"},
      {"id": 0, "title": "z", "url": "https://A//"}]})")
                                       .items;
  // The text has no nextId, so it is raised to 2 first, the id that y then gets.
  raise_next_id(tree);
  EXPECT_EQ(merge_imported(tree, std::move(imported), ManualClock()), 1u);
  EXPECT_EQ(shape(tree.items), "1:a 2:y") << "a link named like the toolbar is dropped";
}

TEST(BookmarksMerge, ADeepImportStaysWithinTheDepthBound) {
  std::vector<Bookmark> imported;
  imported.push_back(chain(100, "https://deepest/"));
  // The first node is f1, so nine steps down lead to f10.
  Bookmark& level10 = imported[0]
                          .children[0]
                          .children[0]
                          .children[0]
                          .children[0]
                          .children[0]
                          .children[0]
                          .children[0]
                          .children[0]
                          .children[0];
  level10.children.push_back(Bookmark::create("mid", "https://mid/", ManualClock()));
  imported.push_back(chain(100'000, "https://bottom/"));
  // A title of its own keeps this chain from joining the f1 folder of the first one.
  imported.back().title = "khác";

  Bookmarks tree;
  EXPECT_EQ(merge_imported(tree, std::move(imported), ManualClock()), 3u);
  // Both chains are far deeper than the bound, yet no link is lost; each ends up in a folder that
  // still has room below it. Folder f59 is on level 59, which puts its link on level 60.
  EXPECT_EQ(depth_of(tree.items), kMaxDepth);
  std::vector<FlatBookmark> flat;
  flatten(tree.items, "", flat);
  ASSERT_EQ(flat.size(), 3u);
  EXPECT_EQ(flat[0].url, "https://deepest/");
  EXPECT_EQ(flat[0].folder, "f59") << "kept in the deepest folder allowed";
  EXPECT_EQ(flat[1].url, "https://mid/");
  EXPECT_EQ(flat[1].folder, "f10");
  EXPECT_EQ(flat[2].url, "https://bottom/");
  // A merged tree has to stay within what the writer accepts.
  EXPECT_EQ(tree_of(pretty(tree)), tree);
}

}  // namespace
}  // namespace talvo_browser::core::bookmarks
