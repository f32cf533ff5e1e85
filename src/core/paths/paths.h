#pragma once
// Where the browser keeps its per-user state: the data directory and the fixed names in it.
// Each program's entry works the data directory out once and passes it on; everything below
// takes it as an argument, so a test hands the folder it made and nothing reads the
// environment behind the caller's back.

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace talvo_browser::core::paths {

namespace fs = std::filesystem;

// Fixed names inside the data directory (each file's owner gives its content).
inline constexpr std::string_view kSettingsFile = "settings.json";
inline constexpr std::string_view kSessionFile = "session.json";
inline constexpr std::string_view kCrashedSessionFile = "session.crashed.json";
inline constexpr std::string_view kProfilesFile = "profiles.json";
inline constexpr std::string_view kRunStateFile = "run-state.json";
inline constexpr std::string_view kDownloadsFile = "downloads.json";
inline constexpr std::string_view kUsageFile = "usage.json";
inline constexpr std::string_view kStatsFile = "stats.json";
inline constexpr std::string_view kNewTabBackgroundFile = "newtab-bg.img";
inline constexpr std::string_view kVaultKeyFile = "vault.key";
inline constexpr std::string_view kLogsDir = "Logs";
inline constexpr std::string_view kProfilesDir = "Profiles";
inline constexpr std::string_view kWebViewDir = "WebView";
inline constexpr std::string_view kFiltersDir = "Filters";
inline constexpr std::string_view kThumbnailsDir = "Thumbnails";
inline constexpr std::string_view kSiteIconsDir = "site-icons";
inline constexpr std::string_view kUpdatesDir = "Updates";
// Inside a profile's folder.
inline constexpr std::string_view kBookmarksFile = "bookmarks.json";
inline constexpr std::string_view kHistoryFile = "history.sqlite";
inline constexpr std::string_view kExtensionsFile = "extensions.json";
inline constexpr std::string_view kExtensionsDir = "Extensions";

// The folder name of the data directory under the user's data home.
inline constexpr std::string_view kDataDirName = "TalvoBrowser";

// TALVO_DATA_DIR exactly as set, when it is valid UTF-8 and not blank; otherwise
// "TalvoBrowser" under the XDG data home ($XDG_DATA_HOME when absolute, else
// ~/.local/share), or under the temporary folder when there is no home. Not created. Read
// by the entries only.
fs::path data_dir_from_environment();

fs::path logs_dir(const fs::path& data_dir);
fs::path downloads_file(const fs::path& data_dir);
fs::path stats_file(const fs::path& data_dir);
fs::path webview_dir(const fs::path& data_dir);

// Profiles/<id reduced to 0-9 A-Z a-z _ ->, or Profiles/default when nothing is left.
fs::path profile_dir(const fs::path& data_dir, std::string_view profile_id);
// Whether profile_dir gives a folder of this name to some profile id.
bool is_profile_dir_name(std::string_view name);

// The Filters folder, created with its parents (a failure is ignored: the later write
// into it reports it).
fs::path filters_dir(const fs::path& data_dir);

// dir/<id>.txt
fs::path filter_file(const fs::path& dir, std::string_view list_id);

// A new, empty folder "talvo-import-<pid>-<ms>-<n>" under the temporary folder; the
// counter makes two calls in one millisecond differ. The error of the creation otherwise.
Result<fs::path> import_temp_dir();

}  // namespace talvo_browser::core::paths
