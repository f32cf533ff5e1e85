// The history store, side by side: the in-memory database with its encrypted image, and a
// plain on-disk SQLite file of the same schema (WAL, synchronous NORMAL), running the same
// statements over one generated profile of 100,000 visits on a few thousand hosts.
//
//   build/bench/history_bench            one run, a table of figures in milliseconds
//
// Keystrokes: every prefix of a few typed words, through the history page's search and
// through a suggestion-shaped query (like_pattern, score_row); reported as median, 95th
// percentile and worst over all keystrokes.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/history/operations.h"
#include "core/vault/vault.h"
#include "history_profile.h"

namespace {

namespace fs = std::filesystem;
namespace history = talvo_browser::core::history;
namespace vault = talvo_browser::core::vault;
using Clock = std::chrono::steady_clock;

// Fills two stores from one generated profile, runs the same list of operations on each, and
// prints the timings in two columns. main writes the encrypted file in a first block and reopens
// it afterwards, so that opening is timed against a real file; the plain SQLite file goes through
// the same two stages. run_operations does the common work and puts its figures into a Column. The
// table is joined on the label text, so a label has to be spelt the same for both stores.
// run_operations also changes the data, and the flush figures taken after it depend on that.
constexpr int kVisits = 100'000;
constexpr int kMerged = 20'000;
using talvo_browser::bench::kNow;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double time_once(const std::function<void()>& f) {
  auto start = Clock::now();
  f();
  return ms_since(start);
}

struct Spread {
  double median = 0, p95 = 0, worst = 0;
};

// Takes the samples by value because it sorts them. At least one sample is needed, as both size()
// - 1 and back() rely on it.
Spread spread(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  // Picks a sample by rounding the index down, without interpolation. With the 10 rare pairs, 0.5
  // gives index 5 and 0.95 gives 9.5, so index 9: there p95 equals the worst. The clamp only
  // matters for q = 1.
  auto at = [&](double q) {
    return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
  };
  return {at(0.5), at(0.95), samples.back()};
}

using Profile = talvo_browser::bench::HistoryProfile;

// Plain ASCII, so that cutting at any byte leaves whole characters. The prefixes add up to 43
// keystrokes.
const std::vector<std::string> kTyped = {"github", "tin tuc", "bong da", "python docs", "wea", "kosi", "login"};
// Two letters found in few rows, or in none: every row used to be read for them.
const std::vector<std::string> kRarePairs = {"zq", "qx", "jv", "wz", "yk", "xo", "fj", "qa", "vu", "kz"};
constexpr const char* kNothing = "zzqxjvw";

// The address bar's lookup, and its yardstick: the same candidates read by one plain
// statement over every row, as SQLite alone answers it.
std::size_t suggest(history::HistoryDb& db, std::string_view text) {
  // A failed lookup counts as no candidates. Scores are taken against kNow, the moment the
  // generated visits lead up to, and not the real clock.
  return history::suggestion_candidates(db, text, static_cast<double>(kNow)).value_or(std::vector<history::Candidate>{}).size();
}

std::size_t suggest_by_scan(history::HistoryDb& db, std::string_view text) {
  // The doubled backslash reaches SQLite as one character, which is what ESCAPE requires. Both
  // LIKE terms share ?1, so one bind serves them.
  auto stmt = db.connection.cached(
      "SELECT url, visit_count, last_visit, title FROM urls\n"
      "WHERE url LIKE ?1 ESCAPE '\\' OR title LIKE ?1 ESCAPE '\\'\n"
      "ORDER BY last_visit DESC LIMIT 200");
  std::size_t found = 0;
  // The leading % keeps an index from narrowing the LIKE. A failed bind returns 0, and a failed
  // step ends the loop just as the last row does.
  if (!stmt || !(*stmt)->bind(1, "%" + history::like_pattern(text) + "%")) return found;
  while ((*stmt)->step().value_or(false)) found += history::score_row(**stmt, static_cast<double>(kNow)).has_value();
  return found;
}

struct Column {
  std::string name;
  // Label and formatted figure, in the order added; the first store's order becomes the order of
  // the printed rows.
  std::vector<std::pair<std::string, std::string>> cells;
  void add(std::string what, double ms) { cells.emplace_back(std::move(what), fmt::format("{:.2f}", ms)); }
  void add(std::string what, const Spread& s) {
    cells.emplace_back(std::move(what), fmt::format("{:.2f} / {:.2f} / {:.2f}", s.median, s.p95, s.worst));
  }
  // For figures that are not timings: a size in MB, or a dash where the store has no such step.
  void add(std::string what, std::string text) { cells.emplace_back(std::move(what), std::move(text)); }
};

// The searches come first and the writes last, so both stores are searched as loaded, before the
// new visits and the merge alter them.
void run_operations(history::HistoryDb& db, const Profile& p, Column& col) {
  std::vector<double> page, suggestion, scanned;
  // Adds up the result sizes of all the searches, for the check at the end that they matched
  // something.
  std::size_t found = 0;
  for (const auto& word : kTyped) {
    for (std::size_t n = 1; n <= word.size(); ++n) {
      // Built outside the timed calls, so the copy is not part of a keystroke.
      std::string typed = word.substr(0, n);
      page.push_back(time_once(
          [&] { found += history::query_page(db, typed, 0).value_or(std::vector<history::HistoryItem>{}).size(); }));
      suggestion.push_back(time_once([&] { found += suggest(db, typed); }));
      scanned.push_back(time_once([&] { found += suggest_by_scan(db, typed); }));
    }
  }
  col.add("keystroke, history page (median / p95 / worst)", spread(page));
  col.add("keystroke, suggestions (median / p95 / worst)", spread(suggestion));
  col.add("keystroke, suggestions by plain scan (median / p95 / worst)", spread(scanned));
  std::vector<double> pairs, pairs_scanned;
  for (const auto& pair : kRarePairs) {
    pairs.push_back(time_once([&] { found += suggest(db, pair); }));
    pairs_scanned.push_back(time_once([&] { found += suggest_by_scan(db, pair); }));
  }
  col.add("two letters in few rows, suggestions (median / p95 / worst)", spread(pairs));
  col.add("two letters in few rows, by plain scan (median / p95 / worst)", spread(pairs_scanned));
  std::vector<double> nothing;
  for (int i = 0; i < 5; ++i)
    nothing.push_back(time_once([&] { found += history::query_page(db, kNothing, 0)->size(); }));
  col.add("text matching nothing, history page (median)", spread(nothing).median);
  std::vector<double> later;
  for (const auto& word : kTyped) {
    later.push_back(time_once(
        [&] { found += history::query_page(db, word, 100).value_or(std::vector<history::HistoryItem>{}).size(); }));
  }
  col.add("each typed word, history page's second page (median / p95 / worst)", spread(later));
  // The vector is reused, and without this the history page's samples would mix into the next
  // median.
  nothing.clear();
  for (int i = 0; i < 5; ++i) nothing.push_back(time_once([&] { found += suggest(db, kNothing); }));
  col.add("text matching nothing, suggestions (median)", spread(nothing).median);
  nothing.clear();
  for (int i = 0; i < 5; ++i) nothing.push_back(time_once([&] { found += suggest_by_scan(db, kNothing); }));
  col.add("text matching nothing, suggestions by plain scan (median)", spread(nothing).median);
  col.add("top sites",
          time_once([&] { found += history::top_sites(db).value_or(std::vector<history::HistoryItem>{}).size(); }));

  std::vector<double> visit;
  for (int i = 0; i < 200; ++i) {
    // Odd turns revisit a stored row, at most index 199 * 37 = 7363; even turns add a new address.
    // The two arms make a temporary string, which the const reference keeps alive for the whole
    // turn.
    const std::string& url =
        i % 2 ? p.rows[static_cast<std::size_t>(i) * 37].url : "https://new.example/" + std::to_string(i);
    visit.push_back(time_once([&] { (void)history::record_visit(db, url, "Trang mới", kNow + i); }));
  }
  col.add("a visit (median of 200)", spread(visit).median);
  // Timed once only: a second merge would find the new rows already present.
  col.add("merge of 20,000 rows", time_once([&] { (void)history::merge_imported(db, p.merge); }));
  if (found == 0) std::fputs("(no rows found: the profile is wrong)\n", stderr);
}

}  // namespace

