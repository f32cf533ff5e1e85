/*
 * Checks how the download list is written as JSON, read back and loaded from its file. Saving
 * leaves out private records. Loading is more than the reverse of saving: it drops unusable
 * records, turns unfinished downloads into failed ones, resets what belongs to a running session
 * and keeps at most 400 entries. DownloadList::read reports bad text as a failure, while
 * DownloadList::load turns it into an empty list. The last tests go through load_download_list,
 * which also moves the shared id counter past the ids in the file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/downloads/list.h"
#include "core/json/writer.h"
#include "core/paths/paths.h"
#include "core/vault/vault.h"
#include "test_support.h"

namespace talvo_browser::core::downloads {
namespace {

using testing::TempDir;

// One finished, one private and one running download. The newest record comes first in the list,
// so records()[0] is id 3.
DownloadList sample_list() {
  DownloadList list;
  list.add(1, "https://x.example/a.zip", "/d/a.zip", 100, 1000);
  list.set_progress(1, 100, 100, 2000);
  list.set_state(1, kDone, 0, {}, 3000);
  // The last argument makes this record private, so it must not show up in any saved text.
  list.add(2, "https://x.example/secret", "/d/s", 0, 4000, 5, true);
  list.add(3, "https://x.example/b?q=\"1\"", "/d/tệp b.bin", 0, 5000);
  // 1500 bytes in the 1000 ms since the start at 5000 give the speed of 1500.0 expected below.
  list.set_progress(3, 1500, 0, 6000);
  list.records()[0].missing = true;
  return list;
}

TEST(DownloadFile, SavedRecordsAreCompactThirteenKeysInOrderWithoutPrivateOnes) {
  // The file name is the last part of the path. The finished record has speed 0.0 again and its
  // end time from set_state.
  EXPECT_EQ(sample_list().saved_records(),
            R"([{"id":3,"url":"https://x.example/b?q=\"1\"","path":"/d/tệp b.bin","file":"tệp b.bin",)"
            R"("received":1500,"total":0,"state":"progress","error":"","started":5000,"ended":0,"speed":1500.0,)"
            R"("missing":true,"recent":true},)"
            R"({"id":1,"url":"https://x.example/a.zip","path":"/d/a.zip","file":"a.zip","received":100,)"
            R"("total":100,"state":"done","error":"","started":1000,"ended":3000,"speed":0.0,"missing":false,)"
            R"("recent":true}])");
  EXPECT_EQ(DownloadList().saved_records(), "[]");

  // A path that is not UTF-8 must not cost the whole list.
  DownloadList odd;
  // The byte FF can't occur in UTF-8; it is written as the replacement character, bytes EF BF BD,
  // in both path and file.
  odd.add(4, "https://x.example/o", "/d/\xFF.bin", 0, 1);
  // JSON has no form for NaN, so the speed is written as null.
  odd.records()[0].speed = std::nan("");
  EXPECT_EQ(odd.saved_records(),
            "[{\"id\":4,\"url\":\"https://x.example/o\",\"path\":\"/d/\xEF\xBF\xBD.bin\",\"file\":\"\xEF\xBF\xBD.bin\","
            "\"received\":0,\"total\":0,\"state\":\"progress\",\"error\":\"\",\"started\":1,\"ended\":0,"
            "\"speed\":null,\"missing\":false,\"recent\":true}]");
}

// The page gets the keys sorted by name, the file in the fixed order tested above; the values are
// the same.
TEST(DownloadFile, PageFormHasTheSameKeysInKeyOrder) {
  DownloadList list = sample_list();
  EXPECT_EQ(json::to_compact(download_json(list.records()[0])).value(),
            R"({"ended":0,"error":"","file":"tệp b.bin","id":3,"missing":true,"path":"/d/tệp b.bin",)"
            R"("received":1500,"recent":true,"speed":1500.0,"started":5000,"state":"progress","total":0,)"
            R"("url":"https://x.example/b?q=\"1\""})");
}

// In the first case ended is filled from started only where it is 0: records 1 and 3 get 10 and
// 30, record 2 keeps its 5, and the finished record 4 keeps 0. In the second case the ten values
// stand in the order of the first ten saved keys. An empty file name is made from the path, or
// from the address when there is no path. Speed, missing and recent are not taken from the file.
TEST(DownloadFile, LoadTable) {
  const struct {
    const char* name;
    std::string text;
    std::string saved;  // saved_records of the loaded list
  } cases[] = {
      {"unfinished states fail, ended from started",
       R"([{"id":1,"url":"u","state":"progress","started":10},{"id":2,"url":"u","state":"paused","started":20,"ended":5},)"
       R"({"id":3,"url":"u","state":"queued","started":30},{"id":4,"url":"u","state":"done","started":40}])",
       R"([{"id":1,"url":"u","path":"","file":"u","received":0,"total":0,"state":"failed","error":"Talvo đã đóng khi đang tải","started":10,"ended":10,"speed":0.0,"missing":false,"recent":false},)"
       R"({"id":2,"url":"u","path":"","file":"u","received":0,"total":0,"state":"failed","error":"Talvo đã đóng khi đang tải","started":20,"ended":5,"speed":0.0,"missing":false,"recent":false},)"
       R"({"id":3,"url":"u","path":"","file":"u","received":0,"total":0,"state":"failed","error":"Talvo đã đóng khi đang tải","started":30,"ended":30,"speed":0.0,"missing":false,"recent":false},)"
       R"({"id":4,"url":"u","path":"","file":"u","received":0,"total":0,"state":"done","error":"","started":40,"ended":0,"speed":0.0,"missing":false,"recent":false}])"},
      {"arrays of ten values, extra keys skipped, file made when empty",
       R"([[7,"https://h.example/f.pdf","/d/x.pdf","",5,9,"cancelled","",1,2],)"
       R"({"id":8,"url":"v","file":"shown","state":"failed","error":"e","speed":5,"missing":true,"recent":true,"x":[1]}])",
       R"([{"id":7,"url":"https://h.example/f.pdf","path":"/d/x.pdf","file":"x.pdf","received":5,"total":9,"state":"cancelled","error":"","started":1,"ended":2,"speed":0.0,"missing":false,"recent":false},)"
       R"({"id":8,"url":"v","path":"","file":"shown","received":0,"total":0,"state":"failed","error":"e","started":0,"ended":0,"speed":0.0,"missing":false,"recent":false}])"},
      {"id 0 and empty addresses dropped",
       R"([{"id":0,"url":"u","state":"done"},{"id":5,"url":"","state":"done"},{"id":6,"url":"w","state":"done"}])",
       R"([{"id":6,"url":"w","path":"","file":"w","received":0,"total":0,"state":"done","error":"","started":0,"ended":0,"speed":0.0,"missing":false,"recent":false}])"},
      {"white space around", " [ ] \n", "[]"},
  };
  // The loaded list is compared through its saved text, so one string covers all thirteen fields
  // of each record.
  for (const auto& c : cases) EXPECT_EQ(DownloadList::load(c.text).saved_records(), c.saved) << c.name;
}

// One fault rejects the whole text, even when the other records are good.
TEST(DownloadFile, UnreadableTextGivesTheEmptyList) {
  const char* unreadable[] = {
      R"([{"id":1,"id":2,"url":"u"}])",           // a repeated key
      R"([{"id":-1,"url":"u"}])",                 // negative id
      R"([{"id":1.5,"url":"u"}])",                // fractional id
      R"([{"id":1,"url":5}])",                    // a number for a text
      R"([{"id":1,"url":null}])",                 // null for a text
      R"([[1,"u","","",0,0,"done","",0,0,0]])",   // eleven values
      R"({"id":1})",                              // not an array
      R"([{"id":1,"url":"u"}] [])",               // not one array
      R"([{"id":1,"url":"u"},])",                 // trailing comma
      "[\"text\"]",
      "",
  };
  for (const char* text : unreadable) {
    // Both entry points get the same text: read must report the failure, and load must hide it
    // behind an empty list.
    EXPECT_FALSE(DownloadList::read(text).has_value()) << text;
    EXPECT_TRUE(DownloadList::load(text).records().empty()) << text;
  }
  EXPECT_TRUE(DownloadList::read(R"([[1,"u"]])").has_value());  // a short array keeps the defaults
}

TEST(DownloadFile, LoadKeepsTheFirst400AfterDropping) {
  std::string text = R"([{"id":0,"url":"dropped"})";
  // With the id 0 record in front, the text holds 451 records. That one is dropped before counting
  // and uses up no place, so ids 1 to 400 stay.
  for (int id = 1; id <= 450; ++id) text += ",{\"id\":" + std::to_string(id) + ",\"url\":\"u\",\"state\":\"done\"}";
  text += "]";
  DownloadList list = DownloadList::load(text);
  ASSERT_EQ(list.records().size(), 400u);
  EXPECT_EQ(list.records().front().id, 1u);
  EXPECT_EQ(list.records().back().id, 400u);
  // Only the kept records count; ids 401 to 450 are gone.
  EXPECT_EQ(list.largest_id(), 400u);

  // A fault after the 400th record still makes the file unreadable.
  text.back() = ',';
  // The closing bracket has just become a comma, so this bad record continues the same array as
  // its 452nd element.
  text += R"({"id":"x"}])";
  EXPECT_FALSE(DownloadList::read(text).has_value());
}

TEST(DownloadFile, SavedRecordsReadBackTheSame) {
  DownloadList list = sample_list();
  // Record 3 has to be finished first; still in progress, it would come back with the error for a
  // closed program instead of its own.
  list.set_state(3, kFailed, 13, {}, 7000);
  DownloadList again = DownloadList::load(list.saved_records());
  ASSERT_EQ(again.records().size(), 2u);  // the private record stays out
  EXPECT_EQ(again.records()[0].error, "Lỗi mạng");
  // Compared with a second reload and not with the first saved text, because loading clears
  // missing and recent, which record 3 had set.
  EXPECT_EQ(again.saved_records(), DownloadList::load(again.saved_records()).saved_records());
}

// Without a vault key the tests can write the list file as plain text and have it read as such.
class DownloadsFileTest : public ::testing::Test {
 protected:
  void SetUp() override { vault::VaultKey::set_for_testing(std::nullopt); }
  void TearDown() override { vault::VaultKey::unload_for_testing(); }
  TempDir dir_;
};

TEST_F(DownloadsFileTest, LoadingRaisesTheIdCounterPastTheFile) {
  testing::write_file(paths::downloads_file(dir_.path()), R"([{"id":57,"url":"u","state":"done"},{"id":3,"url":"u"}])");
  std::atomic<std::uint64_t> ids{1};
  DownloadList list = load_download_list(dir_.path(), ids);
  EXPECT_EQ(list.records().size(), 2u);
  // The largest id in the file is 57, so the next free one is 58.
  EXPECT_EQ(ids.load(), 58u);

  std::atomic<std::uint64_t> ahead{90};
  load_download_list(dir_.path(), ahead);
  // A counter already past the file is left alone; lowering it could give an id out twice.
  EXPECT_EQ(ahead.load(), 90u);
}

TEST_F(DownloadsFileTest, AnUnreadableFileIsCopiedAsideAndLeftInPlace) {
  // The repeated id key makes the text unreadable.
  const std::string bad = R"([{"id":1,"id":1}])";
  testing::write_file(paths::downloads_file(dir_.path()), bad);
  std::atomic<std::uint64_t> ids{5};
  testing::LogCapture log;
  EXPECT_TRUE(load_download_list(dir_.path(), ids).records().empty());
  // The second load meets the same bad file again and makes a second copy under the next free
  // name.
  load_download_list(dir_.path(), ids);
  // An unreadable file yields no ids, so the counter doesn't move.
  EXPECT_EQ(ids.load(), 5u);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(testing::read_file(paths::downloads_file(dir_.path())), bad);
  EXPECT_EQ(testing::read_file(dir_ / "downloads.bad"), bad);
  EXPECT_EQ(testing::read_file(dir_ / "downloads.2.bad"), bad);  // an earlier copy is never replaced
}

}  // namespace
}  // namespace talvo_browser::core::downloads
