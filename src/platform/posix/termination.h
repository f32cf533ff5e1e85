#pragma once
// A request of the system to end the program (SIGTERM, SIGINT, SIGHUP), turned into a call on
// a thread of its own, where it may take locks and post events (a signal handler may not).

#include <functional>

namespace talvo_browser::platform::posix {

// From now on each such signal calls `request` instead of ending the process. Once.
void on_termination_request(std::function<void()> request);

}  // namespace talvo_browser::platform::posix
