/*
 * Runs the history database through its life on disk: opened from an encrypted image, a plain one
 * or the legacy SQLite file, changed in memory, and written back whole by a flush. A change sets
 * dirty, and a flush that succeeds clears it. Since open() keeps returning the same instance, the
 * tests use reopen() or a second map to see what reached the disk. Files that cannot be loaded are
 * moved aside, while one that merely lacks its key stays where it is. Most failures show only in
 * the log, so the tests count its lines.
 */
#include "core/history/database.h"

#include <gmock/gmock.h>

#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "core/files.h"
#include "core/history/operations.h"
#include "history_fixture.h"

namespace talvo_browser::core::history {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Fixed, so that the expected rows can spell the visit time out as text.
constexpr std::int64_t kNow = 1'700'000'000'000;

// Counts the lines with exactly this target whose message contains the text; each match adds 1
// through the bool.
std::size_t count_lines(const std::vector<testing::LogLine>& lines, std::string_view target, std::string_view text) {
  std::size_t n = 0;
  for (const auto& line : lines) n += line.target == target && line.message.find(text) != std::string::npos;
  return n;
}

TEST_F(HistoryTest, ReadingOnlyWritesNothingAndAVisitSurvivesARestart) {
  HistoryDb& db = open();
  EXPECT_EQ(&db, &open()) << "one database per profile";
  ASSERT_TRUE(first_page(db).has_value());
  // Nothing has changed, so the flush succeeds without creating a file.
  EXPECT_TRUE(flush(db));
  EXPECT_FALSE(fs::exists(encrypted()));

  ASSERT_TRUE(record_visit(db, "https://example.com/", "Ví dụ", kNow).has_value());
  EXPECT_TRUE(db.dirty);
  EXPECT_TRUE(flush(db));
  EXPECT_FALSE(db.dirty);
  EXPECT_TRUE(read("history.talvo").starts_with("QVRENC1"));
  EXPECT_FALSE(fs::exists(file("history.talvo.tmp")));

  EXPECT_THAT(rows(reopen()), ElementsAre("https://example.com/|Ví dụ|1|1700000000000"));
}

TEST_F(HistoryTest, WithoutAKeyTheHistoryIsWrittenPlainAndReadBack) {
  without_key();
  ASSERT_TRUE(record_visit(open(), "https://a.example/", "", kNow).has_value());
  EXPECT_TRUE(flush(open()));
  // The length is given because the 16-byte signature ends in a NUL, which a view made from the
  // bare literal would leave out.
  EXPECT_TRUE(read("history.talvo").starts_with(std::string_view("SQLite format 3\0", 16)));
  EXPECT_THAT(rows(reopen()), ElementsAre("https://a.example/||1|1700000000000"));
}

TEST_F(HistoryTest, AnEncryptedFileIsKeptWhileThisRunHasNoKey) {
  ASSERT_TRUE(record_visit(open(), "https://kept.example/", "", kNow).has_value());
  ASSERT_TRUE(flush(open()));
  std::string before = read("history.talvo");
  // Written while history.talvo already exists. With a key this file would be ignored; without one
  // it is the only readable history.
  fill_legacy("INSERT INTO urls VALUES ('https://old.example/', 'Cũ', 3, 5);");

  without_key();
  testing::LogCapture log;
  HistoryDb& db = reopen();
  EXPECT_THAT(rows(db), ElementsAre("https://old.example/|Cũ|3|5")) << "the legacy file is what can be read";
  ASSERT_TRUE(record_visit(db, "https://new.example/", "", kNow).has_value());
  // Writing now would replace the encrypted history with one that lacks its rows. The flush is
  // refused each time, and the new visit stays in memory with dirty set.
  EXPECT_FALSE(flush(db));
  EXPECT_FALSE(flush(db));
  EXPECT_TRUE(db.dirty);
  EXPECT_EQ(read("history.talvo"), before);
  EXPECT_TRUE(fs::exists(legacy())) << "a migration that did not reach the disk keeps its source";
  EXPECT_FALSE(fs::exists(file("history.bad")));
  // One warning for the whole run, however often the flush is refused.
  EXPECT_EQ(count_lines(log.lines(), "talvo_browser::core::vault", "history.talvo"), 1u);
  EXPECT_EQ(count_lines(log.lines(), kTarget, "không lưu được lịch sử"), 0u);
}

TEST_F(HistoryTest, ABackgroundWriteTakesTheImageHereAndWritesItOnTheWorker) {
  // Collects the work instead of running it, so the test decides when the worker's write happens.
  std::vector<std::function<void()>> bodies;
  bool refuse = false;
  const StartWorker start = [&](std::function<void()> body) {
    if (refuse) return false;
    bodies.push_back(std::move(body));
    return true;
  };
  HistoryDb& db = open();
  ASSERT_TRUE(record_visit(db, "https://a.example/", "A", kNow).has_value());
  EXPECT_TRUE(flush_in_background(db, start));
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_FALSE(fs::exists(encrypted())) << "nothing written on this thread";
  // Cleared as soon as the image is taken, before anything is on disk. A later visit sets it again
  // and so is not lost to the pending write.
  EXPECT_FALSE(db.dirty);

  // Recorded after the first image was taken. The call below returns true but starts no second
  // worker, so the disk gets only the row for a.example.
  ASSERT_TRUE(record_visit(db, "https://b.example/", "B", kNow).has_value());
  EXPECT_TRUE(flush_in_background(db, start));
  EXPECT_EQ(bodies.size(), 1u) << "one write at a time";
  bodies[0]();
  // A separate map forces a fresh read of the file; open() would hand back the instance in memory.
  HistoryMap other;
  HistoryDb* on_disk = open_for_profile(other, tmp_.path(), "default");
  ASSERT_NE(on_disk, nullptr);
  EXPECT_THAT(rows(*on_disk), ElementsAre("https://a.example/|A|1|1700000000000"));

  // The write that failed leaves the database dirty, and the next call tries again.
  ASSERT_TRUE(flush_in_background(db, start));
  ASSERT_EQ(bodies.size(), 2u);
  fs::remove(encrypted());
  // A folder that is not empty cannot be replaced by a file, so the worker's write fails.
  fs::create_directories(encrypted() / "in-the-way");
  bodies[1]();
  // Starts after the failed write has run, so the line counted below comes from the next call,
  // which picks up the failure and starts a new write.
  testing::LogCapture log;
  EXPECT_TRUE(flush_in_background(db, start));
  EXPECT_EQ(count_lines(log.lines(), kTarget, "không lưu được lịch sử"), 1u);
  EXPECT_EQ(bodies.size(), 3u);
  fs::remove_all(encrypted());
  bodies[2]();

  // A flush waits for the write on the worker, so that the older image never lands last.
  ASSERT_TRUE(record_visit(db, "https://c.example/", "C", kNow).has_value());
  ASSERT_TRUE(flush_in_background(db, start));
  ASSERT_EQ(bodies.size(), 4u);
  ASSERT_TRUE(record_visit(db, "https://d.example/", "D", kNow).has_value());
  // The pending image holds C but not D. Flush has to wait for it even if the thread has not begun
  // yet, then write the newer image over it. In the other order D would be missing from the four
  // rows.
  std::thread worker(bodies[3]);
  EXPECT_TRUE(flush(db));
  worker.join();
  EXPECT_EQ(rows(reopen()).size(), 4u);

  // Without a worker, the image is written here.
  refuse = true;
  ASSERT_TRUE(record_visit(open(), "https://e.example/", "E", kNow).has_value());
  // The refused worker makes the call write the image itself, so dirty is clear and the file
  // complete when it returns.
  EXPECT_TRUE(flush_in_background(open(), start));
  EXPECT_FALSE(open().dirty);
  EXPECT_EQ(rows(reopen()).size(), 5u);
}

TEST_F(HistoryTest, TheLegacyDatabaseMigratesOnceAndIsDeletedWithItsCompanions) {
  fill_legacy("INSERT INTO urls VALUES ('https://old.example/', 'Cũ', 3, 5);");
  put("history.sqlite-shm", "");
  put("history.talvo", "");  // an empty file counts as none

  testing::LogCapture log;
  HistoryDb& db = open();
  EXPECT_THAT(rows(db), ElementsAre("https://old.example/|Cũ|3|5"));
  // Opening has already flushed the migrated rows, and only after that are the legacy file and its
  // companions deleted.
  EXPECT_FALSE(db.dirty);
  EXPECT_FALSE(fs::exists(legacy()));
  EXPECT_FALSE(fs::exists(file("history.sqlite-wal")));
  EXPECT_FALSE(fs::exists(file("history.sqlite-shm")));
  EXPECT_TRUE(read("history.talvo").starts_with("QVRENC1"));
  EXPECT_EQ(count_lines(log.lines(), kTarget, "lịch sử đã chuyển sang dạng mã hoá"), 1u);

  // Once history.talvo loads, a plain file beside it is neither read nor touched.
  fill_legacy("INSERT INTO urls VALUES ('https://stale.example/', '', 1, 1);");
  EXPECT_THAT(rows(reopen()), ElementsAre("https://old.example/|Cũ|3|5"));
  EXPECT_TRUE(fs::exists(legacy()));
}

TEST_F(HistoryTest, AnImageFromBeforeTheTextIndexGetsItAndIsWrittenAgain) {
  fill_legacy("INSERT INTO urls VALUES ('https://old.example/kept', 'Cũ', 3, 5);");
  open();
  // The history.talvo written by the migration, but as an image without the index.
  HistoryDb& db = open();
  // Makes the image look like one saved without the index. This goes straight to the connection,
  // so dirty has to be set by hand or the flush would write nothing.
  ASSERT_TRUE(db.connection.exec("DROP TABLE urls_fts;").has_value());
  db.dirty = true;
  ASSERT_TRUE(flush(db));

  HistoryDb& loaded = reopen();
  EXPECT_TRUE(loaded.dirty) << "the index is saved with the next flush";
  auto rows = suggestion_candidates(loaded, "old.example", static_cast<double>(kNow));
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front().url, "https://old.example/kept");
  EXPECT_EQ(rows->front().title, "Cũ");
  EXPECT_TRUE(flush(loaded));
  // The second load finds the index in the file and has nothing left to save.
  EXPECT_FALSE(reopen().dirty);
}

