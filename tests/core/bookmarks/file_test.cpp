/*
 * Checks how a bookmark tree becomes file text and comes back, first in memory and then on disk.
 * The BookmarksFile tests pin the written layout, the reader's error texts and the depth limit
 * that reader and writer share. The BookmarksStore tests run load and save in a temporary profile
 * folder, where the outcome depends on the vault key set beforehand. The tree's path links the two
 * calls: load sets it when saving there is allowed, and save does nothing for a tree that has
 * none.
 */
#include <gtest/gtest.h>

#include "bookmarks_fixture.h"
#include "core/paths/paths.h"
#include "core/vault/vault.h"
#include "test_support.h"

namespace talvo_browser::core::bookmarks {
namespace {

using testing::LogCapture;

// The input mixes key orders and holds a null url, an unknown icon and an extra key. The output
// has one fixed key order, drops the unknown keys, leaves out a null url and an empty children
// list, and writes a missing added time as 0.
TEST(BookmarksFile, IsWrittenInItsPrettyFormAndReadsBack) {
  Bookmarks tree = tree_of(R"({"nextId": 0, "items": [
      {"title": "Tin tức", "id": 1, "url": null, "children": [
        {"id": 2, "title": " Báo \"mới\" ", "url": "https://vnexpress.net/", "added": 1700000000000, "icon": {"a": [1]}}]},
      {"id": 3, "title": "Trống", "children": [], "added": 5}], "extra": true})");
  // The text says nextId 0 while the largest id is 3, so this raises it to the 4 expected below.
  raise_next_id(tree);
  const std::string written = pretty(tree);
  EXPECT_EQ(written, R"({
  "items": [
    {
      "id": 1,
      "title": "Tin tức",
      "children": [
        {
          "id": 2,
          "title": " Báo \"mới\" ",
          "url": "https://vnexpress.net/",
          "added": 1700000000000
        }
      ],
      "added": 0
    },
    {
      "id": 3,
      "title": "Trống",
      "added": 5
    }
  ],
  "nextId": 4
})");
  EXPECT_EQ(tree_of(written), tree);
  EXPECT_EQ(pretty(Bookmarks{}), "{\n  \"items\": [],\n  \"nextId\": 0\n}");
}

// The column is where the reader stopped. In the first case the second object closes at column 45
// (11 + 23 + 2 + 9 characters), and only there is its title known to be missing. The array case
// shows that a tree may also be given as two values in order; the third one, at column 9, is the
// fault.
TEST(BookmarksFile, AnyFaultRejectsTheWholeFileWithItsText) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"items": [{"id": 1, "title": "a"}, {"id": 2}]})", "missing field `title` at line 1 column 45"},
      {R"({"items": [{"title": "a"}]})", "missing field `id` at line 1 column 25"},
      {R"({"items": [], "items": []})", "duplicate field `items` at line 1 column 21"},
      {R"({"items": [{"id": 1, "title": "a", "id": 2}]})", "duplicate field `id` at line 1 column 39"},
      {R"([[], 1, 2])", "trailing characters at line 1 column 9"},
      {R"("x")", "invalid type: string \"x\", expected struct Bookmarks at line 1 column 3"},
      {R"({"items": [true]})", "invalid type: boolean `true`, expected struct Bookmark at line 1 column 15"},
      {R"({"items": {}})", "invalid type: map, expected a sequence at line 1 column 10"},
      {R"({"nextId": -1})", "invalid value: integer `-1`, expected u64 at line 1 column 13"},
      {R"({"items": [{"id": 1.5, "title": "a"}]})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 21"},
      {R"({"items": [{"id": 1, "title": "a", "added": -5}]})",
       "invalid value: integer `-5`, expected u64 at line 1 column 46"},
      {R"({"items": [{"id": 1, "title": 2}]})", "invalid type: integer `2`, expected a string at line 1 column 31"},
      {R"({"items": [{"id": 1, "title": "a", "url": 3}]})",
       "invalid type: integer `3`, expected a string at line 1 column 43"},
      {R"({} {})", "trailing characters at line 1 column 4"},
  };
  for (const auto& c : cases) {
    auto tree = read_bookmarks(c.text);
    ASSERT_FALSE(tree.has_value()) << c.text;
    EXPECT_EQ(tree.error().text(), c.error) << c.text;
  }
}

TEST(BookmarksFile, WhatIsWrittenAlwaysReadsBack) {
  // The deepest tree the reader takes is written; one level more is refused, not written.
  for (std::size_t levels : {kMaxDepth, kReadableDepth - 1}) {
    Bookmarks tree;
    // The chain puts its link below the folders, so n folders make n + 1 levels of nodes, and
    // kReadableDepth - 1 folders fill exactly kReadableDepth levels.
    tree.items.push_back(chain(levels, "https://x/"));
    const std::string text = pretty(tree);
    EXPECT_EQ(tree_of(text), tree) << levels;
  }
  Bookmarks too_deep;
  too_deep.items.push_back(chain(kReadableDepth, "https://x/"));
  json::Writer out(json::Style::Pretty);
  auto written = serialize_bookmarks(out, too_deep);
  ASSERT_FALSE(written.has_value());
  // The message spells the limit out as 63 levels, so this text has to stay in step with
  // kReadableDepth.
  EXPECT_EQ(written.error().text(), "cây dấu trang sâu quá 63 tầng");
}

// A fixed key, so what one call seals can be opened by a later one.
vault::Key test_key() {
  vault::Key k;
  k.fill(0x3C);
  return k;
}

