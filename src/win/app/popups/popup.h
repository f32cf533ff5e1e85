#pragma once
// Folder app/popups/: the popup layer, its dismissal, sign-in windows and link cards.
// Like the rest of app/, operations that features and commands call: below the command
// dispatcher and the wiring, it includes neither.
//
// The popup layer of the current window: one popup page in an owned window, asked to render a
// kind with its data, sized from the page's own report and placed next to an anchor of the
// shell page. Every answer of the page carries the sequence number it was asked with, so a
// late answer for an older popup changes nothing.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "platform/geometry.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::app {

inline constexpr std::chrono::milliseconds kPopupFadeOut{140};

// What the placement depends on. Anything that is not finite counts as 0.
struct PopupGeometry {
  platform::LogicalSize client;     // the main window's client area, logical pixels
  double scale = 1.0;               // the main window's scale factor
  double shell_zoom = 1.0;          // logical pixels per shell CSS pixel
  double popup_scale = 1.0;         // the popup page's device pixel ratio
  platform::LogicalRect anchor;     // shell CSS pixels
  std::string_view placement;       // "below" (and any unknown word), "below-end", "below-center", "above", "right", "point"
  platform::LogicalSize reported;   // the page's size, popup CSS pixels
  platform::PhysicalPoint origin;   // screen position of the client area's top-left corner
};

struct PopupPlace {
  platform::PhysicalRect screen;  // where the popup window goes, physical pixels
  double zoom = 1.0;              // the popup page's zoom against the window's scale
};

PopupPlace place_popup_rect(const PopupGeometry& g);

// Asks for the popup page of a window whose popup view was made without it; nothing when it
// was asked for already.
void load_popup_page(BrowserWindow& w);

void show_popup(AppState& app, std::string_view kind, platform::LogicalRect anchor, core::json::Value data, bool focus,
                std::string_view placement);
void render_popup(AppState& app);
void place_popup(AppState& app, std::uint64_t sequence, double width, double height);
void update_popup(AppState& app, core::json::Value data);
void hide_popup(AppState& app);
// Logs the reason and hides, when a popup is open.
void close_popup(AppState& app, std::string_view reason);
// The tick's step: once the fade-out is over the window goes and the page is emptied.
void popup_hide_due(BrowserWindow& window, Instant now);
// The held page context menu, if any, is answered with no command (the program quits, or its
// window goes).
void drop_context_menu(AppState& app);

}  // namespace talvo_browser::win::app
