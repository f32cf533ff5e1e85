#pragma once
// The download list: the browser's own record of every file it brought onto the disk, newest
// first. It only follows the transfers (the web engine and the saving threads do them), lives
// on the UI thread, and is kept in downloads.json. Every operation takes "now" (Unix ms) from
// the caller; elapsed times never go below 0, so a clock that steps back fails nothing.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"
#include "core/result.h"

namespace talvo_browser::core::downloads {

// The state words; every test of a state compares the whole text.
inline constexpr std::string_view kProgress = "progress";
inline constexpr std::string_view kPaused = "paused";
inline constexpr std::string_view kDone = "done";
inline constexpr std::string_view kFailed = "failed";
inline constexpr std::string_view kCancelled = "cancelled";

// The web engine's interrupt reason for a pause by the user: a "failed" with it is a pause.
inline constexpr std::uint32_t kReasonUserPaused = 28;

// At most this many records stay once the oldest finished ones are dropped.
inline constexpr std::size_t kMaxRecords = 400;

inline constexpr std::string_view kClosedWhileLoading = "Talvo đã đóng khi đang tải";
inline constexpr std::string_view kFileNotFound = "Tải xong nhưng không thấy tệp — có thể đã bị phần mềm bảo vệ chặn";
inline constexpr std::string_view kInterrupted = "Lượt tải bị ngắt giữa chừng";

struct Download {
  std::string url;
  std::string path;   // full path on disk: proposed or chosen first, later the one reported
  std::string file;   // display name (file_name_for of path and url)
  std::string state;  // one of the state words
  std::string error;  // the failure text; empty unless "failed"
  std::uint64_t id = 0;
  std::int64_t received = 0;  // never below 0
  std::int64_t total = 0;     // 0 or less: unknown
  std::uint64_t started = 0;  // Unix ms of the add
  std::uint64_t ended = 0;    // Unix ms of the move to a finished state; 0 while active
  double speed = 0;           // smoothed bytes per second; 0 unless "progress"
  std::uint64_t tab_id = 0;   // 0 for records read from the file
  std::int64_t speed_base_bytes = 0;
  std::uint64_t speed_base_time = 0;
  std::uint64_t last_progress = 0;  // Unix ms when received last grew or "progress" began
  bool missing = false;             // the finished file is gone from the disk
  bool recent = false;              // from this run and not yet cleared from the shell's list
  bool is_private = false;          // from a private tab: never written to the file
  std::uint8_t complete_seen = 0;   // consecutive polls that found the finished file

  // "progress" or "paused".
  bool active() const;
  // Running with bytes in, and either all of the known total, or an unknown total and no
  // byte for more than 2999 ms.
  bool looks_complete(std::uint64_t now) const;
  friend bool operator==(const Download&, const Download&) = default;
};

// What the tick read from one running transfer of the web engine.
struct DownloadSnapshot {
  std::optional<std::uint64_t> file_size;  // of a regular file at the result path, when looked at
  std::string path;                        // the result path the transfer reports; may be empty
  std::string state;                       // a state word
  std::int64_t received = 0;
  std::int64_t total = 0;
  std::uint32_t reason = 0;  // the interrupt reason
  bool unreadable = false;   // the byte count could not be read (state "progress", counts 0)
};

enum class PollResult : std::uint8_t { Unchanged = 0, Counts = 1, State = 2 };

// The failure text for a web-engine interrupt reason.
std::string_view failure_text(std::uint32_t reason);

class DownloadList {
 public:
  // Display order, index 0 the newest.
  const std::vector<Download>& records() const { return records_; }
  std::vector<Download>& records() { return records_; }
  // The first record with this id.
  Download* find(std::uint64_t id);
  const Download* find(std::uint64_t id) const;

  // A new "progress" record at the front; then, when the list held kMaxRecords or more, the
  // oldest finished records are dropped down to kMaxRecords (active ones never).
  void add(std::uint64_t id, std::string url, std::string path, std::int64_t total, std::uint64_t now,
           std::uint64_t tab_id = 0, bool is_private = false);
  // Every record with this id.
  void remove(std::uint64_t id);
  // New counts; the speed is sampled at most every 900 ms (0.4 new + 0.6 old), and bytes
  // arriving for a paused record resume it. False for an unknown id.
  bool set_progress(std::uint64_t id, std::int64_t received, std::int64_t total, std::uint64_t now);
  // Moves a record to a state ("failed" with reason 28 is "paused"); an empty path keeps path
  // and file. Unknown ids are ignored.
  void set_state(std::uint64_t id, std::string_view state, std::uint32_t reason, std::string_view path,
                 std::uint64_t now);
  // Compares an active record with what the tick read: a running transfer is taken as done
  // only after two polls in a row found its whole file, and failed when the file stays away.
  PollResult poll(std::uint64_t id, const DownloadSnapshot& snapshot, std::uint64_t now);

  // downloads.json: a compact array of the records that are not private, thirteen keys each
  // in a fixed order; "[]" should the writer fail.
  std::string saved_records() const;
  // The list from the text of downloads.json, or the reader's error: a repeated key, a value
  // of the wrong type or text that is not one array. Records of id 0 or without an address
  // are dropped, the first 400 kept, unfinished ones failed as closed while loading.
  static json::Result<DownloadList> read(std::string_view text);
  // The same, with the empty list for text that cannot be read.
  static DownloadList load(std::string_view text);

  // The largest id in the list, 0 when it is empty.
  std::uint64_t largest_id() const;

  friend bool operator==(const DownloadList&, const DownloadList&) = default;

 private:
  void trim();
  std::vector<Download> records_;
};

// Clears "recent" on every record that is not active.
void clear_recent(DownloadList& list);

// A record as page messages carry it: the thirteen keys of downloads.json, in key order.
json::Value download_json(const Download& record);

// The process-wide id counter of downloads, saved pictures and saved media; it starts at 1.
std::atomic<std::uint64_t>& download_ids();
// The next id (one atomic fetch-and-add).
std::uint64_t take_download_id();

// The data folder's downloads.json read quietly (see paths::load_downloads), the counter
// raised past its ids.
DownloadList load_download_list(const std::filesystem::path& data_dir,
                                std::atomic<std::uint64_t>& ids = download_ids());

}  // namespace talvo_browser::core::downloads
