#pragma once
// What the desktop's compositor can do to a top-level window beyond the toolkit's own
// attributes: the rounding of its corners, the backdrop behind it, the tint of its accent and
// the light or dark frame.

#include <cstdint>

#include "core/result.h"
#include "platform/window.h"

namespace talvo_browser::platform {

enum class CornerPreference : std::uint32_t { Default = 0, Square = 1, Round = 2, RoundSmall = 3 };

// The frame's colour scheme, as the window asks the system for it.
enum class WindowTheme : std::uint8_t { System, Light, Dark };

struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The accent policy's colour word: alpha in the high byte, then blue, green and red.
constexpr std::uint32_t accent_colour(Rgba c) {
  return (std::uint32_t{c.a} << 24) | (std::uint32_t{c.b} << 16) | (std::uint32_t{c.g} << 8) | std::uint32_t{c.r};
}

// Accent states of the compositor's policy.
inline constexpr std::uint32_t kAccentBlurBehind = 3;
inline constexpr std::uint32_t kAccentAcrylicBlurBehind = 4;
inline constexpr std::uint32_t kAccentFlags = 2;

class WindowEffects {
 public:
  virtual ~WindowEffects() = default;
  // An error when the compositor cannot do it; the window keeps its corners then.
  virtual Result<void> set_corner_preference(Window& window, CornerPreference preference) = 0;

  // The backdrops: each apply reports why it could not; a clear may fail without harm.
  virtual Result<void> apply_acrylic(Window& window, Rgba tint) = 0;
  virtual Result<void> clear_acrylic(Window& window) = 0;
  virtual Result<void> apply_mica(Window& window, bool dark) = 0;
  virtual Result<void> clear_mica(Window& window) = 0;
  virtual Result<void> apply_blur(Window& window, Rgba tint) = 0;
  virtual Result<void> clear_blur(Window& window) = 0;

  // The tinted accent behind a window; an error when the system has no such facility.
  virtual Result<void> set_accent(Window& window, std::uint32_t state, std::uint32_t flags, std::uint32_t colour) = 0;
  // Light or dark frame, or the system's choice.
  virtual void set_theme(Window& window, WindowTheme theme) = 0;
};

}  // namespace talvo_browser::platform
