#include "core/history/snapshot_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <thread>

namespace talvo_browser::core::history::sqlite {
namespace {

std::string read(const SnapshotFile& file, std::uint64_t n, std::uint64_t offset, int* rc = nullptr) {
  std::string out(n, '?');
  const int got = file.read(out.data(), n, offset);
  if (rc != nullptr) *rc = got;
  return out;
}

// Writes and truncations after an image is taken never reach it: across a chunk's edge, in a
// chunk the image shares, in a shrink and in a growth past a hole.
TEST(SnapshotFile, AnImageKeepsTheBytesItWasTakenWith) {
  const std::uint64_t edge = kChunkBytes - 2;
  SnapshotFile file(std::string(kChunkBytes + 10, 'a'));
  ASSERT_EQ(file.write("XYZW", 4, edge), SQLITE_OK);
  const FileImage before = file.image();

  ASSERT_EQ(file.write("1234", 4, edge), SQLITE_OK);
  ASSERT_EQ(file.truncate(kChunkBytes + 1), SQLITE_OK);
  ASSERT_EQ(file.write("end", 3, 3 * kChunkBytes), SQLITE_OK);

  std::string kept(kChunkBytes + 10, 'a');
  kept.replace(edge, 4, "XYZW");
  EXPECT_EQ(before.size(), kChunkBytes + 10);
  EXPECT_EQ(before.bytes(), kept);

  EXPECT_EQ(file.size(), 3 * kChunkBytes + 3);
  EXPECT_EQ(read(file, 6, edge - 1), std::string("a123\0\0", 6)) << "what the shrink cut off reads as zeros";
  EXPECT_EQ(read(file, 4, 2 * kChunkBytes), std::string(4, '\0')) << "a hole";
  int rc = 0;
  EXPECT_EQ(read(file, 5, 3 * kChunkBytes, &rc), std::string("end\0\0", 5));
  EXPECT_EQ(rc, SQLITE_IOERR_SHORT_READ);
  EXPECT_EQ(file.image().bytes().substr(edge, 4), std::string("123\0", 4));
}

// A database on the file: its image opens as the database it was, whatever the connection did
// afterwards, while a worker reads the image.
TEST(SnapshotFile, ADatabaseImageTakenMidwayOpensAsItWas) {
  auto file = std::make_shared<SnapshotFile>();
  auto db = open_snapshot_file(file);
  ASSERT_TRUE(db) << db.error().message();
  ASSERT_TRUE(db->exec(kMemoryJournal));
  ASSERT_TRUE(db->exec("CREATE TABLE t(v TEXT);"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
                       " INSERT INTO t SELECT printf('%0200d', i) FROM n;"));
  const FileImage image = file->image();
  std::string bytes;
  std::thread reader([&] { bytes = image.bytes(); });
  ASSERT_TRUE(db->exec("UPDATE t SET v = 'x'; DELETE FROM t WHERE rowid > 10; VACUUM;"));
  reader.join();
  EXPECT_LT(file->size(), image.size());

  auto copy = open_snapshot_file(std::make_shared<SnapshotFile>(bytes));
  ASSERT_TRUE(copy);
  auto count = copy->prepare("SELECT count(*), min(v) FROM t");
  ASSERT_TRUE(count);
  ASSERT_EQ(count->step().value_or(false), true);
  EXPECT_EQ(count->integer(0).value_or(0), 5000);
  EXPECT_EQ(count->text(1).value_or(""), std::string(199, '0') + "1");
  // Nothing of it was ever on disk: no journal can be made beside it.
  auto other = open_snapshot_file(std::make_shared<SnapshotFile>());
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->exec("CREATE TABLE u(x);")) << "a write before the journal is in memory is refused";
}

}  // namespace
}  // namespace talvo_browser::core::history::sqlite
