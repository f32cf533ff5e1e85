/*
 * Holds the fixed browser tables for the two systems and turns scan results into the JSON message
 * a page receives. The scan takes one of the tables, and its order becomes the order of the reply.
 * The browsers it finds then pass through sources_message, which builds one object per browser
 * with browser_json. Labels for ids are looked up separately from any scan.
 */
#include "core/importer/sources.h"

#include <array>

namespace talvo_browser::core::importer {
namespace {

// The last field decides how the scan reads a row: the Opera rows are one profile each, the others
// are searched for several. Ids must be unique, since source_label returns the first match.
constexpr std::array<BrowserSource, 8> kWindows = {{
    {"chrome", "Google Chrome", "Google\\Chrome\\User Data", Root::Local, false},
    {"edge", "Microsoft Edge", "Microsoft\\Edge\\User Data", Root::Local, false},
    {"coccoc", "Cốc Cốc", "CocCoc\\Browser\\User Data", Root::Local, false},
    {"brave", "Brave", "BraveSoftware\\Brave-Browser\\User Data", Root::Local, false},
    {"vivaldi", "Vivaldi", "Vivaldi\\User Data", Root::Local, false},
    {"chromium", "Chromium", "Chromium\\User Data", Root::Local, false},
    {"opera", "Opera", "Opera Software\\Opera Stable", Root::Roaming, true},
    {"operagx", "Opera GX", "Opera Software\\Opera GX Stable", Root::Roaming, true},
}};

// Cốc Cốc and Opera GX keep no folder on this system.
constexpr std::array<BrowserSource, 6> kLinux = {{
    {"chrome", "Google Chrome", "google-chrome", Root::Local, false},
    {"edge", "Microsoft Edge", "microsoft-edge", Root::Local, false},
    {"brave", "Brave", "BraveSoftware/Brave-Browser", Root::Local, false},
    {"vivaldi", "Vivaldi", "vivaldi", Root::Local, false},
    {"chromium", "Chromium", "chromium", Root::Local, false},
    {"opera", "Opera", "opera", Root::Local, true},
}};

}  // namespace

std::span<const BrowserSource> windows_browsers() { return kWindows; }

const SourceTable& windows_table() {
  // The table holds only views, which stay valid because the rows and strings they point to live
  // as long as the program.
  static const SourceTable table{kWindows, "Mozilla\\Firefox", Root::Roaming};
  return table;
}

const SourceTable& linux_table() {
  // Roaming means the home folder here, so this resolves to ".mozilla/firefox" beneath it, while
  // the browser rows lie under the configuration home.
  static const SourceTable table{kLinux, ".mozilla/firefox", Root::Roaming};
  return table;
}

std::string_view source_label(std::string_view id) {
  if (id == kFirefoxId) return kFirefoxName;
  // The Windows rows serve on both systems because they include every id of the other table.
  // "coccoc" is therefore labelled "Cốc Cốc" even where no scan can find it.
  for (const BrowserSource& row : kWindows) {
    if (row.id == id) return row.name;
  }
  return kOtherBrowserName;
}

std::string_view engine_word(ImportEngine engine) {
  return engine == ImportEngine::Firefox ? "firefox" : "chromium";
}

json::Value browser_json(const ImportBrowser& browser) {
  json::Value profiles = json::Value::array();
  for (const ImportProfile& p : browser.profiles) {
    profiles.push_back(json::Value{{"name", p.name},
                                   {"path", p.path},
                                   {"hasBookmarks", p.has_bookmarks},
                                   {"hasHistory", p.has_history}});
  }
  return json::Value{{"id", browser.id},
                     {"name", browser.name},
                     {"engine", engine_word(browser.engine)},
                     {"profiles", std::move(profiles)}};
}

json::Value sources_message(std::span<const ImportBrowser> browsers) {
  // Starting from an explicit array makes an empty scan come out as an empty list under
  // "browsers".
  json::Value list = json::Value::array();
  for (const ImportBrowser& b : browsers) list.push_back(browser_json(b));
  return json::Value{{"browsers", std::move(list)}, {"type", "importSources"}};
}

}  // namespace talvo_browser::core::importer
