/*
 * Runs the history operations against a real SQLite database in a temporary profile folder. The
 * fixture's helpers turn an operation's error into a test failure, so a test reads as steps
 * followed by the rows expected. Rows come in through visit or merge_imported, or through
 * insert_raw where those would refuse or change the values. Several tests set dirty to false just
 * before a step, because earlier steps may already have set it. Where the text index is involved,
 * plain LIKE scans serve as the reference.
 */
#include "core/history/operations.h"

#include <gmock/gmock.h>

#include <limits>

#include "history_fixture.h"

namespace talvo_browser::core::history {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Times are in milliseconds: 24 * 60 * 60 * 1000 is 86,400,000. A fixed present keeps cut-offs and
// scores independent of the clock.
constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kNow = 1'700'000'000'000;

std::vector<std::string> urls_of(const std::vector<HistoryItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.url);
  return out;
}

class OperationsTest : public HistoryTest {
 protected:
  // Calls open() each time instead of keeping a reference. Tests set dirty through one call and
  // read it through another, so the map has to hand back the same open database.
  HistoryDb& db() { return open(); }
  void visit(const std::string& url, std::int64_t at, const std::string& title = "") {
    ASSERT_TRUE(record_visit(db(), url, title, at).has_value()) << url;
  }
  // Writes straight into urls, in the order url, title, visit count, last visit, so a test can
  // store a negative time, a text as count or an address without a host. Several rows in
  // parentheses may be given, separated by commas.
  void insert_raw(const std::string& values) {
    // The text index is built again, as for a loaded image that had rows but no index.
    ASSERT_TRUE(db().connection
                    .exec(("INSERT INTO urls VALUES " + values + "; INSERT INTO urls_fts(urls_fts) VALUES ('rebuild');").c_str())
                    .has_value());
  }
  // An error gives a failed expectation besides the empty list, so a test that expects no results
  // can't pass because of a broken query.
  std::vector<std::string> search(std::string_view text, std::uint64_t offset = 0) {
    auto items = query(db(), text, offset);
    EXPECT_TRUE(items.has_value()) << (items ? "" : items.error().message());
    return items ? urls_of(*items) : std::vector<std::string>{};
  }
  // The address bar's candidates for the text, newest first.
  std::vector<std::string> candidates(std::string_view text) {
    std::vector<std::string> urls;
    auto rows = suggestion_candidates(db(), text, static_cast<double>(kNow));
    EXPECT_TRUE(rows.has_value()) << text;
    for (const auto& row : rows.value_or(std::vector<Candidate>{})) urls.push_back(row.url);
    return urls;
  }
};

