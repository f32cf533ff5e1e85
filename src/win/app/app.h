#pragma once
// The application core's entry. For now the core is a minimal loop: it keeps the instance
// alive with its main window, takes the arguments later starts hand over, lets the watchdog
// check it, and quits when its window is closed or the system asks the program to end.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/result.h"
#include "platform/instance.h"
#include "platform/platform.h"
#include "platform/processes.h"
#include "win/app/events.h"
#include "win/watchdog.h"

namespace talvo_browser::win::app {

// The switches the process entry takes off the command line, and the arguments left.
struct Switches {
  std::vector<std::string> args;         // what is left, in order
  std::optional<std::string> restarted;  // the value of the "--restarted=" removed
  bool restore_session = false;          // "--restore-session" was given
};

inline constexpr std::string_view kMainWindowTitle = "Talvo Browser";

struct RunServices {
  // Makes the platform, and with it the event loop.
  std::function<Result<std::unique_ptr<platform::Platform>>()> create_platform;
  platform::InstanceHost& instances;
  platform::Processes& processes;
  platform::Sleeper& sleeper;
  const core::Clock& clock;
  // Given the loop's proxy once the loop exists (the entry forwards termination signals).
  std::function<void(AppProxy)> on_loop_ready;
};

// Runs the application until it quits; an error when it cannot start.
Result<void> run(Switches switches, RunServices services);

// What the loop does with each event.
class MinimalApp {
 public:
  MinimalApp(platform::Window& main_window, std::shared_ptr<watchdog::WatchdogState> watchdog)
      : main_window_(main_window), watchdog_(std::move(watchdog)) {}
  void handle(platform::Event<AppEvent> event, platform::LoopControl& control);

 private:
  void quit(platform::LoopControl& control);

  platform::Window& main_window_;
  std::shared_ptr<watchdog::WatchdogState> watchdog_;
};

}  // namespace talvo_browser::win::app
