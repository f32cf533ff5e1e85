#pragma once
// The system services the application core calls, handed to it by the process entry instead
// of being reached for: the program passes the real ones, tests the fakes.

#include <filesystem>

#include "core/clock.h"
#include "core/linkcard/linkcard.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/instance.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/threads.h"
#include "win/state/jobs.h"

namespace talvo_browser::win::app {

struct Services {
  platform::Dialogs& dialogs;
  platform::Desktop& desktop;
  platform::Processes& processes;
  platform::Sleeper& sleeper;
  const core::Clock& clock;
  platform::InstanceHost& instances;
  // The worker threads: how they start, the name resolver that warms the system's cache, and
  // the bodies the jobs run. The program's own unless a test hands others.
  platform::ThreadStarter& threads = platform::system_threads();
  const core::linkcard::Resolver& resolver = core::linkcard::system_resolver();
  const WorkerJobs& jobs = program_jobs();
  // The running program's file and the user's registry, for the self-updater; without them
  // (tests) this copy counts as one that cannot update itself and nothing is recorded.
  std::function<Result<std::filesystem::path>()> program_file;
  platform::Registry* registry = nullptr;
  // The data directory, worked out once by the process entry.
  std::filesystem::path data_dir;
};

}  // namespace talvo_browser::win::app
