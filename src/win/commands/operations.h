#pragma once
// The commands' operations that take no command type: where a command came from, the profile
// it concerns, the first state of the internal pages, the commands of one tab's page, the
// address bar's suggestions... A unit that needs only these parses none of the command types
// (commands.h holds the dispatcher, chrome_commands.h and the others the operations that take
// a command of one group).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/json/value.h"
#include "core/profiles.h"

namespace talvo_browser::win::app {
struct AppState;
}
namespace talvo_browser::core::tabs {
class TabList;
}

namespace talvo_browser::win::commands {

inline constexpr std::string_view kLogTarget = "talvo_browser::win::commands";

// Where a command came from: a window's own chrome (also what the program sends itself), the
// popup layer (directly or nested in a popup action), or an internal page shown in a tab,
// with that tab's id, which is also its web view's id and where answers go.
struct CmdSource {
  enum Kind : std::uint8_t { Shell, Popup, Page };
  Kind kind = Shell;
  std::uint64_t view = 0;  // Page only

  constexpr CmdSource(Kind k = Shell) : kind(k) {}  // NOLINT: a kind without a page converts
  static constexpr CmdSource page(std::uint64_t tab) {
    CmdSource s(Page);
    s.view = tab;
    return s;
  }
  friend constexpr bool operator==(CmdSource, CmdSource) = default;
  // "Shell", "Popup", "Page(12)", as the recent-actions notes write it.
  std::string label() const;
};

// The picture bytes of a newtabUpload data URL ("data:image/...;base64," and canonical
// Base64 of at most 16 MiB of text, a PNG, JPEG, GIF or WebP picture), or none.
std::optional<std::string> newtab_picture(std::string_view data);
// Stores the picture as the new-tab background and names it in `newtabBg`; a picture that
// breaks the rules changes nothing and is not answered.
void newtab_upload(app::AppState& app, std::string_view data);
// Drops every side app with that id from the settings.
void remove_side_app(app::AppState& app, std::string_view id);
void side_app_remove(app::AppState& app, std::string_view id);
// A site's style boost removed, and the elements hidden on a site shown again.
void remove_boost(app::AppState& app, std::string_view host);
void zap_reset(app::AppState& app, std::string_view host);
// While another profile remains: the profile's tabs close, it leaves the store (saved) and
// its web data folder is removed.
void delete_profile(app::AppState& app, std::string_view id);

// The first state of an internal page that announced itself: {"type":"ui","motion"} always
// first, then what that page shows.
void page_ready(app::AppState& app, std::string_view page, std::uint64_t view);
// The state that an internal page's document carries for its first paint (JSON text), for the
// environment whose view asks: the new-tab page's "newtab" message; none for the other pages.
std::optional<std::string> page_first_state(app::AppState& app, std::string_view page, std::string_view environment);
// The same for the new-tab page of a profile's (not private) tab.
std::optional<std::string> newtab_first_state(app::AppState& app, std::string_view profile);

// The contentInsets rule: the shell scale for the window's logical client width and the
// page's reported viewport width, and an inset multiplied by it within 0..4000.
double shell_scale(double client_width, std::optional<double> vw);
double scaled_inset(double inset, double scale);

// The browser engine's version text (empty when it cannot be read).
std::string engine_version(const app::AppState& app);

// The profile a command concerns: the sending page's tab, else the current window's active
// tab; none for a private tab or when no tab is found.
std::optional<std::string> command_profile(const app::AppState& app, CmdSource source);
// (view id, profile id) of the tab whose web view sent the command, only from a page.
std::optional<std::pair<std::uint64_t, std::string>> sender_profile(const app::AppState& app, CmdSource source);
// The id when a profile with exactly that id exists.
std::optional<std::string> existing_profile(const std::optional<std::string>& id,
                                            const core::profiles::ProfileStore& store);
// The previous result when set; else, from a page, the profile of its tab in these tabs.
std::optional<std::string> page_tab_profile(std::optional<std::string> previous, bool from_page,
                                            std::uint64_t view, const core::tabs::TabList& tabs);

// Scans for other browsers and answers the page {"browsers":[...],"type":"importSources"},
// keeping what it offered as the imports that page may ask for.
void import_scan(app::AppState& app, CmdSource source);
// Whether the page's last scan offered this browser's profile at exactly this path.
bool import_offered(const app::AppState& app, std::uint64_t view, std::string_view browser, std::string_view path);
// The page is gone: what its scans offered goes with it.
void forget_import_offers(app::AppState& app, std::uint64_t view);

// The zoom after a step of delta (0: back to 1), on whole percents within 0.25..5.
double next_zoom(double current, double delta);
// The commands of one tab's page; each does nothing when the tab or its view is gone.
void zoom_active_tab(app::AppState& app, double delta);
void close_find(app::AppState& app);
void reload_tab(app::AppState& app, std::uint64_t tab);
void duplicate_tab(app::AppState& app, std::uint64_t id);
void move_tab_to_profile(app::AppState& app, std::uint64_t id, const std::string& profile);
// A new tab in the profile; a new-tab page that sent it closes.
void switch_profile(app::AppState& app, const std::string& profile, CmdSource source);
void go_home(app::AppState& app);
void stop_active_tab(app::AppState& app);

// The suggestions for typed text: {"type":"suggestions","inline","items","query"}. Kinds, in
// order: url, search, internal, tab, bookmark, history (the last two of the active tab's
// profile; no history for a private tab), no address twice, at most eight.
core::json::Value suggestions(app::AppState& app, std::string_view query);

}  // namespace talvo_browser::win::commands
