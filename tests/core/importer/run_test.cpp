/*
 * Checks the import as a whole: time conversion, reading history from both database layouts,
 * running the bookmark and history halves, and the job that a thread carries out. The fixture
 * builds a fake home with a Chrome profile under .config, and roots() points the profile scan at
 * it. Copies go to a separate TMPDIR, so leftovers() sees nothing but them. Failures of a half are
 * gathered as texts in the result, while the other half still delivers.
 */
#include "core/importer/run.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "importer_fixture.h"
#include "scoped_env.h"
#include "test_support.h"

namespace talvo_browser::core::importer {
namespace {

using talvo_browser::testing::ScopedEnv;
using talvo_browser::testing::TempDir;
using testing::ChromiumVisit;
using testing::folder;
using testing::link;

// Microseconds become milliseconds first, and only then is the gap between 1601 and 1970,
// 11'644'473'600'000 ms, taken off for Chromium. So 13'300'000'000'000'000 gives
// 13'300'000'000'000 and then 1'655'526'400'000. Taking the gap off first would overflow at
// INT64_MIN. Division cuts toward zero, so -1999 gives -1, not -2.
TEST(ImportTimes, DivideFirstAndNeverOverflow) {
  struct Case {
    std::int64_t micros;
    std::int64_t chromium;
    std::int64_t firefox;
  } cases[] = {
      {13'300'000'000'000'000, 1'655'526'400'000, 13'300'000'000'000},
      {1'655'526'400'123'456, 1'655'526'400'123 - 11'644'473'600'000, 1'655'526'400'123},
      {0, -11'644'473'600'000, 0},
      {-1999, -1 - 11'644'473'600'000, -1},
      {INT64_MAX, INT64_MAX / 1000 - 11'644'473'600'000, INT64_MAX / 1000},
      {INT64_MIN, INT64_MIN / 1000 - 11'644'473'600'000, INT64_MIN / 1000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chromium_time_ms(c.micros), c.chromium) << c.micros;
    EXPECT_EQ(firefox_time_ms(c.micros), c.firefox) << c.micros;
  }
}

class ImportRun : public ::testing::Test {
 protected:
  std::size_t leftovers() const { return testing::entries(tmp_.path()); }
  fs::path chrome_profile() const { return home_ / ".config/google-chrome/Default"; }
  ScanRoots roots() const { return {home_ / ".config", home_.path()}; }
  // Runs the job on the calling thread and returns what it posted. The callback fills a local
  // vector, so it must have run before import_thread returns. A job must post exactly once, even
  // when refused. The count is an EXPECT because ASSERT cannot be used in a function that returns
  // a value, hence the fallback for an empty vector.
  ImportFinished thread(const ImportJob& job) {
    std::vector<ImportFinished> posted;
    import_thread(job, [&](ImportFinished f) { posted.push_back(std::move(f)); }, clock_);
    EXPECT_EQ(posted.size(), 1u);
    return posted.empty() ? ImportFinished{} : std::move(posted[0]);
  }
  TempDir home_;
  TempDir tmp_;
  ScopedEnv tmpdir_{"TMPDIR", tmp_.path().string()};
  ManualClock clock_{1'700'000'000'000};
};

TEST_F(ImportRun, ChromiumHistoryNewestVisibleRows) {
  std::vector<ChromiumVisit> rows;
  // Times rise by 1000 microseconds, so row i is i milliseconds after the first. With the untitled
  // row there are 20'002 visible rows for 20'000 places: the untitled one leads, then 20000 down
  // to 2 fill the other 19'999, and rows 1 and 0 fall off.
  for (int i = 0; i < 20'001; ++i) {
    rows.push_back({"https://site.example/" + std::to_string(i), "t" + std::to_string(i), i,
                    13'300'000'000'000'000 + std::int64_t{i} * 1000});
  }
  // As new as the untitled row below, so it would show up among the first two if hidden rows were
  // let through.
  rows.push_back({"https://hidden.example/", "h", 1, 13'400'000'000'000'000, 1});
  rows.push_back({"https://untitled.example/", "NULL", 3, 13'400'000'000'000'000});
  testing::write_chromium_history(chrome_profile() / "History", rows);

  auto visits = read_history(chrome_profile() / "History", false);
  ASSERT_TRUE(visits.has_value()) << visits.error().chain_form();
  ASSERT_EQ(visits->size(), 20'000u);
  EXPECT_EQ((*visits)[0].url, "https://untitled.example/");
  EXPECT_EQ((*visits)[0].title, "");
  EXPECT_EQ((*visits)[0].visit_count, 3);
  EXPECT_EQ((*visits)[1].url, "https://site.example/20000");
  EXPECT_EQ((*visits)[1].last_visit, 1'655'526'400'000 + 20'000);
  EXPECT_EQ(visits->back().url, "https://site.example/2") << "the two oldest go";
  EXPECT_EQ(leftovers(), 0u);
}

TEST_F(ImportRun, FirefoxHistoryOnlyVisitedWebPages) {
  // The file:, about: and hidden rows are newer than both expected ones, so any that slipped
  // through would take the first place. The 'never' row has no visits and no date. A comes before
  // B by 123 ms.
  testing::write_places(home_ / "ff/places.sqlite",
                        "INSERT INTO moz_places (url, title, visit_count, hidden, last_visit_date) VALUES"
                        " ('https://a.example/', 'A', 2, 0, 1655526400123456),"
                        " ('http://b.example/', NULL, 1, 0, 1655526400000000),"
                        " ('file:///etc/passwd', 'f', 1, 0, 1655526500000000),"
                        " ('about:config', 'c', 1, 0, 1655526500000000),"
                        " ('https://never.example/', 'n', 0, 0, NULL),"
                        " ('https://hidden.example/', 'h', 1, 1, 1655526500000000);");
  auto visits = read_history(home_ / "ff/places.sqlite", true);
  ASSERT_TRUE(visits.has_value()) << visits.error().chain_form();
  ASSERT_EQ(visits->size(), 2u);
  EXPECT_EQ((*visits)[0].url, "https://a.example/");
  EXPECT_EQ((*visits)[0].last_visit, 1'655'526'400'123);
  EXPECT_EQ((*visits)[1].title, "");
}

TEST_F(ImportRun, RowsStillInTheWriteAheadLogOfALiveSourceAreRead) {
  fs::path db_path = chrome_profile() / "History";
  testing::write_chromium_history(db_path, {{"https://first.example/", "1", 1, 13'300'000'000'000'000}});
  sqlite3* live = nullptr;
  ASSERT_EQ(sqlite3_open(db_path.c_str(), &live), SQLITE_OK);
  // With automatic checkpoints off, the new row stays in the -wal file and is not moved into the
  // main database. A reader that copied only the main file would find one row instead of two.
  ASSERT_EQ(sqlite3_exec(live, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                               "INSERT INTO urls (url, title, last_visit_time) VALUES ('https://wal.example/', 'w', "
                               "13400000000000000);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_TRUE(fs::exists(db_path.string() + "-wal"));
  auto visits = read_history(db_path, false);
  // Closed only after the read: when the last connection to a database closes, SQLite normally
  // moves the log into the main file and deletes it, and the test would no longer prove anything.
  sqlite3_close(live);
  ASSERT_TRUE(visits.has_value()) << visits.error().chain_form();
  ASSERT_EQ(visits->size(), 2u);
  EXPECT_EQ((*visits)[0].url, "https://wal.example/");
}

TEST_F(ImportRun, EachHalfFailsAloneBookmarksFirst) {
  // Bookmarks but no History: the history half fails at the copy.
  testing::write_chromium_bookmarks(chrome_profile() / "Bookmarks", folder("bar", {link("A", "https://a.example/")}));
  auto result = run(false, chrome_profile(), true, true, clock_);
  ASSERT_TRUE(result.bookmarks.has_value());
  EXPECT_EQ(result.bookmarks->size(), 1u);
  EXPECT_FALSE(result.history.has_value());
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0], "Lịch sử: No such file or directory (os error 2)");

  // With both halves failing, the texts come in a fixed order, bookmarks before history, each led
  // by the name of its half.
  auto neither = run(false, home_ / "nowhere", true, true, clock_);
  EXPECT_FALSE(neither.bookmarks || neither.history);
  EXPECT_EQ(neither.errors, (std::vector<std::string>{"Dấu trang: không tìm thấy tệp dấu trang",
                                                      "Lịch sử: No such file or directory (os error 2)"}));
  EXPECT_EQ(leftovers(), 0u);
}

TEST_F(ImportRun, TheThreadReadsOnlyAProfileTheScanStillOffers) {
  testing::write_chromium_bookmarks(chrome_profile() / "Bookmarks", folder("bar", {link("A", "https://a.example/")}));
  testing::write_chromium_history(chrome_profile() / "History", {{"https://a.example/", "A", 1, 13'300'000'000'000'000}});
  std::string path = chrome_profile().string();

  // The baseline for the refusals below: the same path with the matching id is read, and the reply
  // number and target profile come back unchanged.
  auto done = thread(make_job("chrome", path, true, true, "work", 42, roots()));
  EXPECT_EQ(done.reply, std::optional<std::uint64_t>(42));
  EXPECT_EQ(done.target_profile, "work");
  EXPECT_EQ(done.folder_title, "Từ Google Chrome");
  EXPECT_TRUE(done.result.errors.empty());
  ASSERT_TRUE(done.result.bookmarks && done.result.history);
  EXPECT_EQ(done.result.history->size(), 1u);

  // Each job differs from the accepted one in what the scan is asked to confirm. The profile does
  // exist on disk for most of them, so the refusal must come from the scan's answer and not from a
  // failed read. The path has to match as written: one slash more at the end is enough to refuse
  // it.
  struct Case {
    const char* what;
    ImportJob job;
  } refused[] = {
      {"another browser's id", make_job("edge", path, true, true, "p", std::nullopt, roots())},
      {"an id outside the table", make_job("safari", path, true, true, "p", std::nullopt, roots())},
      {"a path the scan never offers", make_job("chrome", (home_ / "x").string(), true, false, "p", 1, roots())},
      {"a path written another way", make_job("chrome", path + "/", true, true, "p", 1, roots())},
      {"no home", make_job("chrome", path, true, true, "p", 1, std::nullopt)},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    auto gone = thread(c.job);
    EXPECT_FALSE(gone.result.bookmarks || gone.result.history);
    EXPECT_EQ(gone.result.errors,
              std::vector<std::string>{"Không còn tìm thấy hồ sơ này trên máy: " + c.job.path});
  }
  // Neither half is asked for, so only the title matters here: an id outside the table gets the
  // general name for another browser.
  EXPECT_EQ(thread(make_job("safari", path, false, false, "p", 1, roots())).folder_title, "Từ Trình duyệt khác");

  // The same path would be refused if either half were wanted, as the table above shows for a path
  // that is not offered.
  auto nothing = thread(make_job("chrome", "/nowhere", false, false, "p", 1, roots()));
  EXPECT_TRUE(nothing.result.errors.empty()) << "nothing asked: nothing read, nothing refused";
  EXPECT_FALSE(nothing.result.bookmarks || nothing.result.history);
  EXPECT_EQ(leftovers(), 0u);
}

}  // namespace
}  // namespace talvo_browser::core::importer
