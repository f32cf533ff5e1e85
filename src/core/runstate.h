#pragma once
// run-state.json: how the last run ended. A run that dies before its clean-exit write
// leaves `running` true behind; the next start counts it, switches off the feature that was
// at risk, and after repeated crashes starts in safe mode.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/json/json.h"

namespace talvo_browser::core::runstate {

// The risk words and how long each marks its operation.
inline constexpr std::string_view kRiskPreview = "preview";  // a tab hover preview is captured
inline constexpr std::string_view kRiskCapture = "capture";  // a tab thumbnail is captured
inline constexpr std::string_view kRiskMemory = "memory";    // the task manager measures memory
inline constexpr std::string_view kRiskFrames = "frames";    // the task manager walks page frames

struct RunState {
  bool running = false;
  std::uint64_t started = 0;  // Unix ms of the start-up that wrote the record
  std::string version;
  std::string risk;           // empty, or the word of the risky operation in progress
  std::uint32_t unclean = 0;  // unclean exits in a row
  friend bool operator==(const RunState&, const RunState&) = default;
};

// ---- run-state.json: plain compact JSON, keys in the order running, started, version,
// risk, unclean.

std::string serialize(const RunState& record);
// The record of the text; any fault (bad JSON, a wrong type, a number out of range, a key
// twice) is an error here and gives the empty record to `load`.
json::Result<RunState> parse(std::string_view text);
const json::Record<RunState>& json_record(const RunState*);

// data directory + "run-state.json".
std::filesystem::path path(const std::filesystem::path& data_dir);

// The record of the file; the empty record when it is missing or does not parse (nothing is
// logged and the file stays as it is, for the next save to replace). Something in its place
// that cannot be read at all (a folder, a FIFO, a file closed to us) is logged and set aside
// as run-state.bad, since no save could replace it.
RunState load(const std::filesystem::path& file);

// Writes the record, creating the folder first. The text goes to run-state.tmp, which is
// then renamed over the file: a write cut short leaves the previous record whole, so an
// interrupted start-up write cannot hide a crash loop. Failures are ignored.
void save(const std::filesystem::path& file, const RunState& record);

// Stores the risk word; writes only when it differs from the stored one.
void set_risk(const std::filesystem::path& file, std::string_view word);

// The record of a clean exit: not running, no risk, no unclean exits; started and version
// kept as they were.
void mark_clean_exit(const std::filesystem::path& file);

// Once a run has lived a while: its own crash will count as the first. Writes only when
// the count is not already 0.
void reset_unclean_count(const std::filesystem::path& file);

// The record the start-up writes after `previous`: running, started now, this version, no
// risk, and the unclean count carried on (saturating, never wrapping to 0).
RunState start_record(const RunState& previous, std::uint64_t now_ms);

// What the start-up learns from the previous record.
struct RunStart {
  RunState previous;
  RunState current;
  bool unclean_exit = false;  // the previous run did not exit cleanly
  bool safe_mode = false;     // two or more unclean exits in a row without a risk word
};

RunStart assess(const RunState& previous, std::uint64_t now_ms);

// The start-up write: reads the previous record, saves the new one and tells what the
// previous one means.
RunStart begin_run(const std::filesystem::path& file, const Clock& clock);

// Cuts `text` to `length` bytes; a length inside a character moves down to its start, so
// the text stays valid UTF-8.
void truncate_to_char_boundary(std::string& text, std::size_t length);

// The crash report as the recovery page shows it: at most 6000 bytes, cut on a character
// boundary and then marked with a line feed and "…".
std::string shorten_crash_report(std::string text);

// Sets a risk word for a while and clears it when its time is up, writing each change to
// the record through `store`.
class RiskMarker {
 public:
  using Store = std::function<void(std::string_view word)>;
  RiskMarker(const Clock& clock, Store store) : clock_(&clock), store_(std::move(store)) {}

  // "preview" holds 3000 ms, "capture" and "memory" 2500 ms. While "preview" is current
  // every other word is ignored; the current word only renews its deadline.
  void mark(std::string_view word);
  // From the periodic tick: clears the word once its deadline has passed.
  void tick();
  const std::string& current() const { return current_; }

 private:
  const Clock* clock_;
  Store store_;
  std::string current_;
  std::optional<std::int64_t> deadline_;  // monotonic ms
};

}  // namespace talvo_browser::core::runstate
