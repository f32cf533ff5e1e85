#pragma once
// One import, from the user's choice to its result: read on a thread of its own, from copies
// of the other browser's databases, and handed back whole to whoever merges it on the UI
// thread. The reading touches no shared state and logs nothing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bookmarks/bookmarks.h"
#include "core/clock.h"
#include "core/history/operations.h"
#include "core/importer/sources.h"
#include "core/result.h"

namespace talvo_browser::core::importer {

namespace fs = std::filesystem;

// The newest history entries one import takes.
inline constexpr std::int64_t kMaxHistoryRows = 20000;
// Chromium counts microseconds from 1601-01-01; this many milliseconds lie before 1970.
inline constexpr std::int64_t kChromiumEpochOffsetMs = 11644473600000;

inline constexpr const char* kChromiumHistory =
    "SELECT url, title, visit_count, last_visit_time FROM urls\n"
    "         WHERE hidden = 0 ORDER BY last_visit_time DESC LIMIT ?1";
inline constexpr const char* kFirefoxHistory =
    "SELECT url, COALESCE(title, ''), visit_count, last_visit_date FROM moz_places\n"
    "         WHERE last_visit_date IS NOT NULL AND hidden = 0 AND url LIKE 'http%'\n"
    "         ORDER BY last_visit_date DESC LIMIT ?1";

inline constexpr std::string_view kBookmarksPrefix = "Dấu trang: ";
inline constexpr std::string_view kHistoryPrefix = "Lịch sử: ";
// The one error of an import whose profile the scan no longer offers; {} is the path.
inline constexpr std::string_view kProfileGone = "Không còn tìm thấy hồ sơ này trên máy: {}";

// Unix milliseconds of the two browsers' visit times (microseconds since 1601 and since 1970).
constexpr std::int64_t chromium_time_ms(std::int64_t micros) { return micros / 1000 - kChromiumEpochOffsetMs; }
constexpr std::int64_t firefox_time_ms(std::int64_t micros) { return micros / 1000; }

struct ImportResult {
  std::optional<std::vector<bookmarks::Bookmark>> bookmarks;  // root folders; none when not asked or failed
  std::optional<std::vector<history::ImportedVisit>> history;  // newest first; likewise
  std::vector<std::string> errors;  // at most one bookmark error, then at most one history error
};

struct ImportJob {
  std::string browser;  // the table id, or "firefox"
  std::string label;    // the browser's name (source_label)
  bool firefox = false;
  std::string path;  // the profile folder, as the scan offered it
  bool bookmarks = false;
  bool history = false;
  std::string target_profile;
  std::optional<std::uint64_t> reply;  // the page's web view; none for the automatic import
  // Where the scan that must still offer (browser, path) looks; none when there is no home.
  std::optional<ScanRoots> roots;
};

// A job for this browser id: its label and engine follow from the id.
ImportJob make_job(std::string browser, std::string path, bool bookmarks, bool history, std::string target_profile,
                   std::optional<std::uint64_t> reply, std::optional<ScanRoots> roots);

// What the UI thread receives at the end of an import.
struct ImportFinished {
  std::optional<std::uint64_t> reply;
  std::string target_profile;
  std::string folder_title;  // "Từ " and the label
  ImportResult result;
};

// The newest visits of a copy of the history database, at most kMaxHistoryRows; rows that do
// not read as expected are passed over, and a failure while stepping ends the list.
Result<std::vector<history::ImportedVisit>> read_history(const fs::path& database, bool firefox);

// Bookmarks (when asked), then history (when asked); each failure is one error and the
// other half still runs.
ImportResult run(bool firefox, const fs::path& path, bool bookmarks, bool history, const Clock& clock);

// The thread's body: reads nothing unless a fresh scan of the job's roots still offers its
// (browser, path), runs the import and hands the result to `post`, always exactly once.
void import_thread(const ImportJob& job, const std::function<void(ImportFinished)>& post,
                   const Clock& clock = system_clock());

}  // namespace talvo_browser::core::importer
