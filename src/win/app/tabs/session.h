#pragma once
// The open windows as session.json keeps them: which windows are written, in which order,
// and the rectangle each one had.

#include <cstdint>

#include "core/settings/settings.h"
#include "platform/geometry.h"
#include "platform/window.h"

namespace talvo_browser::win::app {

struct AppState;

// What the window toolkit says of a window, as the measurement reads it.
struct WindowReads {
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;     // the browser's own full-screen mode of the window
  platform::PhysicalPoint outer;  // the whole window's top-left corner, frame included
  platform::PhysicalSize client;  // the client area, physical pixels
  double scale = 1.0;
};

// The window's rectangle: outer corner in physical pixels, client size in logical pixels.
// A maximized, minimised or full-screen window is unmeasured (x, y -1; width, height 0),
// maximized set only for the first; so is a window whose reads make no sense (a scale that is
// not a positive finite number, a negative client size).
core::settings::WindowState measure(const WindowReads& reads);
core::settings::WindowState measure_window(const platform::Window& window, bool fullscreen);

// A client length in physical pixels as logical pixels: divided by the scale, fractions
// dropped, kept within 0 .. 4294967295.
std::uint32_t logical_length(double physical, double scale);

// Writes session.json from the open normal windows: the main window first, as the root
// without a rectangle, the others after it by ascending id (those without a saved tab
// dropped), then the saved windows this run has not reopened. Clears `session_dirty` when the
// file is written; a failed write is logged and keeps the mark, so the next save pass tries
// again.
void save_session(AppState& app);

}  // namespace talvo_browser::win::app
