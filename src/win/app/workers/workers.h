#pragma once
// Folder app/workers/: the worker threads' jobs, the site-icon store with its start-up
// conversion, and the update status; their results are dispatched by the loop
// (wiring/loop/worker_results.h). The floor of app/: of its other sub-folders it includes only
// the delivery of messages to pages (chrome/messages.h).
// Like the rest of app/, operations that features and commands call: below the command
// dispatcher and the wiring, it includes neither.
//
// Starting the worker threads whose results come back as application events. Each start runs
// on the UI thread: it decides whether a thread starts at all (a job already running, a
// throttle, a setting), copies what the thread needs out of the state, and hands the job to
// the body of the services' job table on a thread of its own. The busy flags it sets are
// cleared only by the handling of the job's result (wiring/loop/worker_results.h, update_status.h), or at
// once when the thread cannot be started.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/importer/sources.h"
#include "core/json/value.h"
#include "win/state/fwd.h"
#include "win/state/records.h"

namespace talvo_browser::win::app {

// Starts the body on a thread of its own; the WARN text when the system refused the thread.
std::optional<std::string> failed_start(AppState& app, std::string_view name, std::function<void()> body);

// The built-in update manifest; the updateFeed setting overrides it.
inline constexpr std::string_view kUpdateManifestUrl = "https://download.talvo.vn/download/talvo-browser/latest.json";

inline constexpr std::int64_t kNewsFreshSeconds = 900;
inline constexpr std::int64_t kUpdateCheckSpacingSeconds = 3600;
inline constexpr std::uint64_t kResolveAgainMs = 120000;
inline constexpr std::size_t kResolveTableSize = 128;
inline constexpr std::uint32_t kResolutionsAtOnce = 4;
inline constexpr std::uint16_t kResolvePort = 443;

// The cached news when there is a cache, fresh or stale; a fetch starts (one at a time) when
// forced, when there is no cache, or when it is 900 seconds old or more.
std::optional<std::vector<NewsItem>> refresh_news(AppState& app, bool force);

// Where the import scan looks: the platform's user folders; none without a home.
std::optional<core::importer::ScanRoots> import_roots(const AppState& app);

// Starts one import into the target profile; nothing keeps two from running at once. A page
// that asked (reply) gets "importDone" in the end, or at once when no thread could start.
void start_import(AppState& app, std::string_view browser, std::string path, bool bookmarks, bool history,
                  std::string target_profile, std::optional<std::uint64_t> reply);

// Start-up's jobs: the filter-list update (downloading when due) and, with automatic sync
// on and a source chosen, an import from that browser with no page to answer.
void start_first_workers(AppState& app);

// Dropped, a forced one too, while an update of the lists runs.
void start_filter_update(AppState& app, bool download, bool force);

// Dropped while a check runs. Every start holds the automatic check off for an hour.
void start_update_check(AppState& app, bool manual);
// The clean-up of earlier updates' leftovers, once at start-up.
void start_update_cleanup(AppState& app);

// Fetches the icons of the hosts that have no icon file yet; dropped while a fetch runs.
void start_site_icon_fetch(AppState& app, std::vector<std::string> hosts);

// Warms the system's name cache for the host: at most once per host every 120 seconds and at
// most four at a time; nothing in safe mode or with preload off.
void preresolve_host(AppState& app, std::string_view host);

// Whether the host (already trimmed and in small letters) may be resolved now, recording it
// when it may. Only valid public host names ever enter the table, which holds at most 128.
bool throttle(std::unordered_map<std::string, std::uint64_t>& table, std::string_view key, std::uint64_t now_ms);

// The resolutions running now, process-wide: raised by the UI thread before a resolution
// thread starts, lowered by the thread as it ends.
std::atomic<std::uint32_t>& resolutions_in_flight();

// What one import added, as the page that asked for it learns it.
struct ImportSummary {
  std::vector<std::string> errors;
  std::uint64_t bookmarks = 0;  // bookmarks added
  std::uint64_t history = 0;    // history rows merged
};

// {"bookmarks", "errors", "history"}.
core::json::Value import_result_json(const ImportSummary& summary);

}  // namespace talvo_browser::win::app
