#pragma once
// Folder wiring/: the roof of src/win, the code that knows every feature. wiring/start/ holds
// start-up, the command line, the quit and the lists of hooks app/ runs; wiring/loop/ the loop's
// handler, the dispatch of events, the tick and its passes, standing on start/: the loop calls
// the late start, the command line and the quit, and nothing of start/ includes the loop. It
// may include anything of win; nothing of win includes it but the program's start (startup.h,
// whose app::run hands the state to the loop) and, for the late start, the shell's "ready"
// command. Namespaces and log targets stay those of app/.
//
// Start-up of the application core: the state with its first window, the end of start-up and
// the late start, and what the entry (app::run, startup.h) is given.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/platform.h"
#include "win/wiring/start/command_line.h"
#include "win/state/events.h"
#include "win/state/services.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {

// The switches the process entry takes off the command line, and the arguments left.
struct Switches {
  std::vector<std::string> args;         // what is left, in order
  std::optional<std::string> restarted;  // the value of the "--restarted=" removed
  bool restore_session = false;          // "--restore-session" was given
};

// What the command line asks of start-up itself.
struct StartOptions {
  bool restore_session = false;  // "--restore-session": the whole session, even after a crash
};

inline constexpr std::string_view kMainWindowTitle = "Talvo Browser";

// What the run shows when the web engine cannot run here.
inline constexpr std::string_view kMissingRuntimeText =
    "Không tìm thấy Qt WebEngine.\n"
    "\n"
    "Talvo dùng Qt WebEngine để hiển thị trang web.\n"
    "Cài đặt: sudo apt-get install libqt6webenginecore6-bin";

struct RunServices {
  // Makes the platform, and with it the event loop.
  std::function<Result<std::unique_ptr<platform::Platform>>()> create_platform;
  Services system;
  // Given the loop's proxy once the loop exists (the entry forwards termination signals).
  std::function<void(AppProxy)> on_loop_ready;
};


// Builds the application state: the settings, crash recovery, the first window with its
// chrome views, the saved session, the watchdog and the first tab. Never half a state.
Result<std::unique_ptr<AppState>> start(platform::Platform& platform, AppProxy proxy, const Services& services,
                                        StartOptions options = {});

// Start-up's end, once the command line has been applied: the tab active now gets its view,
// the only one start-up builds.
void finish_start(AppState& app);

// Starts the work that waits for the first page and the shell (LateStart) once both are
// there or its time is up; nothing before, and nothing the second time.
void run_late_start(AppState& app, Instant now);

// The time-limit tracker from usage.json (decrypted; plain text passes unchanged): an empty
// record when the file is missing or cannot be read; its start and accounting times are now.
UsageTracker load_usage(const std::filesystem::path& data_dir, Instant now);

}  // namespace talvo_browser::win::app