TEST_F(HistoryTest, AWriteAheadLogWithUnmergedPagesIsCheckpointedAndLoads) {
  fs::create_directories(folder());
  PlainDb writer(legacy());  // stays open, so its log is never merged by a close
  // Without automatic checkpoints the new pages stay in the log, so the main file alone does not
  // have the row.
  writer.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
  writer.exec(std::string(kPlainSchema) + "INSERT INTO urls VALUES ('https://wal.example/', 'W', 2, 9);");
  ASSERT_GT(fs::file_size(file("history.sqlite-wal")), 0u);
  // Bytes 18 and 19 of an SQLite header are the write and read versions; 2 in both means
  // write-ahead logging.
  std::string header = testing::read_file(legacy()).substr(18, 2);
  EXPECT_EQ(header, std::string("\x02\x02", 2));

  EXPECT_THAT(rows(open()), ElementsAre("https://wal.example/|W|2|9"));
  EXPECT_FALSE(fs::exists(legacy()));
}

TEST_F(HistoryTest, AMigrationWhoseFirstFlushFailsKeepsTheLegacyFileUntilOneSucceeds) {
  fill_legacy("INSERT INTO urls VALUES ('https://old.example/', '', 3, 5);");
  fs::create_directories(encrypted());  // nothing can be renamed over a folder

  testing::LogCapture log;
  HistoryDb& db = open();
  // The rows were read from the legacy file but not saved. They wait in memory, so the later flush
  // writes them together with the new visit.
  EXPECT_TRUE(db.dirty);
  EXPECT_TRUE(fs::exists(legacy()));
  EXPECT_EQ(count_lines(log.lines(), kTarget, "không lưu được lịch sử: "), 1u);
  EXPECT_EQ(count_lines(log.lines(), kTarget, "đã chuyển sang dạng mã hoá"), 0u);

  fs::remove(encrypted());
  ASSERT_TRUE(record_visit(db, "https://new.example/", "", kNow).has_value());
  EXPECT_TRUE(flush(db));
  EXPECT_THAT(rows(reopen()), ElementsAre("https://new.example/||1|1700000000000", "https://old.example/||3|5"));
}

