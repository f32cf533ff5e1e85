// history DATADIR [HEXKEY]: one history operation per input line, on the profile "default" of
// that data directory, with the vault holding HEXKEY (or no key). One output line per input
// line: JSON, "ok", or "error: <text>". The operations, with TAB between fields:
//   visit URL TITLE NOW | title URL TITLE | query OFFSET TEXT | delete URL | clear SINCE | top
//   merge [{"url":..,"title":..,"visitCount":..,"lastVisit":..},...] | flush | like TEXT
//   score NOW TEXT (the rows whose address or title holds TEXT, by address, with their scores)

#include <charconv>
#include <cstdlib>

#include "core/hex.h"
#include "core/history/operations.h"
#include "core/json/json.h"
#include "core/vault/vault.h"
#include "probe.h"

namespace talvo_browser::probe {
namespace {

namespace history = core::history;
namespace json = core::json;

// Gives exactly count fields; count must be at least 1. The last one takes the rest, tabs
// included, and missing ones are empty: "a", TAB, "b", TAB, "c" split in 2 gives "a" and "b TAB
// c", while "a" split in 3 gives "a" and two empty fields. The views point into the caller's text,
// which must outlive them.
std::vector<std::string_view> fields(std::string_view text, std::size_t count) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < count) {
    auto tab = text.find('\t');
    if (tab == std::string_view::npos) break;
    out.push_back(text.substr(0, tab));
    text.remove_prefix(tab + 1);
  }
  out.push_back(text);
  out.resize(count);
  return out;
}

