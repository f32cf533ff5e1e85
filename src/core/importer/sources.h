#pragma once
// The other browsers an import can read from: where each keeps its data, and what the scan
// offers of it. Two tables share one shape: the Windows one, whose folders lie under the
// Local and Roaming AppData folders, and the one of this system, whose folders lie under the
// configuration home and the home folder. Passwords and cookies are never read.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"

namespace talvo_browser::core::importer {

namespace fs = std::filesystem;

// Which of the two scan roots a folder lies under.
enum class Root : std::uint8_t {
  Local,    // Windows: Local AppData; here: the configuration home
  Roaming,  // Windows: Roaming AppData; here: the home folder
};

// The two folders every table's folders are joined onto.
struct ScanRoots {
  fs::path local;
  fs::path roaming;
};

struct BrowserSource {
  std::string_view id;
  std::string_view name;    // shown to the user
  std::string_view folder;  // relative to its root, parts split at "\" (and "/")
  Root root = Root::Local;
  bool single_profile = false;  // the folder is the one profile: no "Local State", no subfolders
};

// A table the scan walks: the Chromium-family rows in reply order, then Firefox.
struct SourceTable {
  std::span<const BrowserSource> browsers;
  std::string_view firefox_folder;  // holds "profiles.ini"
  Root firefox_root = Root::Roaming;
};

inline constexpr std::string_view kFirefoxId = "firefox";
inline constexpr std::string_view kFirefoxName = "Mozilla Firefox";
inline constexpr std::string_view kOtherBrowserName = "Trình duyệt khác";

// The eight rows as Windows lays them out.
std::span<const BrowserSource> windows_browsers();
const SourceTable& windows_table();
// This system's rows: the browsers that have a folder here, in the same order.
const SourceTable& linux_table();

// The name an import from this id is labelled with: its row's name (of the eight), "Mozilla
// Firefox" for "firefox", "Trình duyệt khác" for any other id.
std::string_view source_label(std::string_view id);

enum class ImportEngine : std::uint8_t { Chromium, Firefox };
std::string_view engine_word(ImportEngine engine);  // "chromium", "firefox"

struct ImportProfile {
  std::string name;
  std::string path;  // the profile folder; a page sends it back unchanged
  bool has_bookmarks = false;
  bool has_history = false;
  friend bool operator==(const ImportProfile&, const ImportProfile&) = default;
};

struct ImportBrowser {
  std::string id;
  std::string name;
  ImportEngine engine = ImportEngine::Chromium;
  std::vector<ImportProfile> profiles;  // never empty
  friend bool operator==(const ImportBrowser&, const ImportBrowser&) = default;
};

// {"id", "name", "engine", "profiles": [{"name", "path", "hasBookmarks", "hasHistory"}]}
json::Value browser_json(const ImportBrowser& browser);
// {"browsers": [...], "type": "importSources"}
json::Value sources_message(std::span<const ImportBrowser> browsers);

}  // namespace talvo_browser::core::importer
