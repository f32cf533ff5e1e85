#pragma once
// The mouse as the whole desktop sees it: where the cursor is and which buttons are down.

#include <optional>

#include "platform/geometry.h"

namespace talvo_browser::platform {

class Pointer {
 public:
  virtual ~Pointer() = default;
  // The cursor in physical screen pixels; none when the system cannot tell.
  virtual std::optional<PhysicalPoint> position() = 0;
  // Whether the primary button (the right one when the user swapped them) is held now.
  virtual bool primary_held() = 0;
  // Whether the left, right or middle button is down now or was pressed since the last call.
  virtual bool button_pressed_since_last() = 0;
};

}  // namespace talvo_browser::platform