int main() {
  fs::path dir = fs::temp_directory_path() / fmt::format("talvo-history-bench-{}", ::getpid());
  fs::create_directories(dir);
  vault::Key key;
  key.fill(0x42);
  // Set before the first open, since the file written under this key is read back by the second
  // open.
  vault::VaultKey::set_for_testing(key);

  Profile profile = talvo_browser::bench::generate_history(kVisits, kMerged);

  // The in-memory database and its encrypted file.
  Column memory{"in memory + history.talvo", {}};
  {
    // This map ends with the block and the one after it starts empty, so the timed open has to
    // load from the file.
    history::HistoryMap map;
    history::HistoryDb* db = history::open_for_profile(map, dir, "default");
    if (!db) return 1;
    (void)history::merge_imported(*db, profile.rows);
    // Has to precede file_size, which measures the file this writes.
    memory.add("flush of 100,000 visits", time_once([&] { (void)history::flush(*db); }));
    memory.add("file size (MB)", fmt::format("{:.1f}", fs::file_size(db->path) / 1e6));
  }
  history::HistoryMap map;
  history::HistoryDb* db = nullptr;
  memory.add("open (read, decrypt, load, checks)", time_once([&] { db = history::open_for_profile(map, dir, "default"); }));
  if (!db) return 1;
  run_operations(*db, profile, memory);
  // Set by hand so that the flush has work to do, whatever state the operations left behind.
  db->dirty = true;
  memory.add("flush after the changes", time_once([&] { (void)history::flush(*db); }));
  // The periodic save: what the UI thread spends when the write goes to a worker.
  std::function<void()> pending;
  // Set again because the flush just timed may have cleared it.
  db->dirty = true;
  memory.add("periodic save, on the UI thread (the write on a worker)", time_once([&] {
               (void)history::flush_in_background(*db, [&](std::function<void()> body) {
                 // Keeps the work instead of running it, so this timing covers only the caller's
                 // share. The body is timed separately below, on this same thread.
                 pending = std::move(body);
                 return true;
               });
             }));
  if (pending) memory.add("periodic save, on the worker (put together, encrypted, written)", time_once(pending));

  // The same statements on a plain file.
  Column disk{"plain file (WAL, NORMAL)", {}};
  fs::path file = dir / "plain.sqlite";
  {
    // Creates and fills the file, then closes it at the end of the block, so that the open below
    // starts from a finished database.
    auto setup = history::sqlite::Connection::open(file.string());
    if (!setup || !setup->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") || !setup->exec(history::kSchema))
      return 1;
    history::HistoryDb plain{file, std::move(*setup), false};
    (void)history::merge_imported(plain, profile.rows);
  }
  std::optional<history::HistoryDb> plain;
  // Carries the other store's label, though nothing is decrypted here, because the rows are
  // matched by it.
  disk.add("open (read, decrypt, load, checks)", time_once([&] {
             auto conn = history::sqlite::Connection::open(file.string());
             // WAL mode is stored in the database file, but synchronous belongs to the connection
             // and must be set again. A failure leaves plain empty, which the check after the
             // timing catches.
             if (!conn || !conn->exec("PRAGMA synchronous=NORMAL;") || !conn->exec(history::kSchema)) return;
             plain.emplace(history::HistoryDb{file, std::move(*conn), false});
           }));
  if (!plain) return 1;
  disk.add("flush of 100,000 visits", "-");
  disk.add("file size (MB)", fmt::format("{:.1f}", fs::file_size(file) / 1e6));
  run_operations(*plain, profile, disk);
  disk.add("flush after the changes",
           time_once([&] { (void)plain->connection.exec("PRAGMA wal_checkpoint(TRUNCATE);"); }));
  // Closes the connection before the folder is removed.
  plain.reset();

  std::size_t width = 0;
  for (const auto& [what, value] : memory.cells) width = std::max(width, what.size());
  fmt::print("{:<{}}  {:>28}  {:>28}\n", "ms", width, memory.name, disk.name);
  for (const auto& [what, value] : memory.cells) {
    // A label the plain file lacks, such as the periodic save, keeps the dash. A label found only
    // in disk would not be printed.
    std::string other = "-";
    for (const auto& [w, v] : disk.cells) {
      if (w == what) other = v;
    }
    fmt::print("{:<{}}  {:>28}  {:>28}\n", what, width, value, other);
  }
  fmt::print("(disk: \"flush after the changes\" is a checkpoint of the write-ahead log)\n");
  fs::remove_all(dir);
  return 0;
}