// The whole text must be the number. Empty text, "12x", " 5", "+5", a value out of range for T,
// and "-1" for an unsigned T all give no value.
template <class T>
std::optional<T> number(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Failures become output lines rather than a refused outcome, so one bad line does not stop the
// lines after it.
std::string error_line(const std::string& text) { return "error: " + text; }

std::string done(const Result<void>& r) { return r ? "ok" : error_line(r.error().message()); }

std::string items_json(const std::vector<history::HistoryItem>& items) {
  json::Writer out;
  out.begin_array();
  for (const auto& item : items) history::write_json(out, item);
  out.end_array();
  auto text = std::move(out).finish();
  return text ? *text : error_line(text.error().text());
}

// One row that is not an object rejects the whole batch before the database is touched. Fields
// missing from a row become empty text or 0.
std::optional<std::vector<history::ImportedVisit>> imported(std::string_view text) {
  auto value = json::parse(text);
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<history::ImportedVisit> rows;
  for (const auto& row : *value) {
    if (!row.is_object()) return std::nullopt;
    rows.push_back({row.value("url", ""), row.value("title", ""), row.value("visitCount", std::int64_t{0}),
                    row.value("lastVisit", std::int64_t{0})});
  }
  return rows;
}

// Queries the table directly, so the scores can be seen without the ranking of the query
// operation. ORDER BY url keeps the output steady when scores change.
std::string scored(history::HistoryDb& db, double now, std::string_view text) {
  auto stmt = db.connection.prepare(
      "SELECT url, visit_count, last_visit FROM urls\n"
      "WHERE url LIKE ?1 ESCAPE '\\' OR title LIKE ?1 ESCAPE '\\' ORDER BY url");
  if (!stmt) return error_line(stmt.error().message());
  // Both LIKE conditions share ?1, so one bind serves them. ESCAPE lets a backslash in the pattern
  // make % and _ stand for themselves.
  if (auto bound = stmt->bind(1, history::search_pattern(text)); !bound) return error_line(bound.error().message());
  json::Writer out;
  out.begin_array();
  while (true) {
    // Two different ends: a failed step is an error and drops the rows already written, while a
    // false value means there are no more rows.
    auto row = stmt->step();
    if (!row) return error_line(row.error().message());
    if (!*row) break;
    // Reads the current row straight from the statement, so the columns selected above and their
    // order must fit what score_row expects.
    auto pair = history::score_row(*stmt, now);
    if (!pair) return error_line(pair.error().message());
    out.begin_array().put(pair->first).put(pair->second).end_array();
  }
  out.end_array();
  auto written = std::move(out).finish();
  return written ? *written : error_line(written.error().text());
}

std::string run_line(history::HistoryDb& db, std::string_view line) {
  // Only the first space separates: "query 0", TAB, "foo bar" gives the operation "query" and the
  // fields "0" and "foo bar". Without a space the whole line is the operation and the argument is
  // empty.
  auto space = line.find(' ');
  std::string_view op = line.substr(0, space);
  std::string_view arg = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
  if (op == "visit") {
    auto f = fields(arg, 3);
    // The time is the last field, so a tab inside the title spills into it and the line fails with
    // "bad time" before anything is recorded.
    auto now = number<std::int64_t>(f[2]);
    if (!now) return error_line("bad time");
    return done(history::record_visit(db, f[0], f[1], *now));
  }
  if (op == "title") {
    auto f = fields(arg, 2);
    return done(history::set_title(db, f[0], f[1]));
  }
  if (op == "query") {
    // The offset comes first so that the search text, as the last field, may hold tabs.
    auto f = fields(arg, 2);
    auto offset = number<std::uint64_t>(f[0]);
    if (!offset) return error_line("bad offset");
    auto items = history::query(db, f[1], *offset);
    return items ? items_json(*items) : error_line(items.error().message());
  }
  if (op == "delete") return done(history::delete_url(db, arg));
  if (op == "clear") {
    auto since = number<std::int64_t>(arg);
    if (!since) return error_line("bad time");
    return done(history::clear_since(db, *since));
  }
  if (op == "top") {
    auto items = history::top_sites(db);
    return items ? items_json(*items) : "none";
  }
  if (op == "merge") {
    // Everything after the first space is the JSON, so it may contain spaces but has to fit on one
    // line.
    auto rows = imported(arg);
    if (!rows) return error_line("bad rows");
    auto merged = history::merge_imported(db, *rows);
    return merged ? std::to_string(*merged) : error_line(merged.error().message());
  }
  if (op == "flush") return history::flush(db) ? "ok" : error_line("not written");
  if (op == "like") return json::to_compact(json::Value(history::like_pattern(arg))).value_or("error: not text");
  if (op == "score") {
    auto f = fields(arg, 2);
    // Read as a double, unlike the whole numbers of visit and clear, because score_row takes the
    // time in that form here; "1e3" is accepted.
    auto now = number<double>(f[0]);
    if (!now) return error_line("bad time");
    return scored(db, *now, f[1]);
  }
  return error_line("unknown operation");
}

Outcome history_domain(const std::string& input, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("DATADIR");
  std::optional<core::vault::Key> key;
  if (args.size() > 1) {
    auto bytes = core::hex::decode(args[1]);
    // The length is checked before the copy below, which writes as many bytes as were decoded: 64
    // digits give the 32 bytes of a key.
    if (!bytes || bytes->size() != 32) return missing_argument("HEXKEY (64 hexadecimal digits)");
    key.emplace();
    std::copy(bytes->begin(), bytes->end(), key->begin());
  }
  // Must come before the database is opened. Without HEXKEY this passes an empty optional, so the
  // run works with no key.
  core::vault::VaultKey::set_for_testing(key);

  history::HistoryMap map;
  // One handle serves all lines, so later operations see what earlier ones wrote. If opening
  // fails, the loop still answers each line, with "error: no history".
  history::HistoryDb* db = history::open_for_profile(map, args[0], "default");
  std::string out;
  std::string_view rest = input;
  while (!rest.empty()) {
    // A newline at the very end adds no line, but an empty line in between is run and answers
    // "error: unknown operation". So "top", an empty line and "top" give three output lines, and
    // outputs keep matching inputs by position.
    auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!out.empty()) out += '\n';
    out += db ? run_line(*db, line) : error_line("no history");
  }
  return {out};
}

}  // namespace

TALVO_PROBE_DOMAIN("history", history_domain);

}  // namespace talvo_browser::probe
