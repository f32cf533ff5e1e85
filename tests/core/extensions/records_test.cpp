/*
 * Exercises a profile's extension list end to end: parsing and writing its JSON, loading and
 * saving it, removing a record, and handing out icon bytes. The first two tests work on strings
 * alone. The StoreTest ones put a list file and extension folders under a temporary directory
 * first, because load compares the two. What load returns is then edited in memory, and save or
 * remove writes it back, so the tests read the file again to see the effect.
 */
#include "core/extensions/records.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/paths/paths.h"
#include "test_support.h"

namespace talvo_browser::core::extensions {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::read_file;
using testing::TempDir;

void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  testing::write_file(path, bytes);
}

TEST(ExtensionsFile, ReadsObjectsAndArraysWithDefaults) {
  // Eight entries go in and three come out. The last five name a dir that is not one plain folder
  // name, and each is dropped without failing the rest of the list.
  auto list = read_extensions(R"([
    {"dir": "a", "name": "A", "popup": null, "unknown": [1], "manifestVersion": 3},
    ["id5", "b", "B", "1.0", "d"],
    ["", "c", "", "", "", 2, "p.html", "../o.html", "/i.png", true, true, 17],
    {"dir": "../up"}, {"dir": "x/y"}, {"dir": "."}, {"dir": ""}, {"dir": "a\\b"}
  ])");
  ASSERT_TRUE(list) << list.error().text();
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0], (Extension{.dir = "a", .name = "A", .manifest_version = 3}));
  // The array form goes by position, and a short one leaves the remaining fields at their
  // defaults.
  EXPECT_EQ((*list)[1], (Extension{.id = "id5", .dir = "b", .name = "B", .version = "1.0", .description = "d"}));
  // Paths that would leave the extension's folder are dropped rather than trusted.
  EXPECT_EQ((*list)[2], (Extension{.dir = "c", .manifest_version = 2, .popup = "p.html", .icon = "i.png", .enabled = true,
                                   .from_store = true, .installed_at = 17}));
  // These fail the whole read instead of losing one entry: a repeated key, a wrong type, a
  // negative time, thirteen elements where the array form has twelve places, a top level that is
  // no array, and an entry that is neither object nor array.
  for (std::string bad : {R"([{"dir": "a", "dir": "b"}])", R"([{"enabled": "yes"}])", R"([{"installedAt": -1}])",
                          R"([[1,2,3,4,5,6,7,8,9,10,11,12,13]])", R"({"dir": "a"})", R"([5])"}) {
    EXPECT_FALSE(read_extensions(bad)) << bad;
  }
}

TEST(ExtensionsFile, WritesEveryKeyInOrder) {
  std::vector<Extension> list = {{.id = "i", .dir = "d", .name = "Tên", .popup = "p.html", .installed_at = 5}};
  EXPECT_EQ(serialize_extensions(list).value(), R"([
  {
    "id": "i",
    "dir": "d",
    "name": "Tên",
    "version": "",
    "description": "",
    "manifestVersion": 0,
    "popup": "p.html",
    "options": null,
    "icon": null,
    "enabled": false,
    "fromStore": false,
    "installedAt": 5
  }
])");
  // The unset options and icon are written as null and have to come back unset, not as empty
  // strings.
  EXPECT_EQ(read_extensions(serialize_extensions(list).value()).value(), list);
}

class StoreTest : public ::testing::Test {
 protected:
  // Must stay above profile: members are initialised in declaration order, and profile is computed
  // from tmp.
  TempDir tmp;
  fs::path profile = paths::profile_dir(tmp.path(), "p1");
  void install(const std::string& dir) { put(extensions_dir(profile) / dir / "manifest.json", "{}"); }
};

TEST_F(StoreTest, LoadKeepsRecordsWithAManifest) {
  install("a");
  install("b");
  // Folder "c" exists but has no manifest.json, so its record is dropped on load.
  put(extensions_dir(profile) / "c" / "other.txt", "");
  put(extensions_file(profile), R"([{"dir": "a"}, {"dir": "c"}, {"dir": ""}, {"dir": "b", "enabled": true}])");
  Store store = load(profile);
  EXPECT_EQ(store.list, (std::vector<Extension>{{.dir = "a"}, {.dir = "b", .enabled = true}}));
  // A profile that is not on disk gives an empty list, not an error.
  EXPECT_EQ(load(tmp / "nowhere").list, std::vector<Extension>{});
  save(store);
  EXPECT_EQ(read_extensions(read_file(extensions_file(profile))).value(), store.list);
}

