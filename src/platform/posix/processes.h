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

struct RunOutcome {
  int exit_code = -1;  // -1 when a signal ended it
  std::string output;  // what it wrote to standard output (the first 64 KiB)
};

// Runs argv[0] (looked up in PATH) with the vector as its arguments, standard input from
// /dev/null and standard error discarded, and waits for it to end. Never a shell. An error
// when it could not be started (a missing program among them).
Result<RunOutcome> run_and_wait(const std::vector<std::string>& argv);

}  // namespace talvo_browser::platform::posix
