#pragma once
// Everything the core asks of the system's windows, web views and event loop, behind one
// object. The program makes the real backend (platform/qt); tests make the fake one.
// Every window, view and environment handle must be dropped before the platform itself.

#include "platform/event_loop.h"
#include "platform/web_engine.h"
#include "platform/window.h"
#include "platform/window_effects.h"

namespace talvo_browser::platform {

class Platform {
 public:
  virtual ~Platform() = default;
  virtual EventLoop& loop() = 0;
  virtual WindowSystem& windows() = 0;
  virtual WebEngine& web() = 0;
  virtual WindowEffects& effects() = 0;
};

}  // namespace talvo_browser::platform
