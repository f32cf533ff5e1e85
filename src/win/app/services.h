#pragma once
// The system services the application core calls, handed to it by the process entry instead
// of being reached for: the program passes the real ones, tests the fakes.

#include "core/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/instance.h"
#include "platform/processes.h"

namespace talvo_browser::win::app {

struct Services {
  platform::Dialogs& dialogs;
  platform::Desktop& desktop;
  platform::Processes& processes;
  platform::Sleeper& sleeper;
  const core::Clock& clock;
  platform::InstanceHost& instances;
};

}  // namespace talvo_browser::win::app
