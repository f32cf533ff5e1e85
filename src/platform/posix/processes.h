#pragma once
// Processes on Linux through pidfds: a handle keeps naming the process it was opened for, so
// what is read about it (its program, its parents) is checked against the live process
// before it counts, and a signal never reaches a process that took over a reused id.

#include <string>
#include <vector>

#include "platform/processes.h"

namespace talvo_browser::platform::posix {

Processes& processes();
Sleeper& system_sleeper();

// posix_spawnp with the default signal mask and dispositions; the child is reaped by a thread
// of its own. Never a shell: the vector is the argument list as it is.
Result<void> spawn_detached(const std::vector<std::string>& argv);

}  // namespace talvo_browser::platform::posix
