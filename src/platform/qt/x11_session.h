#pragma once
// The few X11 questions the desktop services ask, kept apart so that Xlib's macros (None,
// Bool, Status, ...) reach no other file.

#include <cstdint>
#include <optional>

struct _XDisplay;

namespace talvo_browser::platform::qt::x11 {

// The application's connection to the X server; nullptr on any other display system.
_XDisplay* display();

// The active window: 0 when there is none, nothing when the window manager does not tell.
std::optional<std::uint64_t> active_window(_XDisplay* display);
// The process id the window's owner set on it.
std::optional<std::uint32_t> window_pid(_XDisplay* display, std::uint64_t window);
// Milliseconds since the session's last input, from the screen-saver extension.
std::optional<std::uint64_t> idle_ms(_XDisplay* display);

struct PointerButtons {
  bool read = false;
  bool primary = false;  // logical button 1
  bool any = false;      // left, middle or right
};
PointerButtons pointer_buttons(_XDisplay* display);

// Whether `window` lies below `other` in the stacking order of the screen's top-level windows
// (under a window manager, their frames); nothing when either is not on the screen.
std::optional<bool> stacked_below(_XDisplay* display, std::uint64_t window, std::uint64_t other);

}  // namespace talvo_browser::platform::qt::x11
