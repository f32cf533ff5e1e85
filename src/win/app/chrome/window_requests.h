#pragma once
// Further browser windows: where each kind of request places its window, and carrying a
// queued request out (only the main handler does, after the event that queued it).

#include <cstdint>
#include <optional>
#include <span>

#include "platform/platform.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {

// The fraction cut off, saturating at the 32-bit limits; not-a-number gives 0.
std::int32_t trunc_i32(double value);

// The monitor tests, against one monitor's full rectangle.
bool point_on_monitor(const platform::ScreenInfo& m, std::int32_t x, std::int32_t y);
// Within 20 pixels of the left and top edges, the window's middle on the monitor.
bool mini_player_on_monitor(const platform::ScreenInfo& m, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height);
bool position_fits_monitor(const platform::ScreenInfo& m, std::int32_t x, std::int32_t y);

// What a request's placement is computed from: the window it comes from as it stands.
struct SourceGeometry {
  platform::PhysicalPoint outer;          // outer top-left corner
  platform::PhysicalPoint client_origin;  // the client area's top-left corner on screen
  platform::PhysicalSize client;          // physical pixels
  double scale = 1.0;
  bool maximized_or_fullscreen = false;
  double top_inset = 0;                             // logical pixels
  std::optional<platform::ScreenInfo> nearest;      // the monitor nearest the window
  std::uint32_t small_windows = 0;                  // small windows open now
};

// Inner size in logical pixels; outer corner in physical pixels, none for the system's choice.
struct Placement {
  double width = 0;
  double height = 0;
  std::optional<platform::PhysicalPoint> position;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// The new window's placement. `cursor` is none when the pointer cannot be read.
Placement place_window(const WindowRequest& request, const SourceGeometry& source,
                       std::span<const platform::ScreenInfo> monitors, std::optional<platform::PhysicalPoint> cursor);

SourceGeometry source_geometry(const AppState& app, const BrowserWindow& window);

// Restored tabs of a space that no longer exists (or private ones) go to space 0.
void reset_unknown_spaces(AppState& app);

// Carries one request out. On failure nothing built for it stays open and a detached tab is
// back in its window.
void open_window(AppState& app, platform::Platform& target, WindowRequest request);

}  // namespace talvo_browser::win::app
