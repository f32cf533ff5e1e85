/*
 * Keeps a record on disk of whether the last run ended cleanly and turns it into the start-up
 * decision. At start, begin_run loads the old record, assess derives the new one, and save writes
 * it with running set; later updates load, change and save the same file. RiskMarker holds the
 * current risk word in memory and passes each change to its store callback.
 */
#include "core/runstate.h"

#include <limits>

#include "core/files.h"
#include "core/paths/paths.h"
#include "core/paths/store.h"
#include "core/text.h"
#include "core/version.h"

namespace talvo_browser::core::runstate {
namespace {

constexpr std::size_t kCrashReportBytes = 6000;

std::int64_t lifetime_of(std::string_view word) {
  if (word == kRiskPreview) return 3000;
  return 2500;
}

}  // namespace

std::string serialize(const RunState& record) {
  json::Writer w(json::Style::Compact);
  json_record(&record).write(w, record);
  // Texts read from the file were checked as UTF-8 and the program's own are, so the write
  // cannot fail; should it ever, the record is the empty one rather than half a record.
  auto text = std::move(w).finish();
  return text ? std::move(*text) : serialize(RunState{});
}

// The argument is never read, so a null pointer does; the table is built on the first call and
// shared by serialize and parse.
const json::Record<RunState>& json_record(const RunState*) {
  static const json::Record<RunState> record("struct RunState", {
      json::with_default<&RunState::running>("running"),
      json::with_default<&RunState::started>("started"),
      json::with_default<&RunState::version>("version"),
      json::with_default<&RunState::risk>("risk"),
      json::with_default<&RunState::unclean>("unclean"),
  });
  return record;
}

json::Result<RunState> parse(std::string_view text) {
  json::Reader in(text);
  auto record = json_record(static_cast<const RunState*>(nullptr)).from_text(in);
  if (!record) return record;
  if (auto end = in.finish(); !end) return std::unexpected(std::move(end).error());
  return record;
}

RunState start_record(const RunState& previous, std::uint64_t now_ms) {
  std::uint32_t unclean = 0;
  if (previous.running) {
    unclean = previous.unclean;
    // A run that died with a risk word keeps the count as it was: 1 with no risk becomes 2, 1 with
    // "capture" stays 1. After a clean exit the count starts at 0 whatever was stored.
    if (previous.risk.empty() && unclean < std::numeric_limits<std::uint32_t>::max()) ++unclean;
  }
  return RunState{true, now_ms, std::string(core::kVersion), "", unclean};
}

std::filesystem::path path(const std::filesystem::path& data_dir) { return data_dir / paths::kRunStateFile; }

RunState load(const std::filesystem::path& file) {
  auto text = files::read_all(file);
  if (!text) {
    // Something there that cannot be read (a folder, a FIFO, a file closed to us) would stop
    // every write of the record, and with it the crash detection: it goes aside as any
    // state file would.
    if (text.error().kind() != ErrorKind::NotFound) paths::set_aside_unreadable(file, text.error());
    return {};
  }
  return parse(*text).value_or(RunState{});
}

void save(const std::filesystem::path& file, const RunState& record) {
  if (file.has_parent_path()) (void)files::create_dirs(file.parent_path());
  std::filesystem::path temporary = file;
  temporary.replace_extension("tmp");
  if (!files::write_all(temporary, serialize(record))) return;
  (void)files::replace(temporary, file);
}

void set_risk(const std::filesystem::path& file, std::string_view word) {
  RunState record = load(file);
  if (record.risk == word) return;
  record.risk = std::string(word);
  save(file, record);
}

void mark_clean_exit(const std::filesystem::path& file) {
  RunState record = load(file);
  record.running = false;
  record.risk.clear();
  record.unclean = 0;
  save(file, record);
}

RunStart begin_run(const std::filesystem::path& file, const Clock& clock) {
  const std::int64_t now = clock.now_ms();
  // A clock before 1970 counts as 0, since the cast would turn -1 into a huge unsigned time.
  RunStart start = assess(load(file), now < 0 ? 0 : static_cast<std::uint64_t>(now));
  // From here the old record is gone from disk; start.previous is the copy that remains.
  save(file, start.current);
  return start;
}

void reset_unclean_count(const std::filesystem::path& file) {
  RunState record = load(file);
  if (record.unclean == 0) return;
  record.unclean = 0;
  save(file, record);
}

RunStart assess(const RunState& previous, std::uint64_t now_ms) {
  RunStart start;
  start.previous = previous;
  start.current = start_record(previous, now_ms);
  start.unclean_exit = previous.running;
  // The count already includes the run just lost: the first crash gives 1, the second 2 and safe
  // mode. A crash under a risk word never starts it, even with 2 carried on.
  start.safe_mode = previous.running && previous.risk.empty() && start.current.unclean >= 2;
  return start;
}

void truncate_to_char_boundary(std::string& text, std::size_t length) {
  if (length >= text.size()) return;
  text.resize(text::floor_char_boundary(text, length));
}

std::string shorten_crash_report(std::string text) {
  if (text.size() <= kCrashReportBytes) return text;
  truncate_to_char_boundary(text, text::floor_char_boundary(text, kCrashReportBytes));
  // The mark is added after the cut, so the result can reach 6004 bytes: 6000, the line feed and
  // three for "…".
  text += "\n…";
  return text;
}

void RiskMarker::mark(std::string_view word) {
  if (current_ == kRiskPreview && word != kRiskPreview) return;
  // Set before the comparison below, so a repeated word renews its time without another store:
  // "capture" marked at 1000 and again at 2000 ends at 4500, not 3500.
  deadline_ = clock_->monotonic_ms() + lifetime_of(word);
  if (word == current_) return;
  current_ = std::string(word);
  store_(current_);
}

void RiskMarker::tick() {
  if (!deadline_ || clock_->monotonic_ms() < *deadline_) return;
  deadline_.reset();
  current_.clear();
  store_("");
}

}  // namespace talvo_browser::core::runstate
