/*
 * Checks the steps around an install: naming the folder, finding the record to replace, sorting,
 * choosing what to load and show, and putting the files in place. The rules for records run on
 * lists built in memory, while the last two tests use real folders under a temporary one. There,
 * stage first fills a staging folder inside the extensions folder, and move_into_place then turns
 * it into the final one. After a failure in either step no staging folder may remain.
 */
#include "core/extensions/install.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/json/json.h"
#include "core/extensions/records.h"
#include "test_support.h"

namespace talvo_browser::core::extensions {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr std::string_view kId = "abcdefghijklmnopabcdefghijklmnop";

// An empty id stands for an extension without a key. Records start enabled, so a test that needs a
// disabled one must say so.
Extension named(std::string name, std::string id = {}, std::string dir = {}) {
  Extension e;
  e.name = std::move(name);
  e.id = std::move(id);
  e.dir = std::move(dir);
  e.enabled = true;
  return e;
}

TEST(ExtensionFolderName, Table) {
  const std::uint64_t now = 0x77'2a3b4c5dULL;  // only the low 32 bits count
  // Runs of anything but ASCII letters and digits become one "-", and none stays at the ends, so
  // "chú__Nhanh" gives "ch-nhanh". A name with nothing left becomes "tien-ich". A valid id is used
  // as the folder name as it is, without the time, and a malformed one is ignored.
  const std::pair<Extension, std::string> cases[] = {
      {named("My Tool!"), "my-tool-2a3b4c5d"},
      {named("  --Ghi  chú__Nhanh--  "), "ghi-ch-nhanh-2a3b4c5d"},
      {named("Tiếng Việt"), "ti-ng-vi-t-2a3b4c5d"},
      {named("中文"), "tien-ich-2a3b4c5d"},
      {named(""), "tien-ich-2a3b4c5d"},
      // Cut at 40 even right after a "-".
      {named("abcdefghij abcdefghij abcdefghij abcdefgh ijk"), "abcdefghij-abcdefghij-abcdefghij-abcdefg-2a3b4c5d"},
      {named("x", std::string(kId)), std::string(kId)},
      {named("x", "not-an-id"), "x-2a3b4c5d"},
  };
  for (const auto& [record, want] : cases) EXPECT_EQ(folder_name(record, now), want) << record.name;
  // A small time is padded to eight hex digits, so the suffix keeps its width.
  EXPECT_EQ(folder_name(named("a"), 5), "a-00000005");
}

TEST(ExtensionReplace, KeyedAndKeylessRules) {
  const std::vector<Extension> list = {
      named("Chặn", std::string(kId), std::string(kId)),  // a store extension
      named("Ghi chú", "", "ghi-chu-00000001"),
      named("Khác", "", "khac-00000002"),
  };
  // The wanted value is an index into list, or nullopt when nothing is replaced. In the last row
  // the incoming id is new, yet record 1 is replaced because the folder is the same.
  struct Case {
    Extension incoming;
    std::optional<std::size_t> want;
  } cases[] = {
      {named("Tên mới", std::string(kId), std::string(kId)), 0},   // same id
      {named("Ghi chú", "", "ghi-chu-00000009"), 1},                // keyless, same name
      {named("Chặn", "", "chan-00000009"), std::nullopt},           // a keyed record is never replaced by name
      {named("X", "", "khac-00000002"), 2},                         // same folder
      {named("Y", "ponmlkjihgfedcbaponmlkjihgfedcba", "ghi-chu-00000001"), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(replaced_record(list, c.incoming), c.want) << c.incoming.name;
}

TEST(ExtensionOrder, FoldedNameThenBytesStable) {
  // The ids serve as tags that show the order of equal names. The three alphas fold to the same
  // text, then "A" (0x41) sorts before "a" (0x61), and Alpha1 stays ahead of Alpha3. "Ánh" comes
  // last because its first byte is above the ASCII letters.
  std::vector<Extension> list = {named("beta"), named("Ánh"), named("Alpha", "1"), named("alpha", "2"),
                                 named("Alpha", "3")};
  sort_by_name(list);
  std::vector<std::string> order;
  for (const Extension& e : list) order.push_back(e.name + e.id);
  EXPECT_EQ(order, (std::vector<std::string>{"Alpha1", "Alpha3", "alpha2", "beta", "Ánh"}));
}

TEST(ExtensionLoading, FoldersToLoadAndToolbar) {
  std::vector<Extension> list = {named("A", "", "a"), named("B", std::string(kId), "b"), named("C", "", "c"),
                                 named("D", "ponmlkjihgfedcbaponmlkjihgfedcba", "d")};
  list[2].enabled = false;
  list[0].popup = "popup.html";  // no id yet: no popup on the toolbar
  list[1].popup = "popup.html";
  list[1].options = "options.html";
  list[1].icon = "icon.png";
  list[1].installed_at = 42;
  // C is left out because it is disabled and D because its id is in the given set. The id "other"
  // matches no record and changes nothing.
  const auto load = folders_to_load(list, {"ponmlkjihgfedcbaponmlkjihgfedcba", "other"}, "/p");
  ASSERT_EQ(load.size(), 2u);
  EXPECT_EQ(load[0], std::make_pair(std::string("a"), fs::path("/p/Extensions/a")));
  EXPECT_EQ(load[1].first, "b");

  // Joins its arguments so that the expected JSON shows what list_json passed on. For B the last
  // one is installed_at, 42.
  auto icon = [](std::string_view profile, std::string_view dir, std::uint64_t v) {
    return std::string(profile) + "|" + std::string(dir) + "|" + std::to_string(v);
  };
  // D is listed although it was not among the folders to load; only the disabled C is missing.
  EXPECT_EQ(json::to_compact(list_json(list, "default", icon)).value(),
            R"([{"dir":"a","hasOptions":false,"hasPopup":false,"icon":null,"name":"A"},)"
            R"({"dir":"b","hasOptions":true,"hasPopup":true,"icon":"default|b|42","name":"B"},)"
            R"({"dir":"d","hasOptions":false,"hasPopup":false,"icon":null,"name":"D"}])");
}

// The staged folder replaces the old one; when the move fails the old folder is back in
// place and the staging folder is gone.
TEST(ExtensionPlacing, MovesAsideAndPutsBackOnFailure) {
  TempDir tmp;
  const fs::path profile = tmp.path() / "p";
  const fs::path source = tmp.path() / "src";
  fs::create_directories(source);
  testing::write_file(source / "manifest.json", R"({"name":"Ghi chú","manifest_version":3,"version":"2.0"})");
  // The number 7 ends up in the staging folder's name, so two installs with different numbers do
  // not share one.
  Result<Staged> staged = stage(profile, UnpackedFolder{source}, 7);
  ASSERT_TRUE(staged) << staged.error().chain_form();
  EXPECT_EQ(staged->staging, extensions_dir(profile) / ".installing-7");
  EXPECT_EQ(staged->record.version, "2.0");
  const fs::path old = extensions_dir(profile) / "ghi-chu-00000001";
  fs::create_directories(old);
  testing::write_file(old / "manifest.json", "old");

  int calls = 0;
  // Refuses only the move out of staging. The other moves really happen and are counted, so the
  // way back is tested on disk.
  auto fail_last = [&](const fs::path& from, const fs::path& to) {
    if (from == staged->staging) return std::make_error_code(std::errc::permission_denied);
    ++calls;
    return rename_folder(from, to);
  };
  // The new folder and the old one have the same path here, so the old one must be moved aside
  // before the new one can take its place.
  Result<void> placed = move_into_place(*staged, extensions_dir(profile) / "ghi-chu-00000001", old, fail_last);
  ASSERT_FALSE(placed);
  EXPECT_TRUE(placed.error().chain_form().starts_with("không ghi được tiện ích vào thư mục dữ liệu: "));
  EXPECT_EQ(calls, 2);  // aside and back
  EXPECT_EQ(testing::read_file(old / "manifest.json"), "old");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(extensions_dir(profile))) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"ghi-chu-00000001"});

  // The failed move removed the first staging folder, so a second try has to stage again. Without
  // a rename argument the move really happens.
  staged = stage(profile, UnpackedFolder{source}, 8);
  ASSERT_TRUE(staged);
  ASSERT_TRUE(move_into_place(*staged, extensions_dir(profile) / "ghi-chu-00000001", old));
  EXPECT_NE(testing::read_file(old / "manifest.json"), "old");
  left.clear();
  for (const auto& e : fs::directory_iterator(extensions_dir(profile))) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"ghi-chu-00000001"});
}

TEST(ExtensionStaging, AFailedPackageLeavesNothing) {
  TempDir tmp;
  Result<Staged> staged = stage(tmp.path() / "p", PackageBytes{"not a package"}, 9);
  ASSERT_FALSE(staged);
  // is_empty throws for a missing folder, so this also needs stage to have created the extensions
  // folder.
  EXPECT_TRUE(fs::is_empty(extensions_dir(tmp.path() / "p")));
}

}  // namespace
}  // namespace talvo_browser::core::extensions