TEST_F(StoreTest, BadFileIsSetAsideAndTheListStartsEmpty) {
  LogCapture log;
  install("a");
  put(extensions_file(profile), R"([{"dir": "a", "dir": "a"}])");
  EXPECT_TRUE(load(profile).list.empty());
  EXPECT_FALSE(fs::exists(extensions_file(profile)));
  EXPECT_EQ(read_file(profile / "extensions.bad"), R"([{"dir": "a", "dir": "a"}])");
}

TEST_F(StoreTest, SaveFailureIsLogged) {
  LogCapture log;
  // With a file in the folder's place nothing can be created below it, so the save has to fail.
  put(profile, "a file where the profile folder should be");
  save(Store{profile, {{.dir = "a"}}});
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, log::Level::Error);
  EXPECT_EQ(log.lines()[0].target, "talvo_browser::core::extensions");
  EXPECT_TRUE(log.lines()[0].message.starts_with("lưu danh sách tiện ích thất bại: ")) << log.lines()[0].message;
}

TEST_F(StoreTest, RemoveTakesTheFirstMatchAndItsFolderOnly) {
  install("a");
  install("b");
  put(tmp / "outside" / "keep.txt", "keep");
  // Records 1 and 3 share dir "a". The match is by dir, so record 1 goes and 3 stays, even though
  // the folder they share is deleted.
  Store store{profile, {{.id = "1", .dir = "a"}, {.id = "2", .dir = "b"}, {.id = "3", .dir = "a"}}};
  EXPECT_EQ(remove(store, "a")->id, "1");
  EXPECT_FALSE(fs::exists(extensions_dir(profile) / "a"));
  EXPECT_TRUE(fs::exists(extensions_dir(profile) / "b"));
  // No save is called here: remove has already written the shortened list.
  EXPECT_EQ(read_extensions(read_file(extensions_file(profile))).value(),
            (std::vector<Extension>{{.id = "2", .dir = "b"}, {.id = "3", .dir = "a"}}));
  EXPECT_EQ(remove(store, "zz"), std::nullopt);
  EXPECT_EQ(store.list.size(), 2u);
  // A record made in memory with a dir that climbs out deletes nothing outside.
  store.list.push_back({.dir = "../../outside"});
  EXPECT_TRUE(remove(store, "../../outside"));
  EXPECT_TRUE(fs::exists(tmp / "outside" / "keep.txt"));
}

TEST_F(StoreTest, IconBytes) {
  std::string png = "\x89PNG\r\n\x1a\n" + std::string(100, 'x');
  install("a");
  put(extensions_dir(profile) / "a" / "icon.png", png);
  // Four signature bytes plus kMaxIconBytes - 4 of filler is exactly the limit, which is still
  // served. The next file is one byte longer and is refused.
  put(extensions_dir(profile) / "a" / "max.png", "\x89PNG" + std::string(kMaxIconBytes - 4, 'x'));
  put(extensions_dir(profile) / "a" / "over.png", "\x89PNG" + std::string(kMaxIconBytes - 3, 'x'));
  put(extensions_dir(profile) / "a" / "text.png", "<svg onload='x'></svg>");
  // A valid image, so that only its place outside the extension's folder can be the reason for
  // refusing it.
  put(tmp / "secret.png", png);
  struct Case {
    std::string icon;
    bool served;
  };
  for (const Case& c : std::vector<Case>{{"icon.png", true}, {"max.png", true}, {"over.png", false}, {"text.png", false},
                                          {"missing.png", false}, {"../../../../secret.png", false}}) {
    // The list is rewritten for each case, and icon_bytes has to follow the file as it now stands.
    put(extensions_file(profile), R"([{"dir": "a", "icon": ")" + c.icon + R"("}])");
    EXPECT_EQ(icon_bytes(tmp.path(), "p1", "a").has_value(), c.served) << c.icon;
  }
  EXPECT_EQ(icon_bytes(tmp.path(), "p1", "a"), std::nullopt);
  put(extensions_file(profile), R"([{"dir": "a", "icon": "icon.png"}])");
  EXPECT_EQ(icon_bytes(tmp.path(), "p1", "a"), png);
  EXPECT_EQ(icon_bytes(tmp.path(), "p1", "b"), std::nullopt);
  EXPECT_EQ(icon_bytes(tmp.path(), "other", "a"), std::nullopt);
}

}  // namespace
}  // namespace talvo_browser::core::extensions
