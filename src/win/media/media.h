#pragma once
// What plays, as the program shows it: the application's media list fed by the pages'
// reports and their sound, the media object that the shell and the mini player draw, the
// mini player's state message and its window's life, and the media commands of the pages.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/ipc/media_report.h"
#include "core/json/value.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::media {

inline constexpr std::string_view kLogTarget = "talvo_browser::win::media";
// Silence that comes this soon after a playing report is not taken as a pause.
inline constexpr std::uint64_t kSilenceTrustedMs = 3999;

// A page's report for the tab or side-panel view with that key.
void report_media(app::AppState& app, std::uint64_t key, const core::ipc::MediaReport& report);
// The source leaves the list: its page navigates, closes, sleeps or stops.
void forget_tab_media(app::AppState& app, std::uint64_t key);
// The page's sound came on or stopped; a long silence while it was said to play is a pause.
void touch_tab_media(app::AppState& app, std::uint64_t key, bool audible);

// {sources, current, mini, now}: the sources whose tab or app still exists, newest playing first.
core::json::Value media_object(const app::AppState& app);
// The mini player's message, sent only when more than the time changed since the last one.
void push_media_state(app::AppState& app);

// "miniPlayer" {action}, and "media" {action, id, value} for a tab's source (a side app's is
// the side panel's, side::media_command).
void mini_player_command(app::AppState& app, std::string_view action);
void media_command(app::AppState& app, std::string_view action, std::uint64_t key, std::optional<double> value);
// The current window out of the taskbar and focused, as focusing a source brings it.
void bring_forward(app::AppState& app);
// The window's tab muted or heard again, its page first.
void mute_tab(app::AppState& app, app::BrowserWindow& window, std::uint64_t tab, bool muted);

// The mini player's window: closed, or moved to (x, y) in physical pixels.
void close_mini_player(app::AppState& app);
void mini_player_moved(app::AppState& app, std::int32_t x, std::int32_t y);

}  // namespace talvo_browser::win::media
