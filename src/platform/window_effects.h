#pragma once
// What the desktop's compositor can do to a top-level window beyond the toolkit's own
// attributes: for now the rounding of its corners.

#include "core/result.h"
#include "platform/window.h"

namespace talvo_browser::platform {

enum class CornerPreference : std::uint32_t { Default = 0, Square = 1, Round = 2, RoundSmall = 3 };

class WindowEffects {
 public:
  virtual ~WindowEffects() = default;
  // An error when the compositor cannot do it; the window keeps its corners then.
  virtual Result<void> set_corner_preference(Window& window, CornerPreference preference) = 0;
};

}  // namespace talvo_browser::platform