TEST(HistoryRecordable, WebAddressesOnlyAndNeverTheProgramsOwnPages) {
  const std::string origin = "https://talvo.localhost";
  // Pads the 20-byte base to exactly n bytes; n must be at least 20, or the unsigned subtraction
  // wraps round. The longest address recorded is 4095 bytes.
  auto of_length = [](std::size_t n) {
    std::string url = "https://example.com/";
    return url + std::string(n - url.size(), 'a');
  };
  // The origin is the program's own when the address ends there or goes on with a slash, ? or #. A
  // dot makes it the start of a longer host name and a colon gives another port, so both are
  // recordable. A scheme in capitals is refused.
  struct Case {
    std::string url;
    bool recordable;
  } cases[] = {
      {"http://a", true},
      {"https://example.com/", true},
      {"HTTPS://example.com/", false},
      {"http:/", false},
      {"ftp://example.com/", false},
      {"file:///etc/passwd", false},
      {"about:blank", false},
      {"data:text/html,hi", false},
      {origin, false},
      {origin + "/", false},
      {origin + "?x", false},
      {origin + "#top", false},
      {origin + "/history", false},
      {origin + ".example.com/", true},
      {origin + ":8080/", true},
      {of_length(4095), true},
      {of_length(4096), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_recordable(c.url), c.recordable) << c.url.substr(0, 60);
}

// The second visit has no title, so the row keeps the first one while its count becomes 2 and its
// time 20. A fragment makes a row of its own, and the ftp visit succeeds without leaving one.
TEST_F(OperationsTest, AVisitCountsAndKeepsTheLastTitleThatWasNotEmpty) {
  visit("https://a.example/", 10, "Đầu tiên");
  visit("https://a.example/", 20);
  visit("https://a.example/#frag", 30);
  visit("ftp://a.example/", 40);
  EXPECT_THAT(rows(db()), ElementsAre("https://a.example/|Đầu tiên|2|20", "https://a.example/#frag||1|30"));

  db().dirty = false;
  visit("about:blank", 50);
  EXPECT_FALSE(db().dirty) << "a skipped address changes nothing";
}

TEST_F(OperationsTest, ATitleChangesOnlyAnExistingRow) {
  visit("https://a.example/", 10, "Cũ");
  struct Case {
    const char* url;
    const char* title;
    bool dirty;
  } cases[] = {
      {"https://a.example/", "", false},
      {"https://missing.example/", "Mới", false},
      {"https://a.example/", "Mới", true},
  };
  // The case that changes the title comes last, so the two before it must leave both the row and
  // the flag alone.
  for (const auto& c : cases) {
    db().dirty = false;
    ASSERT_TRUE(set_title(db(), c.url, c.title).has_value());
    EXPECT_EQ(db().dirty, c.dirty) << c.url << " " << c.title;
  }
  EXPECT_THAT(rows(db()), ElementsAre("https://a.example/|Mới|1|10"));
}

// Two special characters have a near miss beside them: were % a wildcard, 50% would also find
// sale-500, and were _ one, a_b would also find axb. Blanks round the text are dropped, so a blank
// text lists all six rows.
TEST_F(OperationsTest, SearchMatchesTheTextLiterallyNewestFirst) {
  visit("https://shop.example/sale-50%", 1);
  visit("https://shop.example/sale-500", 2);
  visit("https://x.example/a_b", 3);
  visit("https://x.example/axb", 4);
  visit("https://x.example/back\\slash", 5);
  visit("https://y.example/", 6, "Tin Tức");
  struct Case {
    const char* text;
    std::vector<std::string> found;
  } cases[] = {
      {"50%", {"https://shop.example/sale-50%"}},
      {"a_b", {"https://x.example/a_b"}},
      {"k\\s", {"https://x.example/back\\slash"}},
      {"TIN t", {"https://y.example/"}},
      {"TỨC", {}},  // only ASCII letters compare without case
      {"  Tức ", {"https://y.example/"}},
      {" \t ",
       {"https://y.example/", "https://x.example/back\\slash", "https://x.example/axb", "https://x.example/a_b",
        "https://shop.example/sale-500", "https://shop.example/sale-50%"}},
  };
  for (const auto& c : cases) EXPECT_EQ(search(c.text), c.found) << c.text;
}

TEST_F(OperationsTest, PagesHoldAHundredRowsAndAnyOffsetIsServed) {
  ASSERT_TRUE(db().connection.exec("BEGIN").has_value());
  for (int i = 0; i < 250; ++i) visit("https://p" + std::to_string(i) + ".example/", i);
  ASSERT_TRUE(db().connection.exec("COMMIT").has_value());
  db().dirty = false;

  auto first = search("");
  ASSERT_EQ(first.size(), 100u);
  EXPECT_EQ(first.front(), "https://p249.example/");
  EXPECT_EQ(search("", 200).size(), 50u);
  EXPECT_EQ(search("", 200).back(), "https://p0.example/");
  // This offset does not fit SQLite's signed 64-bit integers. It must still give an empty page,
  // not an error or, turned negative, the first page again.
  EXPECT_THAT(search("", std::numeric_limits<std::uint64_t>::max()), IsEmpty());
  EXPECT_EQ(first_page(db())->size(), 100u);
  EXPECT_FALSE(db().dirty) << "reading marks nothing";
}

// Through the text index or not, a page of results holds the rows a plain scan finds, in its
// order: rows visited at the same time included, texts in a few rows or in thousands.
TEST_F(OperationsTest, SearchPagesAreThoseOfAPlainScanAtEveryOffset) {
  std::vector<ImportedVisit> rows;
  for (int i = 0; i < 6000; ++i) {
    const std::string n = std::to_string(i);
    rows.push_back({"https://s" + std::to_string(i % 50) + ".example/bai/" + n,
                    i % 3 ? "Bài số " + n : "TIN tức " + n, 1, 1000 + i / 7});  // seven rows a moment
  }
  rows.push_back({"https://hiem.example/Đặc-biệt", "Hiếm", 1, 1000});
  ASSERT_TRUE(merge_imported(db(), rows).has_value());
  // The reference reads urls without the text index. Ties in last_visit are settled by rowid;
  // otherwise rows of one moment could swap places across a page's edge and the comparison would
  // mean nothing. The pattern comes from search_pattern, so its escaping is checked in
  // LikePatternEscapesInOrder, not here.
  auto scanned = [&](std::string_view text, std::uint64_t offset) {
    auto stmt = db().connection.cached(
        "SELECT url FROM urls WHERE url LIKE ?1 ESCAPE '\\' OR title LIKE ?1 ESCAPE '\\'\n"
        "ORDER BY last_visit DESC, rowid LIMIT 100 OFFSET ?2");
    std::vector<std::string> urls;
    if (!stmt || !(*stmt)->bind(1, search_pattern(text)) || !(*stmt)->bind(2, static_cast<std::int64_t>(offset))) {
      ADD_FAILURE() << "the plain scan did not prepare";
      return urls;
    }
    while ((*stmt)->step().value_or(false)) urls.push_back((*stmt)->text(0).value_or(""));
    return urls;
  };
  const char* texts[] = {"bai/59", " s7.example/bai/1", "TIN TỨC 12", "tin", "Đặc", "đặc", "ặc-b", "zzqxjvw", "ab"};
  for (const char* text : texts) {
    // Every third title holds TIN, so tin matches 2000 of the rows and offset 1950 reads a last
    // page of 50.
    for (std::uint64_t offset : {0u, 100u, 1950u}) {
      EXPECT_EQ(search(text, offset), scanned(text, offset)) << text << " at " << offset;
    }
  }
  EXPECT_THAT(search("Đặc"), ElementsAre("https://hiem.example/Đặc-biệt"));
  EXPECT_EQ(search("bai/59").size(), 100u) << "bai/59, bai/590..599, bai/5900..5999";
}

// The backslash has to be escaped before % and _, or the backslashes added for those would be
// doubled. search_pattern trims the text and puts a wildcard at both ends, so a blank text becomes
// %%, which matches any text.
TEST_F(OperationsTest, LikePatternEscapesInOrder) {
  struct Case {
    const char* text;
    const char* pattern;
  } cases[] = {
      {"plain", "plain"}, {"50%", "50\\%"}, {"a_b", "a\\_b"}, {"\\%_", "\\\\\\%\\_"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(like_pattern(c.text), c.pattern) << c.text;
  EXPECT_EQ(search_pattern("  "), "%%");
  EXPECT_EQ(search_pattern(" 5% "), "%5\\%%");
}

TEST_F(OperationsTest, SuggestionCandidatesFollowEveryChangeAndMatchAsLikeDoes) {
  auto found = [&](std::string_view text) { return candidates(text); };
  visit("https://shop.example/sale-50%", 1, "Giảm giá");
  visit("https://x.example/a_b", 2, "Cũ");
  visit("https://y.example/", 3, "Tin Tức");
  visit("https://y.example/", 4, "Tin Mới");
  visit("https://gone.example/abcdef", 5, "abcdef");
  visit("https://late.example/abcdef", kNow, "late");
  ASSERT_TRUE(set_title(db(), "https://x.example/a_b", "Tiêu đề \"mới\"").has_value());
  ASSERT_TRUE(delete_url(db(), "https://gone.example/abcdef").has_value());
  // The cut-off is inclusive: late.example was visited at exactly kNow and goes.
  ASSERT_TRUE(clear_since(db(), kNow).has_value());
  // The merge moves y.example from time 4 to 7 and, its imported title being empty, keeps Tin Mới.
  // That puts it ahead of import.example, at 6, in the xample/ case.
  const std::vector<ImportedVisit> imported = {{"https://import.example/ÉCOLE", "École", 2, 6},
                                                {"https://y.example/", "", 9, 7}};
  ASSERT_TRUE(merge_imported(db(), imported).has_value());
  struct Case {
    const char* text;
    std::vector<std::string> urls;  // newest first
  } cases[] = {
      {"Tin Mới", {"https://y.example/"}},
      {"tin tức", {}},  // the title it had before
      {"abcdef", {}},   // deleted, cleared
      {"\"mới\"", {"https://x.example/a_b"}},
      {"Cũ", {}},
      {"50%", {"https://shop.example/sale-50%"}},
      {"0%", {"https://shop.example/sale-50%"}},  // too short for the index
      {"a_b", {"https://x.example/a_b"}},
      {"école", {}},  // only ASCII letters compare without case, as LIKE has it
      {"ÉCOLE", {"https://import.example/ÉCOLE"}},
      {"COLE", {"https://import.example/ÉCOLE"}},
      {"xample/", {"https://y.example/", "https://import.example/ÉCOLE", "https://x.example/a_b",
                   "https://shop.example/sale-50%"}},
      {"zzqxjvw", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(found(c.text), c.urls) << c.text;

  // A text in very many rows still yields the newest ones.
  std::vector<ImportedVisit> many;
  for (int i = 0; i < 5000; ++i) many.push_back({"https://many.example/" + std::to_string(i), "", 1, 100 + i});
  ASSERT_TRUE(merge_imported(db(), many).has_value());
  auto common = found("many.example");
  // Addresses 4999 down to 4800 are 200 rows, so these checks hold with kCandidates at 200.
  ASSERT_EQ(common.size(), kCandidates);
  EXPECT_EQ(common.front(), "https://many.example/4999");
  EXPECT_EQ(common.back(), "https://many.example/4800");
  // Row 4321 is not among those 200 newest, so the text must be matched before the number of rows
  // is cut.
  EXPECT_THAT(found("example/4321"), ElementsAre("https://many.example/4321"));
}

// Two letters are found through the index's pieces and the rows' last two characters, never by
// reading every row: the same rows as that reading finds, wherever the letters stand.
TEST_F(OperationsTest, TwoLetterTextsFindWhatReadingEveryRowFinds) {
  visit("https://g.example/gitlab", 1, "Phòng LAB");  // only at the ends
  visit("https://q.example/", 2, "QZ");               // the whole title
  visit("https://zq.example/x", 3);                   // in the middle
  visit("https://b.example/", 4, "ab");
  visit("https://c.example/a%", 5, "x_y");
  visit("https://e.example/ÉCOLE", 6, "Éc");
  std::vector<ImportedVisit> many;
  for (int i = 0; i < 5000; ++i) many.push_back({"https://co.example/" + std::to_string(i), "", 1, 100 + i});
  ASSERT_TRUE(merge_imported(db(), many).has_value());

  auto found = [&](std::string_view text) { return candidates(text); };
  // The reference stops at 200 rows, as the candidates do. Ordering by time alone is enough
  // because no two rows share one: the visits use 1 to 6, the merged rows 100 to 5099.
  auto every_row = [&](std::string_view text) {
    auto stmt = db().connection.prepare(
        "SELECT url FROM urls WHERE url LIKE ?1 ESCAPE '\\' OR title LIKE ?1 ESCAPE '\\' ORDER BY last_visit DESC LIMIT 200");
    EXPECT_TRUE(stmt);
    EXPECT_TRUE(stmt->bind(1, "%" + like_pattern(text) + "%"));
    std::vector<std::string> urls;
    while (stmt->step().value_or(false)) urls.push_back(stmt->text(0).value());
    return urls;
  };
  EXPECT_THAT(found("aB"), ElementsAre("https://b.example/", "https://g.example/gitlab"));
  EXPECT_THAT(found("qz"), ElementsAre("https://q.example/"));
  // The pair of quotes matches no row; it checks that quotes are searched for as text and don't
  // break the index query.
  for (const char* text : {"ab", "AB", "qz", "zq", "q.", "/x", "a%", "_y", "Éc", "éc", "co", "xw", "\"\""}) {
    EXPECT_EQ(found(text), every_row(text)) << text;
  }
}

TEST_F(OperationsTest, DeletingAndClearing) {
  visit("https://old.example/", kNow - 2 * kDay);
  visit("https://new.example/", kNow);
  insert_raw("('https://imported.example/', '', 1, -5)");

  db().dirty = false;
  // The cut-off lies a day after the newest visit, so no row goes and the flag can only come from
  // the call itself.
  ASSERT_TRUE(clear_since(db(), kNow + kDay).has_value());
  EXPECT_TRUE(db().dirty) << "a clear marks the database even when it deletes nothing";
  EXPECT_EQ(rows(db()).size(), 3u);

  ASSERT_TRUE(clear_since(db(), kNow - kDay).has_value());
  EXPECT_THAT(search(""), ElementsAre("https://old.example/", "https://imported.example/"));

  db().dirty = false;
  ASSERT_TRUE(delete_url(db(), "https://nothing.example/").has_value());
  EXPECT_TRUE(db().dirty);
  ASSERT_TRUE(delete_url(db(), "https://old.example/").has_value());
  EXPECT_THAT(search(""), ElementsAre("https://imported.example/"));

  // Zero has to mean everything: comparing last_visit >= 0 alone would leave the row dated -5.
  ASSERT_TRUE(clear_since(db(), 0).has_value());
  EXPECT_THAT(rows(db()), IsEmpty()) << "clearing everything reaches rows dated before 1970";
}

TEST_F(OperationsTest, TopSitesKeepOneRowPerHostWithoutItsLeadingWww) {
  // Eleven rows of one host, with counts 100 down to 90, come before the other hosts. Were only
  // the ten top rows read before repeats are removed, one site would be left.
  for (int i = 0; i < 11; ++i) insert_raw(fmt::format("('https://busy.example/{}', '', {}, {})", i, 100 - i, i));
  insert_raw("('https://www.www.busy.example/', '', 50, 1)");
  insert_raw("('http://www.site0.example/', '', 40, 1)");
  insert_raw("('https://site0.example/', '', 40, 2)");  // same count, later visit: ranks first
  // Counts run from 29 for site1 to 19 for site11. The result holds ten sites: busy, site0 and
  // site1 to site8.
  for (int i = 1; i < 12; ++i) insert_raw(fmt::format("('https://site{}.example/', '', {}, 1)", i, 30 - i));
  insert_raw("('ftp://many.example/', '', 1000, 1)");
  insert_raw("('http://', '', 999, 1)");  // no host

  auto top = top_sites(db());
  ASSERT_TRUE(top.has_value());
  EXPECT_THAT(urls_of(*top), ElementsAre("https://busy.example/0", "https://site0.example/", "https://site1.example/",
                                         "https://site2.example/", "https://site3.example/", "https://site4.example/",
                                         "https://site5.example/", "https://site6.example/", "https://site7.example/",
                                         "https://site8.example/"));
}

TEST_F(OperationsTest, MergeKeepsTheLargerCountTheLaterVisitAndAnExistingTitle) {
  insert_raw("('https://untitled.example/', '', 2, 100), ('https://titled.example/', 'Của tôi', 7, 900)");
  // For untitled.example the count becomes max(2, 7) = 7, the time max(100, 50) = 100, and the
  // empty title is filled. A count below 1 is raised to 1 and a negative time to 0. The two
  // addresses that are not recordable are skipped, which leaves 5.
  std::vector<ImportedVisit> rows_in = {
      {"https://untitled.example/", "Nhập", 7, 50},
      {"https://titled.example/", "Nhập", 2, 1000},
      {"https://zero.example/", "", 0, 5},
      {"https://negative.example/", "", -3, -20},
      {"about:blank", "", 9, 9},
      {"https://talvo.localhost/history", "", 9, 9},
      {"https://bad-bytes.example/", "ti\xff\xfetle", 1, 1},
  };
  db().dirty = false;
  auto merged = merge_imported(db(), rows_in);
  ASSERT_TRUE(merged.has_value()) << merged.error().message();
  EXPECT_EQ(*merged, 5u);
  EXPECT_TRUE(db().dirty);
  EXPECT_THAT(rows(db()), ElementsAre("https://bad-bytes.example/|ti\uFFFD\uFFFDtle|1|1",
                                      "https://negative.example/||1|0", "https://titled.example/|Của tôi|7|1000",
                                      "https://untitled.example/|Nhập|7|100", "https://zero.example/||1|5"));

  // The page message of a row with such bytes can still be written.
  auto page = first_page(db());
  ASSERT_TRUE(page.has_value());
  json::Writer items;
  items.begin_array();
  for (const auto& item : *page) write_json(items, item);
  items.end_array();
  EXPECT_TRUE(std::move(items).finish().has_value());
}

TEST_F(OperationsTest, AFailingRowLeavesNothingOfTheImport) {
  visit("https://before.example/", 1);
  // The limit applies to this connection only. The third address has 221 bytes, so SQLite itself
  // refuses it.
  sqlite3_limit(db().connection.handle(), SQLITE_LIMIT_LENGTH, 100);
  std::vector<ImportedVisit> rows_in = {
      {"https://first.example/", "", 1, 1},
      {"https://before.example/", "", 9, 9},
      {"https://long.example/" + std::string(200, 'x'), "", 1, 1},
      {"https://after.example/", "", 1, 1},
  };
  db().dirty = false;
  auto merged = merge_imported(db(), rows_in);
  ASSERT_FALSE(merged.has_value());
  EXPECT_EQ(merged.error().message(), "string or blob too big");
  EXPECT_FALSE(db().dirty);
  EXPECT_FALSE(db().connection.in_transaction());
  // The second row alone would have made this 9|9; the whole import is undone, not just the
  // failing row.
  EXPECT_THAT(rows(db()), ElementsAre("https://before.example/||1|1"));
  sqlite3_limit(db().connection.handle(), SQLITE_LIMIT_LENGTH, 1'000'000'000);
  EXPECT_EQ(merge_imported(db(), std::span(rows_in).first(2)).value_or(0), 2u) << "the next import runs";
}

TEST_F(OperationsTest, RowsMapToItemsAndScoresOrTheirColumnError) {
  // Seven days halve the score: 14 visits give 7.0. A visit dated after the present is not scored
  // above its count, so 3 stays 3.0.
  insert_raw("('https://a.example/', 'A', 14, " + std::to_string(kNow - 7 * kDay) + ")");
  insert_raw("('https://future.example/', '', 3, " + std::to_string(kNow + kDay) + ")");
  insert_raw("('https://odd.example/', 'x', 'many', 0)");

  auto stmt = db().connection.prepare(
      "SELECT url, visit_count, last_visit FROM urls WHERE url LIKE ?1 ESCAPE '\\' ORDER BY url");
  ASSERT_TRUE(stmt.has_value());
  ASSERT_TRUE(stmt->bind(1, "%" + like_pattern("") + "%").has_value());
  std::vector<std::pair<std::string, double>> scored;
  std::string error;
  while (stmt->step().value_or(false)) {
    auto row = score_row(*stmt, static_cast<double>(kNow));
    if (row)
      scored.push_back(*row);
    else
      error = row.error().message();
  }
  EXPECT_THAT(scored, ElementsAre(std::pair<std::string, double>{"https://a.example/", 7.0},
                                  std::pair<std::string, double>{"https://future.example/", 3.0}));
  // Columns are numbered from 0 within the statement at hand: visit_count is 1 here and 2 in
  // query, which reads the title before it.
  EXPECT_EQ(error, "column 1 (visit_count) holds text, not an integer");

  auto failed = query(db(), "odd", 0);
  ASSERT_FALSE(failed.has_value()) << "one unreadable row ends the page";
  EXPECT_EQ(failed.error().message(), "column 2 (visit_count) holds text, not an integer");
}

TEST(HistoryItemJson, KeysInTheRecordsOrder) {
  json::Writer out;
  write_json(out, HistoryItem{"https://a.example/", "Tiêu \"đề\"", 3, -1});
  EXPECT_EQ(std::move(out).finish().value(),
            R"({"url":"https://a.example/","title":"Tiêu \"đề\"","visitCount":3,"lastVisit":-1})");
}

// The first row of a host wins, so input order decides. The second a.example row is a repeat, the
// unparsable address is passed over, and c.example comes after the limit of two is met.
TEST(HistoryTopSites, DedupeStopsAtTheLimit) {
  std::vector<HistoryItem> rows_in;
  for (const char* url :
       {"https://www.a.example/1", "https://a.example/2", "not a url", "https://b.example/", "https://c.example/"}) {
    rows_in.push_back({url, "", 1, 1});
  }
  EXPECT_THAT(urls_of(dedupe_hosts(rows_in, 2)), ElementsAre("https://www.a.example/1", "https://b.example/"));
}

}  // namespace
}  // namespace talvo_browser::core::history
