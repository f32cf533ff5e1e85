/*
 * Checks how Chromium-style bookmark files become a list of root folders. Tests write JSON into a
 * temporary profile, then read() passes that folder, a fixed clock and a fresh node budget to the
 * reader; the last test skips the files and converts one node directly. Comparing with outline(),
 * which flattens titles and nesting into one string, covers order, grouping and dropped nodes at
 * once.
 */
#include "core/importer/chromium.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "importer_fixture.h"
#include "test_support.h"

namespace talvo_browser::core::importer {
namespace {

using bookmarks::Bookmark;
using talvo_browser::testing::TempDir;
using talvo_browser::testing::write_file;
using testing::folder;
using testing::link;
using testing::outline;
using testing::write_chromium_bookmarks;

class ChromiumBookmarks : public ::testing::Test {
 protected:
  Result<std::vector<Bookmark>> read() {
    // A new budget for each call, so that several reads in one test do not eat into each other's
    // allowance.
    NodeBudget budget;
    return read_chromium_bookmarks(dir_.path(), clock_, budget);
  }
  TempDir dir_;
  ManualClock clock_{1'700'000'000'000};
};

TEST_F(ChromiumBookmarks, BarLinksBecomeOneRootOfNewNodes) {
  write_chromium_bookmarks(dir_ / "Bookmarks",
                           folder("Bookmarks bar", {link("A", "https://a.example/"), link("B", "http://b.example/"),
                                                    link("C", "file:///home/c.html")}));
  auto roots = read();
  ASSERT_TRUE(roots.has_value()) << roots.error().chain_form();
  // The root is titled by its role, not by the file's "Bookmarks bar", and the empty other and
  // synced folders give no root. It has to be an ASSERT, as the lines below index into the result.
  ASSERT_EQ(outline(*roots), "Thanh dấu trang[A, B, C]");
  const Bookmark& root = (*roots)[0];
  EXPECT_EQ(root.added, 1'700'000'000'000u);
  EXPECT_EQ(root.children[2].url, "file:///home/c.html");
  for (const Bookmark& n : root.children) EXPECT_EQ(n.id, 0u);
}

TEST_F(ChromiumBookmarks, BothFilesMergeByRoleAccountFirst) {
  write_chromium_bookmarks(dir_ / "AccountBookmarks", folder("bar", {link("Acc", "https://acc.example/")}),
                           folder("o", {link("AccOther", "https://o.example/")}));
  write_chromium_bookmarks(dir_ / "Bookmarks", folder("bar", {link("Local", "https://local.example/")}),
                           folder("o"), folder("m", {link("Phone", "https://m.example/")}));
  auto roots = read();
  ASSERT_TRUE(roots.has_value());
  EXPECT_EQ(outline(*roots), "Thanh dấu trang[Acc, Local], Dấu trang khác[AccOther], Di động[Phone]");
}

TEST_F(ChromiumBookmarks, ErrorsOnlyWhenNoFileCouldBeRead) {
  auto none = read();
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().chain_form(), "không tìm thấy tệp dấu trang");

  write_file(dir_ / "Bookmarks", "{not json");
  auto bad = read();
  ASSERT_FALSE(bad.has_value());
  EXPECT_NE(bad.error().chain_form().find("line 1 column"), std::string::npos) << bad.error().chain_form();

  // The broken Bookmarks from the step before is still in the folder, so this read meets one bad
  // and one good file.
  write_chromium_bookmarks(dir_ / "AccountBookmarks", folder("bar", {link("Acc", "https://acc.example/")}));
  auto good = read();
  ASSERT_TRUE(good.has_value()) << "a bad Bookmarks beside a good AccountBookmarks is no error";
  EXPECT_EQ(outline(*good), "Thanh dấu trang[Acc]");

  write_file(dir_ / "AccountBookmarks", R"({"roots":{}})");
  auto empty = read();
  ASSERT_TRUE(empty.has_value()) << "a file without roots still counts as found";
  EXPECT_TRUE(empty->empty());
}

TEST_F(ChromiumBookmarks, OnlyAcceptedLinksAndWellFormedNodes) {
  json::Value odd_url{{"type", "url"}, {"name", "number"}, {"url", 5}};
  json::Value no_type{{"name", "untyped"}, {"url", "https://x.example/"}};
  json::Value separator{{"type", "separator"}, {"name", "sep"}};
  write_chromium_bookmarks(
      dir_ / "Bookmarks",
      folder("bar", {link("about", "about:blank"), link("js", "javascript:alert(1)"), link("caps", "HTTPS://X.EXAMPLE/"),
                     link("short", "htt"), link("bare file", "file:"), link("http", "http"), odd_url, no_type,
                     separator, folder("empty"), json::Value{{"type", "folder"}, {"children", {link("t", "https://t/")}}},
                     link("ok", "https://ok.example/")}));
  auto roots = read();
  ASSERT_TRUE(roots.has_value());
  EXPECT_EQ(outline(*roots), "Thanh dấu trang[bare file, http, empty[], [t], ok]");
}

TEST_F(ChromiumBookmarks, DeepFoldersStopAtTheEntryLevel) {
  json::Value node = folder("f40", {link("deep", "https://deep.example/")});
  // Built from the inside out, with f1 outermost. The subfolder goes in before the link, so
  // children[0] leads down the chain below.
  for (int i = 39; i >= 1; --i) node = folder("f" + std::to_string(i), {node, link("l", "https://l.example/")});
  write_chromium_bookmarks(dir_ / "Bookmarks", folder("bar", {node}));
  auto roots = read();
  ASSERT_TRUE(roots.has_value());
  const Bookmark* at = &(*roots)[0];
  int folders = 0;
  while (!at->children.empty() && at->children[0].is_folder()) {
    at = &at->children[0];
    ++folders;
  }
  EXPECT_EQ(folders, 33);
  EXPECT_EQ(at->title, "f33");
  EXPECT_TRUE(at->children.empty()) << "the 33rd folder stays, empty";
}

TEST_F(ChromiumBookmarks, TheNodeBudgetBoundsAnImport) {
  json::Value many = json::Value::array();
  for (int i = 0; i < 50; ++i) many.push_back(link("l", "https://l.example/" + std::to_string(i)));
  NodeBudget budget(11);
  // Called directly, since read() makes its own budget and this test needs a small one.
  auto node = convert_chromium_node(folder("bar", many), clock_, budget);
  ASSERT_TRUE(node.has_value());
  EXPECT_EQ(node->children.size(), 10u) << "the folder took one of the eleven";
  EXPECT_EQ(budget.left(), 0u);
}

}  // namespace
}  // namespace talvo_browser::core::importer
