#pragma once
// What a native window reports. Each event names its window by the id the platform gave it,
// and is delivered through the event loop like every other event.

#include <cstdint>
#include <string_view>
#include <variant>

#include "platform/geometry.h"

namespace talvo_browser::platform {

// Unique within a run; never reused.
using WindowId = std::uint64_t;

namespace window_event {

struct Resized {
  PhysicalSize client_size;
};
struct Moved {
  PhysicalPoint position;  // outer top-left corner
};
struct CloseRequested {};
struct Destroyed {};
struct FocusChanged {
  bool focused = false;
};
struct PointerMoved {
  double x = 0;  // physical client pixels
  double y = 0;
};
struct PointerLeft {};
enum class MouseButton { Left, Right, Middle, Other };
struct MouseInput {
  MouseButton button = MouseButton::Left;
  bool pressed = false;
};
struct ScaleFactorChanged {
  double scale = 1.0;
};
struct ThemeChanged {
  bool dark = false;
};
struct KeyboardInput {};

}  // namespace window_event

using WindowEventKind =
    std::variant<window_event::Resized, window_event::Moved, window_event::CloseRequested,
                 window_event::Destroyed, window_event::FocusChanged, window_event::PointerMoved,
                 window_event::PointerLeft, window_event::MouseInput,
                 window_event::ScaleFactorChanged, window_event::ThemeChanged,
                 window_event::KeyboardInput>;

struct WindowEvent {
  WindowId window = 0;
  WindowEventKind kind;
};

// "resized", "moved", ... for logs and test output.
std::string_view window_event_name(const WindowEventKind& kind);

}  // namespace talvo_browser::platform
