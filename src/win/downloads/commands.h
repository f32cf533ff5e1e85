#pragma once
// What the user does to downloads from the shell's popup and the downloads page: one record
// at a time (open, show, pause, resume, cancel, remove, retry), the list as a whole, the list
// itself for a page, and the download folder.

#include <cstdint>
#include <optional>
#include <string_view>

namespace talvo_browser::core::downloads {
struct Download;
}

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::downloads {

// The "downloads" message, the finished files looked at first for at most 120 ms: to the
// page's view that asked (`page`), else to every downloads page at once.
void on_downloads_request(app::AppState& app, std::optional<std::uint64_t> page);
// Opens the finished file (a program only after a Yes) or shows it in its folder; a file gone
// from the disk marks its record missing instead.
void open_file(app::AppState& app, std::uint64_t id, bool show);
// "pause", "resume" or "cancel" of the running download; false when nothing acted.
bool control_download(app::AppState& app, std::uint64_t id, std::string_view action);
// Drops the record and fetches its address again: with the saver that made it, else with the
// engine in a tab of the record's profile and mode.
void retry(app::AppState& app, std::uint64_t id);

// The media saver stands above the downloads, whose names, folder and records it uses: a retry
// of a record it made runs the save the wiring lists here (wiring/start/saver_hooks.cpp).
struct SaverHooks {
  // The audio (else video) file at the record's address saved again as it was first saved.
  void (*save_media_again)(app::AppState&, const core::downloads::Download& record, bool audio) = nullptr;
};
const SaverHooks& saver_hooks();

// downloadAction: every other word, and every unknown id, does nothing.
void download_action(app::AppState& app, std::uint64_t id, std::string_view action);
// downloadsMenu: "page"/"webview", "clear", "folder", "clearAll".
void downloads_menu(app::AppState& app, std::string_view action);
// pickDownloadDir: reset empties the setting without a dialog; else the folder picker.
void pick_download_dir(app::AppState& app, bool reset);

}  // namespace talvo_browser::win::downloads

namespace talvo_browser::win::commands {
// Removes every record that is not running or paused; the files stay.
void clear_downloads(app::AppState& app);
}  // namespace talvo_browser::win::commands
