#pragma once
// Operations of other parts that tabs and the dispatcher call, declared apart from their
// owners' headers so that tabs need not include them. Each keeps its owner's name and arguments.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "win/state/events.h"
#include "win/state/state.h"
#include "win/media/media.h"

namespace talvo_browser::win::app {

// Pictures and the overview.
void capture_tab_thumbnail(AppState& app, std::uint64_t tab);
void schedule_tab_timer(AppState& app, std::uint64_t tab, std::chrono::nanoseconds delay);
void save_thumbnail(AppState& app, std::uint64_t view, ImageStore::Bytes bytes);
void overview_ready(AppState& app);
core::json::Value tab_preview_json(AppState& app, std::uint64_t tab);
void enter_overview(AppState& app);

void on_link_card(AppState& app, std::string url, std::optional<LinkPreview> card);

// The history and site-icon stores of a profile (never called for private tabs).
void record_history_visit(AppState& app, std::string_view profile, std::string_view url, std::string_view title);
void record_history_title(AppState& app, std::string_view profile, std::string_view url, std::string_view title);
void store_site_icon(AppState& app, std::string_view host, std::span<const std::uint8_t> png);

}  // namespace talvo_browser::win::app

namespace talvo_browser::win::side {
// True when the event belonged to one of the side panel's app views and was handled.
bool on_panel_event(app::AppState& app, app::AppEvent& event);
// The title bar's state message, and the panel opened on one app.
void push_side_state(app::AppState& app);
void open_panel(app::AppState& app, std::string_view app_id);
}  // namespace talvo_browser::win::side


namespace talvo_browser::win::limits {
void reset_view(app::AppState& app, std::uint64_t view);
void push_state(app::AppState& app, std::uint64_t view);
}  // namespace talvo_browser::win::limits


// What the page context menu asks of the windows and side panel work.
namespace talvo_browser::win::app {
// The pointer on the screen; none when it cannot be read.
std::optional<platform::PhysicalPoint> pointer_position(AppState& app);
// Forgets the button presses seen so far, so that the right-click that opened a menu is not
// taken for a click outside it.
void discard_pointer_presses(AppState& app);
}  // namespace talvo_browser::win::app
namespace talvo_browser::win::side {
// The live web view of a side app's view id, or null.
platform::WebView* app_web_view(app::AppState& app, std::uint64_t view);
}  // namespace talvo_browser::win::side
