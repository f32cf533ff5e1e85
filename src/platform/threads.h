#pragma once
// Starting a worker thread that nobody joins: the body runs on a thread of its own, named for
// debuggers and crash reports, and the thread is detached at once.

#include <chrono>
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

// Waits until every body system_threads() started has ended, for at most the limit: true when
// none is left. A process must not tear its globals down under a body still running.
bool system_threads_ended(std::chrono::milliseconds limit);

}  // namespace talvo_browser::platform