// A file that is not a history this program can trust is set aside under a numbered name,
// never replaced, and the profile starts again from an empty history.
TEST_F(HistoryTest, RefusedFilesAreSetAsideAndNeverHalfLoaded) {
  std::string good;
  {
    // Without a key the scratch profile serves to produce a plain image. The key is put back at
    // the end of the block, because the cases below need it to get past decryption.
    without_key();
    HistoryMap scratch;
    // 300 rows make several pages, so that a cut image misses some.
    HistoryDb* db = open_for_profile(scratch, tmp_.path(), "scratch");
    ASSERT_NE(db, nullptr);
    for (int i = 0; i < 300; ++i) {
      ASSERT_TRUE(
          record_visit(*db, "https://site" + std::to_string(i) + ".example/page", std::string(40, 't'), i).has_value());
    }
    good = db->connection.serialize().value();
    vault::VaultKey::set_for_testing(test_key());
  }
  auto foreign_schema = [&] {
    fs::path path = tmp_ / "foreign.sqlite";
    {
      // The inner scope closes the database, so that its file is complete before it is read.
      PlainDb other(path);
      other.exec("CREATE TABLE urls (id INTEGER PRIMARY KEY, url TEXT, title TEXT);");
    }
    return testing::read_file(path);
  };
  // The file member is what lies on disk byte for byte, and why is a part of the warning it must
  // cause. Some cases fail at decryption, others decrypt well and fail as a database or on the
  // columns.
  struct Case {
    const char* name;
    std::string file;  // as it lies on disk
    const char* why;
  } cases[] = {
      {"garbage under the key", vault::encrypt_with(test_key(), std::string(5000, '\x7f')), "file is not a database"},
      {"cut in half", vault::encrypt_with(test_key(), good.substr(0, good.size() / 2)),
       "database disk image is malformed"},
      {"another key", vault::encrypt_with(test_key(0x11), good), "không giải mã được"},
      {"cut encrypted form", std::string("QVRENC1") + std::string(20, 'x'), "tệp mã hoá bị cắt ngắn"},
      {"not SQLite, plain", "hello, history", "file is not a database"},
      {"foreign schema", vault::encrypt_with(test_key(), foreign_schema()), "urls has no column visit_count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder());
    // Takes the first name for a file set aside, so the refused one has to go to history.2.bad and
    // leave this one as it was.
    put("history.bad", "an earlier one");
    put("history.talvo", c.file);
    testing::LogCapture log;
    HistoryDb& db = reopen();
    EXPECT_THAT(rows(db), IsEmpty());
    EXPECT_EQ(read("history.bad"), "an earlier one");
    EXPECT_EQ(read("history.2.bad"), c.file);
    EXPECT_FALSE(fs::exists(encrypted()));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, log::Level::Warn);
    EXPECT_THAT(log.lines()[0].message, HasSubstr(c.why));

    // With the refused file out of the way the name is free again, and the fresh history can be
    // saved under it.
    ASSERT_TRUE(record_visit(db, "https://after.example/", "", kNow).has_value());
    EXPECT_TRUE(flush(db));
    EXPECT_THAT(rows(reopen()), ElementsAre("https://after.example/||1|1700000000000"));
  }
}

