#include "core/history/operations.h"

#include <algorithm>
#include <limits>
#include <set>

#include "core/omnibox.h"
#include "core/privacy.h"
#include "core/text.h"
#include "core/unicode.h"

namespace talvo_browser::core::history {
namespace {

constexpr std::string_view kRecordVisit =
    "INSERT INTO urls(url, title, visit_count, last_visit) VALUES (?1, ?2, 1, ?3)\n"
    "             ON CONFLICT(url) DO UPDATE SET visit_count = visit_count + 1, last_visit = ?3,\n"
    "             title = CASE WHEN ?2 <> '' THEN ?2 ELSE title END";
constexpr std::string_view kSetTitle = "UPDATE urls SET title = ?2 WHERE url = ?1";
// Rows visited at the same time keep one order (the rows' own), whichever way they are found.
constexpr std::string_view kQuery =
    "SELECT url, title, visit_count, last_visit FROM urls\n"
    "             WHERE url LIKE ?1 ESCAPE '\\' OR title LIKE ?1 ESCAPE '\\'\n"
    "             ORDER BY last_visit DESC, rowid LIMIT ?2 OFFSET ?3";
// The same rows found through the text index first, for a text in few rows.
constexpr std::string_view kIndexedQuery =
    "SELECT url, title, visit_count, last_visit FROM urls\n"
    "             WHERE rowid IN (SELECT rowid FROM urls_fts WHERE urls_fts MATCH ?4)\n"
    "             AND (url LIKE ?1 ESCAPE '\\' OR title LIKE ?1 ESCAPE '\\')\n"
    "             ORDER BY last_visit DESC, rowid LIMIT ?2 OFFSET ?3";
// The text index forgets a row with the values it was given, so it is told before a row
// changes and again after.
constexpr std::string_view kUnindexUrl =
    "INSERT INTO urls_fts(urls_fts, rowid, url, title) SELECT 'delete', rowid, url, title FROM urls WHERE url = ?1";
constexpr std::string_view kIndexUrl = "INSERT INTO urls_fts(rowid, url, title) SELECT rowid, url, title FROM urls WHERE url = ?1";
constexpr std::string_view kUnindexSince =
    "INSERT INTO urls_fts(urls_fts, rowid, url, title)\n"
    "             SELECT 'delete', rowid, url, title FROM urls WHERE last_visit >= ?1";
constexpr std::string_view kDeleteUrl = "DELETE FROM urls WHERE url = ?1";
constexpr std::string_view kClearSince = "DELETE FROM urls WHERE last_visit >= ?1";
constexpr std::string_view kTopSitesSql =
    "SELECT url, title, visit_count, last_visit FROM urls\n"
    "             WHERE url LIKE 'http%' ORDER BY visit_count DESC, last_visit DESC LIMIT 200";
constexpr std::string_view kMergeRow =
    "INSERT INTO urls(url, title, visit_count, last_visit) VALUES (?1, ?2, ?3, ?4)\n"
    "                 ON CONFLICT(url) DO UPDATE SET\n"
    "                 visit_count = MAX(visit_count, excluded.visit_count),\n"
    "                 last_visit = MAX(last_visit, excluded.last_visit),\n"
    "                 title = CASE WHEN title = '' THEN excluded.title ELSE title END";

// A text found in more index rows than this is common enough that reading the newest rows
// until kCandidates match stops early; below it, the index's rows are all read and sorted.
constexpr std::int64_t kIndexedAtMost = 4000;
constexpr std::string_view kIndexedCount =
    "SELECT count(*) FROM (SELECT rowid FROM urls_fts WHERE urls_fts MATCH ?1 LIMIT ?2)";
// The index finds more than the text (its three-character pieces anywhere, case folded beyond
// ASCII), so what it finds is checked again as LIKE would.
constexpr std::string_view kIndexedCandidates =
    "SELECT url, visit_count, last_visit, title FROM urls\n"
    "             WHERE rowid IN (SELECT rowid FROM urls_fts WHERE urls_fts MATCH ?2)\n"
    "             AND (url LIKE ?1 ESCAPE '\\' OR title LIKE ?1 ESCAPE '\\')\n"
    "             ORDER BY last_visit DESC LIMIT ?3";
constexpr std::string_view kScannedCandidates =
    "SELECT url, visit_count, last_visit, title FROM urls\n"
    "             WHERE url LIKE ?1 ESCAPE '\\' OR title LIKE ?1 ESCAPE '\\'\n"
    "             ORDER BY last_visit DESC LIMIT ?3";

// A text of two characters: the rows that hold it in a three-character piece of the index, or
// at the end of the address or the title.
constexpr std::string_view kPairTerms = "SELECT term FROM temp.urls_fts_terms WHERE term >= ?1 AND term < ?2";
constexpr std::string_view kPairCandidates =
    "SELECT url, visit_count, last_visit, title FROM urls\n"
    "             WHERE rowid IN (SELECT rowid FROM urls_fts WHERE urls_fts MATCH ?2\n"
    "                             UNION SELECT rowid FROM urls WHERE lower(substr(url, -2)) = ?4\n"
    "                             UNION SELECT rowid FROM urls WHERE lower(substr(title, -2)) = ?4)\n"
    "             AND (url LIKE ?1 ESCAPE '\\' OR title LIKE ?1 ESCAPE '\\')\n"
    "             ORDER BY last_visit DESC LIMIT ?3";

constexpr double kMsPerDay = 86'400'000.0;

bool starts_code_point(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The rows holding every three characters of the text, as a query of the index: a superset of
// the rows holding the text. Empty when the text is shorter than three characters.
std::string index_query(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (starts_code_point(text[i])) starts.push_back(i);
  }
  starts.push_back(text.size());
  std::string out;
  for (std::size_t i = 0; i + 3 < starts.size(); ++i) {
    if (!out.empty()) out += " AND ";
    out += '"';
    for (char c : text.substr(starts[i], starts[i + 3] - starts[i])) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

// A quoted term of an index query.
void append_term(std::string& out, std::string_view term) {
  if (!out.empty()) out += " OR ";
  out += '"';
  for (char c : term) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The text when it is two ASCII characters, in lower case: LIKE folds those alone, as lower()
// does, so the ends of the address and the title can be compared through their indexes.
std::optional<std::string> ascii_pair(std::string_view text) {
  if (text.size() != 2 || static_cast<unsigned char>(text[0]) >= 0x80 || static_cast<unsigned char>(text[1]) >= 0x80) {
    return std::nullopt;
  }
  return core::text::ascii_lowercase(text);
}

// The index's pieces that begin with the pair, as one query of any of them (the index folds case
// as the pair is folded); one that finds nothing when there are none.
Result<std::string> pair_query(HistoryDb& db, const std::string& pair) {
  std::string next = pair;
  next.back() = static_cast<char>(next.back() + 1);
  auto terms = TRY(db.connection.cached(kPairTerms));
  TRY(terms->bind(1, pair));
  TRY(terms->bind(2, next));
  std::string out;
  while (TRY(terms->step())) append_term(out, TRY(terms->text(0)));
  if (out.empty()) append_term(out, pair);  // shorter than a piece: matches no row
  return out;
}

// Whether the index narrows the lookup: it holds no substring shorter than three characters,
// and a text found in very many rows is met soon enough among the newest.
Result<bool> few_in_index(HistoryDb& db, const std::string& phrase) {
  if (phrase.empty()) return false;
  auto count = TRY(db.connection.cached(kIndexedCount));
  TRY(count->bind(1, phrase));
  TRY(count->bind(2, kIndexedAtMost + 1));
  if (!TRY(count->step())) return false;
  return TRY(count->integer(0)) <= kIndexedAtMost;
}

Result<std::vector<HistoryItem>> read_items(sqlite::Statement& stmt) {
  std::vector<HistoryItem> items;
  while (TRY(stmt.step())) items.push_back(TRY(row_to_item(stmt)));
  return items;
}

std::optional<std::vector<HistoryItem>> or_nothing(Result<std::vector<HistoryItem>> items) {
  if (!items) return std::nullopt;
  return std::move(*items);
}

Result<void> run_for(HistoryDb& db, std::string_view sql, std::string_view url) {
  auto stmt = TRY(db.connection.cached(sql));
  TRY(stmt->bind(1, url));
  return stmt->run();
}

// The change to the row of `url`, the text index following it whether it succeeded or not.
template <class Change>
Result<void> reindexing(HistoryDb& db, std::string_view url, Change&& change) {
  TRY(run_for(db, kUnindexUrl, url));
  auto changed = change();
  auto indexed = run_for(db, kIndexUrl, url);
  TRY(std::move(changed));
  return indexed;
}

Result<void> merge_rows(HistoryDb& db, std::span<const ImportedVisit> rows, std::uint64_t& merged) {
  auto stmt = TRY(db.connection.cached(kMergeRow));
  for (const auto& row : rows) {
    if (!is_recordable(row.url)) continue;
    TRY(stmt->bind(1, row.url));
    TRY(stmt->bind(2, row.title));
    TRY(stmt->bind(3, std::max<std::int64_t>(row.visit_count, 1)));
    // A time before 1970 would escape the clearing of recent history.
    TRY(stmt->bind(4, std::max<std::int64_t>(row.last_visit, 0)));
    TRY(reindexing(db, row.url, [&] {
      auto ran = stmt->run();
      stmt->clear();
      return ran;
    }));
    ++merged;
  }
  return {};
}

}  // namespace

void write_json(json::Writer& out, const HistoryItem& item) {
  out.begin_object()
      .member("url", item.url)
      .member("title", item.title)
      .member("visitCount", item.visit_count)
      .member("lastVisit", item.last_visit)
      .end_object();
}

bool is_recordable(std::string_view url) {
  bool web = (url.size() >= 7 && url.starts_with("http://")) || url.starts_with("https://");
  if (!web) return false;
  if (omnibox::is_internal_url(url)) return false;
  return url.size() < kMaxUrlBytes;
}

std::string like_pattern(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '%' || c == '_') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

namespace {

// The text the history page looks for: valid UTF-8, trimmed of white space.
std::string searched_text(std::string_view text) {
  std::string valid = unicode::is_valid_utf8(text) ? std::string(text) : unicode::lossy_utf8(text);
  return std::string(unicode::trim_white_space(valid));
}

}  // namespace

std::string search_pattern(std::string_view text) { return "%" + like_pattern(searched_text(text)) + "%"; }

Result<HistoryItem> row_to_item(const sqlite::Statement& row) {
  HistoryItem item;
  item.url = TRY(row.text(0));
  item.title = TRY(row.text(1));
  item.visit_count = TRY(row.integer(2));
  item.last_visit = TRY(row.integer(3));
  return item;
}

Result<std::pair<std::string, double>> score_row(const sqlite::Statement& row, double now) {
  std::string url = TRY(row.text(0));
  auto visits = static_cast<double>(TRY(row.integer(1)));
  auto last_visit = static_cast<double>(TRY(row.integer(2)));
  double days = std::max((now - last_visit) / kMsPerDay, 0.0);
  return std::pair{std::move(url), visits / (days / 7.0 + 1.0)};
}

Result<std::vector<Candidate>> suggestion_candidates(HistoryDb& db, std::string_view text, double now) {
  const std::optional<std::string> pair = ascii_pair(text);
  const std::string phrase = pair ? TRY(pair_query(db, *pair)) : index_query(text);
  const bool indexed = TRY(few_in_index(db, phrase));
  auto stmt = TRY(db.connection.cached(!indexed ? kScannedCandidates : pair ? kPairCandidates : kIndexedCandidates));
  TRY(stmt->bind(1, "%" + like_pattern(text) + "%"));
  if (indexed) TRY(stmt->bind(2, phrase));
  TRY(stmt->bind(3, static_cast<std::int64_t>(kCandidates)));
  if (indexed && pair) TRY(stmt->bind(4, *pair));
  std::vector<Candidate> out;
  while (TRY(stmt->step())) {
    auto [url, score] = TRY(score_row(*stmt, now));
    out.push_back({std::move(url), TRY(stmt->text(3)), score});
  }
  return out;
}

Result<void> record_visit(HistoryDb& db, std::string_view url, std::string_view title, std::int64_t now) {
  if (!is_recordable(url)) return {};
  auto stmt = TRY(db.connection.cached(kRecordVisit));
  TRY(stmt->bind(1, url));
  TRY(stmt->bind(2, title));
  TRY(stmt->bind(3, now));
  TRY(reindexing(db, url, [&] { return stmt->run(); }));
  db.dirty = true;
  return {};
}

Result<void> set_title(HistoryDb& db, std::string_view url, std::string_view title) {
  if (title.empty()) return {};
  auto stmt = TRY(db.connection.cached(kSetTitle));
  TRY(stmt->bind(1, url));
  TRY(stmt->bind(2, title));
  bool changed = false;
  TRY(reindexing(db, url, [&]() -> Result<void> {
    TRY(stmt->run());
    changed = db.connection.changes() > 0;
    return {};
  }));
  if (changed) db.dirty = true;
  return {};
}

Result<std::vector<HistoryItem>> query(HistoryDb& db, std::string_view search, std::uint64_t offset) {
  const std::string text = searched_text(search);
  const std::string phrase = index_query(text);
  const bool indexed = TRY(few_in_index(db, phrase));
  auto stmt = TRY(db.connection.cached(indexed ? kIndexedQuery : kQuery));
  TRY(stmt->bind(1, "%" + like_pattern(text) + "%"));
  if (indexed) TRY(stmt->bind(4, phrase));
  TRY(stmt->bind(2, kPageSize));
  constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  TRY(stmt->bind(3, static_cast<std::int64_t>(std::min(offset, kMaxOffset))));
  return read_items(*stmt);
}

std::optional<std::vector<HistoryItem>> query_page(HistoryDb& db, std::string_view search, std::uint64_t offset) {
  return or_nothing(query(db, search, offset));
}

std::optional<std::vector<HistoryItem>> first_page(HistoryDb& db) { return query_page(db, "", 0); }

Result<void> delete_url(HistoryDb& db, std::string_view url) {
  TRY(run_for(db, kUnindexUrl, url));
  auto stmt = TRY(db.connection.cached(kDeleteUrl));
  TRY(stmt->bind(1, url));
  TRY(stmt->run());
  db.dirty = true;
  return {};
}

Result<void> clear_since(HistoryDb& db, std::int64_t since) {
  db.dirty = true;
  // Clearing everything must reach rows whose time lies before 1970 too.
  const std::int64_t from = since < 1 ? std::numeric_limits<std::int64_t>::min() : since;
  auto unindex = TRY(db.connection.cached(kUnindexSince));
  TRY(unindex->bind(1, from));
  TRY(unindex->run());
  auto stmt = TRY(db.connection.cached(kClearSince));
  TRY(stmt->bind(1, from));
  return stmt->run();
}

std::optional<std::vector<HistoryItem>> top_sites(HistoryDb& db) {
  auto stmt = db.connection.cached(kTopSitesSql);
  if (!stmt) return std::nullopt;
  auto rows = or_nothing(read_items(**stmt));
  if (!rows) return std::nullopt;
  return dedupe_hosts(std::move(*rows), kTopSites);
}

std::vector<HistoryItem> dedupe_hosts(std::vector<HistoryItem> rows, std::size_t limit) {
  std::vector<HistoryItem> kept;
  std::set<std::string, std::less<>> seen;
  for (auto& row : rows) {
    if (kept.size() >= limit) break;
    auto host = privacy::url_host(row.url);
    if (!host) continue;
    if (seen.emplace(core::text::without_www(*host, core::text::WwwLabels::Every)).second) kept.push_back(std::move(row));
  }
  return kept;
}

Result<std::uint64_t> merge_imported(HistoryDb& db, std::span<const ImportedVisit> rows) {
  TRY(db.connection.exec("BEGIN DEFERRED"));
  std::uint64_t merged = 0;
  if (auto done = merge_rows(db, rows, merged); !done) {
    (void)db.connection.exec("ROLLBACK");
    return std::unexpected(std::move(done).error());
  }
  if (auto committed = db.connection.exec("COMMIT"); !committed) {
    if (db.connection.in_transaction()) (void)db.connection.exec("ROLLBACK");
    return std::unexpected(std::move(committed).error());
  }
  db.dirty = true;
  return merged;
}

}  // namespace talvo_browser::core::history
