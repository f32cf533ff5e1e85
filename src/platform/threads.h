#pragma once
// Starting a worker thread that nobody joins: the body runs on a thread of its own, named for
// debuggers and crash reports, and the thread is detached at once.

#include <functional>
#include <string_view>

#include "core/result.h"

namespace talvo_browser::platform {

class ThreadStarter {
 public:
  virtual ~ThreadStarter() = default;
  // Runs the body on a new detached thread named `name` (cut to 15 bytes). When the system
  // refuses the thread, the body never runs and the error says why.
  virtual Result<void> start(std::string_view name, std::function<void()> body) = 0;
};

// The system's threads.
ThreadStarter& system_threads();

}  // namespace talvo_browser::platform
