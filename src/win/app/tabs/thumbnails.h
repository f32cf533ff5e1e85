#pragma once
// Pictures of tabs: taking one of the shown page, reading a stored one back, handing a new one
// to the disk writer, and the record the tab's preview card is drawn from.

#include <cstdint>

#include "core/json/value.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {

inline constexpr std::uint16_t kCaptureRiskMs = 2500;

// Asks the shown page of a tab of the current window for a picture (posted as Thumbnail);
// nothing for a tab that hangs, crashed, has no view or is not shown.
void capture_tab_thumbnail(AppState& app, std::uint64_t tab);
// The tab's stored picture, looked for at most once per tab and run.
void load_tab_thumbnail(AppState& app, std::uint64_t tab);
// Writes the picture to disk off the UI thread: web pages of non-private tabs only, at most
// once per tab every 20 seconds.
void save_thumbnail(AppState& app, std::uint64_t tab, ImageStore::Bytes bytes);
// The tab is gone: its favicon and thumbnail leave the image store, and its marks go.
void forget_tab_pictures(AppState& app, std::uint64_t tab);
// The preview card's record of a tab of the current window; null when there is no such tab.
core::json::Value tab_preview_json(AppState& app, std::uint64_t tab);

// The shell's hover preview of a tab and its end.
void hover_tab(AppState& app, std::uint64_t tab, platform::LogicalRect anchor);
void hover_end(AppState& app);
// After a push of the shell's state: an open hover preview gets the hovered tab's data again
// when it changed.
void refresh_hover_preview(AppState& app);

}  // namespace talvo_browser::win::app