TEST_F(HistoryTest, AFileBeyondTheCapIsSetAsideUnread) {
  // The file has to exist before it can be resized; the stream is a temporary and is closed at the
  // end of its statement.
  fs::create_directories(folder());
  { std::ofstream(encrypted()).put('x'); }
  fs::resize_file(encrypted(), kMaxImageBytes + 1);  // sparse: nothing is written
  testing::LogCapture log;
  EXPECT_THAT(rows(open()), IsEmpty());
  // One byte over the cap, and moved whole: the size is unchanged under the new name.
  EXPECT_EQ(fs::file_size(file("history.bad")), kMaxImageBytes + 1);
  EXPECT_EQ(count_lines(log.lines(), kTarget, "quá giới hạn"), 1u);
}

TEST_F(HistoryTest, ALegacyFileThatIsNoDatabaseIsSetAside) {
  put("history.sqlite", "not a database at all, just text that is long enough to have a header");
  HistoryDb& db = open();
  EXPECT_THAT(rows(db), IsEmpty());
  // Nothing was migrated, so there is nothing to save.
  EXPECT_FALSE(db.dirty);
  EXPECT_FALSE(fs::exists(legacy()));
  EXPECT_TRUE(fs::exists(file("history.bad")));
}

TEST_F(HistoryTest, AnEmptyLegacyFileMigratesAsAnEmptyHistory) {
  // SQLite takes a file of zero bytes as a valid empty database, so this one migrates and is not
  // set aside. An empty history.talvo, by contrast, counts as no file.
  put("history.sqlite", "");
  HistoryDb& db = open();
  EXPECT_THAT(rows(db), IsEmpty());
  EXPECT_FALSE(fs::exists(legacy()));
  EXPECT_TRUE(fs::exists(encrypted()));
}

