#pragma once
// Every download from its start to its end, on the UI thread: the engine's reports and the
// saved pictures become changes of the download list, the shell hears of starts and ends, the
// open downloads pages are refreshed and downloads.json is saved, each paced.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"
#include "platform/desktop.h"

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::downloads {

inline constexpr std::string_view kLogTarget = "talvo_browser::win::downloads";

// The engine began a download for the tab (`view`).
void on_download_started(app::AppState& app, std::uint64_t view, std::uint64_t download, const std::string& url,
                         const std::string& path, std::int64_t total);
// Bytes arrived: the downloads pages are due, the shell at most every 300 ms, the file not.
void on_download_progress(app::AppState& app, std::uint64_t download, std::int64_t received, std::int64_t total);
// A state word repeating the record's own changes nothing.
void on_download_state(app::AppState& app, std::uint64_t download, const std::string& state, std::uint32_t reason,
                       const std::string& path);
// A picture saving thread's outcome: a new record, finished at once.
void on_image_saved(app::AppState& app, std::uint64_t view, const std::string& url, const std::string& path,
                    std::uint64_t size, bool ok);

// After every change of a record's state: the kept operation of a finished download is let
// go (a failed one stays kept for a retry), the log line, "downloadDone" to the shell, the
// parked views released, every mark set. Nothing for an unknown id.
void notify(app::AppState& app, std::uint64_t id);

// The "downloads" message of the downloads pages: every record, private ones too.
core::json::Value list_message(const app::AppState& app);
// Sends the list to every open downloads page; unforced only when the list changed and 500 ms
// have passed since the last send.
void refresh_pages(app::AppState& app, bool force);
// Writes downloads.json after a change; unforced at most every 3 s.
void save_list(app::AppState& app, bool force);
// The tabs of every window that show the downloads page in a live view.
std::vector<std::uint64_t> downloads_page(app::AppState& app);

// The downloadDir setting when it holds more than white space (as it stands), else the
// user's Downloads folder; empty when there is neither.
std::string default_folder(platform::Desktop& desktop, std::string_view setting);

}  // namespace talvo_browser::win::downloads
