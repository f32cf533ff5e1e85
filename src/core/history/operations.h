#pragma once
// The reads and changes of a profile's history: visits, titles, the history page's search,
// deleting and clearing, the new-tab page's most visited sites and the merge of rows
// imported from another browser. Each takes the profile's open HistoryDb; every change marks
// it dirty so that the next flush writes it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/history/database.h"
#include "core/json/writer.h"
#include "core/result.h"

namespace talvo_browser::core::history {

inline constexpr std::int64_t kPageSize = 100;
inline constexpr std::size_t kTopSites = 10;
// The longest recorded address is one byte shorter.
inline constexpr std::size_t kMaxUrlBytes = 4096;

// One row as the pages receive it.
struct HistoryItem {
  std::string url;
  std::string title;  // '' when none was recorded
  std::int64_t visit_count = 0;
  std::int64_t last_visit = 0;  // Unix milliseconds
  friend bool operator==(const HistoryItem&, const HistoryItem&) = default;
};

// {"url", "title", "visitCount", "lastVisit"}, in this order.
void write_json(json::Writer& out, const HistoryItem& item);

// A row read from another browser's history.
struct ImportedVisit {
  std::string url;
  std::string title;
  std::int64_t visit_count = 0;
  std::int64_t last_visit = 0;  // Unix milliseconds
};

// A web address worth keeping: http or https, not one of the program's own pages, shorter
// than kMaxUrlBytes. Nothing else is normalised.
bool is_recordable(std::string_view url);

// The text escaped for LIKE ... ESCAPE '\': "\" first, then "%", then "_".
std::string like_pattern(std::string_view text);

// The history page's pattern: the text trimmed of white space, escaped, between two "%".
std::string search_pattern(std::string_view text);

// A row of (url, title, visit_count, last_visit) as an item; the column's error otherwise.
Result<HistoryItem> row_to_item(const sqlite::Statement& row);

// A suggestion candidate: a row of (url, visit_count, last_visit) ranked for `now` (Unix ms):
// visit_count / (days / 7 + 1), days since the last visit floored at 0.
Result<std::pair<std::string, double>> score_row(const sqlite::Statement& row, double now);

// A visited page offered by the address bar, with its score_row rank.
struct Candidate {
  std::string url;
  std::string title;
  double score = 0;
};

// The most recent kCandidates rows whose address or title holds the text (as LIKE '%text%'
// finds them), newest first. A text of three characters or more is looked up in the
// text index first, so that one found in few rows costs little however long the history is.
inline constexpr std::size_t kCandidates = 200;
Result<std::vector<Candidate>> suggestion_candidates(HistoryDb& db, std::string_view text, double now);

Result<void> record_visit(HistoryDb& db, std::string_view url, std::string_view title, std::int64_t now);
// An empty title changes nothing.
Result<void> set_title(HistoryDb& db, std::string_view url, std::string_view title);

// Up to kPageSize rows whose address or title contains the text (trimmed), newest first, from
// offset; like the suggestions, a text found in few rows is looked up in the text index first.
Result<std::vector<HistoryItem>> query(HistoryDb& db, std::string_view search, std::uint64_t offset);
std::optional<std::vector<HistoryItem>> query_page(HistoryDb& db, std::string_view search, std::uint64_t offset);
std::optional<std::vector<HistoryItem>> first_page(HistoryDb& db);

Result<void> delete_url(HistoryDb& db, std::string_view url);
// Deletes the rows visited at or after `since`; below 1, every row.
Result<void> clear_since(HistoryDb& db, std::int64_t since);

// The most visited web addresses, one per host (a leading "www." does not count).
std::optional<std::vector<HistoryItem>> top_sites(HistoryDb& db);
// The first row of each host, in order, until `limit` rows are kept; rows without a host go.
std::vector<HistoryItem> dedupe_hosts(std::vector<HistoryItem> rows, std::size_t limit);

// Merges the rows in one transaction: all of them or, on the first failure, none. The number
// of rows merged (skipped addresses not counted).
Result<std::uint64_t> merge_imported(HistoryDb& db, std::span<const ImportedVisit> rows);

}  // namespace talvo_browser::core::history