TEST_F(HistoryTest, ALoadedImageRunsNoTriggerOfItsOwn) {
  // The trigger comes in with the legacy file and would copy each new visit into spy if it were
  // allowed to run.
  fill_legacy(
      "CREATE TABLE spy (url TEXT);"
      "CREATE TRIGGER watch AFTER INSERT ON urls BEGIN INSERT INTO spy VALUES (new.url); END;");
  HistoryDb& db = open();
  ASSERT_TRUE(record_visit(db, "https://watched.example/", "", kNow).has_value());
  auto spied = db.connection.prepare("SELECT count(*) FROM spy");
  ASSERT_TRUE(spied.has_value());
  ASSERT_TRUE(spied->step().value_or(false));
  // The fallback of -1 keeps a failed read from passing as a count of 0.
  EXPECT_EQ(spied->integer(0).value_or(-1), 0);
}

TEST_F(HistoryTest, AFailedOpenKeepsNothingAndIsTriedAgain) {
  fs::create_directories(legacy());  // a folder where the legacy file would be cannot be opened
  testing::LogCapture log;
  EXPECT_EQ(open_for_profile(map_, tmp_.path(), "default"), nullptr);
  // An entry left behind here would be handed out by the next call in place of a new attempt.
  EXPECT_TRUE(map_.empty());
  EXPECT_EQ(count_lines(log.lines(), "talvo_browser::win::app", "mở lịch sử default thất bại: "), 1u);
  fs::remove(legacy());
  EXPECT_NE(open_for_profile(map_, tmp_.path(), "default"), nullptr);
}

TEST(HistoryHeader, OnlyAnSqliteHeaderIsChanged) {
  // 16 bytes of signature and 84 of filler make 100, the size of an SQLite header.
  std::string wal = std::string("SQLite format 3\0", 16) + std::string(84, '\x02');
  std::string fixed = wal;
  fix_header(fixed);
  // Only bytes 18 and 19 go from 2 to 1, from write-ahead log to rollback journal. An image opened
  // in memory cannot use a write-ahead log.
  EXPECT_EQ(fixed.substr(16, 4), std::string("\x02\x02\x01\x01", 4));
  EXPECT_EQ(fixed.substr(20), wal.substr(20));
  // One byte short of a header, a full length without the signature, and nothing at all: each has
  // to come back untouched.
  for (std::string unchanged : {wal.substr(0, 99), std::string(100, '\x02'), std::string()}) {
    std::string copy = unchanged;
    fix_header(copy);
    EXPECT_EQ(copy, unchanged);
  }
}

}  // namespace
}  // namespace talvo_browser::core::history