// Each test gets its own temporary folder and starts without a vault key; tests that need
// encryption set one themselves.
class BookmarksStore : public ::testing::Test {
 protected:
  void SetUp() override {
    vault::VaultKey::set_for_testing(std::nullopt);
    // Creating "plain" also creates the profile folder above it, where the tests put their files.
    fs::create_directories(file("plain"));
  }
  // The key is shared by the whole process, so one left set would reach the next test.
  void TearDown() override { vault::VaultKey::unload_for_testing(); }
  fs::path file(const std::string& name) const { return paths::profile_dir(tmp_.path(), "p1") / name; }
  fs::path bookmarks() const { return file("bookmarks.json"); }
  std::string read(const std::string& name) const { return testing::read_file(file(name)); }

  testing::TempDir tmp_;
  ManualClock clock_{1'700'000'000'000};
};

TEST_F(BookmarksStore, ATreeIsSavedEncryptedAndLoadedBack) {
  vault::VaultKey::set_for_testing(test_key());
  Bookmarks tree = load_for_profile(tmp_.path(), "p1");
  // A profile without a bookmarks file still gives a path, so the first save knows where to write.
  EXPECT_EQ(tree.path, bookmarks());
  EXPECT_TRUE(tree.items.empty());
  tree.add("Ví dụ", "https://example.com/", clock_);
  save(tree);
  EXPECT_TRUE(read("bookmarks.json").starts_with("QVRENC1"));
  // No temporary file may stay behind after a successful save.
  EXPECT_FALSE(fs::exists(file("bookmarks.tmp")));
  EXPECT_EQ(load_for_profile(tmp_.path(), "p1"), tree);

  Bookmarks pathless;
  pathless.add("x", "https://x/", clock_);
  save(pathless);  // a tree without a file is never written
  EXPECT_EQ(load_for_profile(tmp_.path(), "p1"), tree);
}

TEST_F(BookmarksStore, ADamagedFileIsSetAsideAndKept) {
  vault::VaultKey::set_for_testing(test_key());
  // The bookmark has no title, so the file is rejected as a whole, as in the table of faults
  // above.
  testing::write_file(bookmarks(), R"({"items": [{"id": 1}]})");
  Bookmarks tree = load_for_profile(tmp_.path(), "p1");
  EXPECT_TRUE(tree.items.empty());
  // The path is kept because the damaged text now has a copy in bookmarks.bad; the save below may
  // therefore replace the original.
  EXPECT_EQ(tree.path, bookmarks());
  EXPECT_EQ(read("bookmarks.bad"), R"({"items": [{"id": 1}]})");
  tree.add("", "https://a/", clock_);
  save(tree);
  EXPECT_EQ(load_for_profile(tmp_.path(), "p1").items.size(), 1u);

  testing::write_file(bookmarks(), "{");
  load_for_profile(tmp_.path(), "p1");
  EXPECT_EQ(read("bookmarks.bad"), R"({"items": [{"id": 1}]})") << "an earlier copy is never replaced";
  EXPECT_EQ(read("bookmarks.2.bad"), "{");
}

TEST_F(BookmarksStore, AFileThatCannotBeReadIsNeverSavedOver) {
  vault::VaultKey::set_for_testing(test_key());
  Bookmarks stored;
  stored.path = bookmarks();
  stored.add("a", "https://a/", clock_);
  save(stored);
  const std::string sealed = read("bookmarks.json");
  // Without the key the sealed file can't be opened, though nothing in it is damaged.
  vault::VaultKey::set_for_testing(std::nullopt);

  LogCapture log;
  Bookmarks tree = load_for_profile(tmp_.path(), "p1");
  EXPECT_TRUE(tree.items.empty());
  // The missing path is what protects the file: both saves below find nowhere to write, and the
  // sealed bytes stay as they were.
  EXPECT_FALSE(tree.path.has_value());
  tree.add("b", "https://b/", clock_);
  save(tree);
  save(tree);
  EXPECT_EQ(read("bookmarks.json"), sealed);
  // Unreadable is not damaged, so no copy is set aside.
  EXPECT_FALSE(fs::exists(file("bookmarks.bad")));
  // One warning covers the load and both saves together.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, log::Level::Warn);
  EXPECT_EQ(log.lines()[0].target, kTarget);

  // A plain file is read and written plain while there is no key.
  testing::write_file(file("plain/bookmarks.json"), R"({"items": [{"id": 4, "title": "p", "url": "https://p/"}]})");
  Bookmarks plain = load(file("plain/bookmarks.json"));
  // The file has no nextId, so loading raises it past the largest id, 4.
  EXPECT_EQ(plain.next_id, 5u);
  plain.add("q", "https://q/", clock_);
  save(plain);
  EXPECT_TRUE(read("plain/bookmarks.json").starts_with("{\n  \"items\""));
}

TEST_F(BookmarksStore, ASaveThatFailsIsLoggedAndChangesNothing) {
  // A plain file stands where the parent folder would have to be, so the write fails whatever the
  // access rights are.
  testing::write_file(file("blocker"), "a file where a folder should be");
  Bookmarks tree;
  tree.path = file("blocker") / "bookmarks.json";
  tree.add("a", "https://a/", clock_);
  const Bookmarks before = tree;
  LogCapture log;
  save(tree);
  EXPECT_EQ(tree, before);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, log::Level::Error);
  EXPECT_EQ(log.lines()[0].target, kTarget);
  // Only the beginning is compared; the whole message is printed if the test fails.
  EXPECT_TRUE(log.lines()[0].message.starts_with("lưu bookmarks thất bại: không ghi được")) << log.lines()[0].message;
}

}  // namespace
}  // namespace talvo_browser::core::bookmarks
