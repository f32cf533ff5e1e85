#pragma once
// A display server of the test's own (Xvfb), for tests of what only a real X server does:
// stacking, focus and a window manager that comes and goes. Both processes end with the object.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

namespace talvo_browser::testing {

class XServer {
 public:
  // A server on a display number it picks itself, ready for clients; nothing when Xvfb is not
  // installed or does not come up.
  static std::optional<XServer> start();
  XServer(XServer&& other) noexcept;
  XServer& operator=(XServer&&) = delete;
  ~XServer();

  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }
  // Starts openbox on the display (it takes the windows over a moment later: a client sees
  // it by _NET_SUPPORTING_WM_CHECK on the root); false when it is not installed.
  bool start_window_manager();

 private:
  XServer(pid_t server, std::string display) : server_(server), display_(std::move(display)) {}

  pid_t server_ = -1;
  pid_t window_manager_ = -1;
  std::string display_;
};

}  // namespace talvo_browser::testing
