#pragma once
// The browser program's start-up after logging and the crash hooks are in place: its own
// switches, the uninstaller, the one-instance rule, image pinning, the repair of the open
// commands, then the application core.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/result.h"
#include "platform/dialogs.h"
#include "platform/instance.h"
#include "platform/processes.h"
#include "platform/program_image.h"
#include "platform/registry.h"
#include "win/wiring/start/app.h"

namespace talvo_browser::win {

inline constexpr std::int64_t kRestartedWaitMs = 10000;
inline constexpr std::int64_t kSecondTryMs = 10000;
inline constexpr std::int64_t kHungExitWaitMs = 5000;

// The value of "--restarted=": an unsigned 32-bit decimal number, one leading "+" allowed.
std::optional<std::uint32_t> parse_restarted_pid(std::string_view text);

using Switches = app::Switches;

// Removes the first "--restarted=..." and then the first "--restore-session" that stand
// before the first "--"; everything else stays.
Switches strip_switches(std::vector<std::string> args);

enum class UninstallMode { None, Interactive, Quiet };

// "--uninstall" first and nothing but "--quiet" after it; quiet with at least one.
UninstallMode uninstall_mode(const std::vector<std::string>& args);

// What the uninstall mode calls of the uninstaller.
class Uninstaller {
 public:
  virtual ~Uninstaller() = default;
  // Runs the uninstall window; false when it cannot be shown (the boxes take over).
  virtual bool run_window(const std::filesystem::path& data_dir) = 0;
  virtual std::optional<std::filesystem::path> removable_install_dir() = 0;
  virtual void unregister(bool remove_data, const std::filesystem::path& data_dir) = 0;
  virtual void schedule_install_dir_removal(const std::filesystem::path& dir) = 0;
};

// The new form ("exe" -- "%1") for a value that is the old form ("exe" "%1"), ASCII letters
// compared without regard to case; nothing for any other value.
std::optional<std::string> repaired_open_command(std::string_view value, std::string_view exe);

// Rewrites the open commands of the URL and HTML associations that still have the old form.
// Nothing is logged: a missing key or a value that is not text is left as it is.
void repair_open_commands(platform::Registry& registry);

struct EntryServices {
  platform::InstanceHost& instances;
  platform::Processes& processes;
  platform::Sleeper& sleeper;
  const core::Clock& clock;
  platform::Dialogs& dialogs;
  platform::ProgramImage& image;
  platform::Registry& registry;
  Uninstaller* uninstaller = nullptr;  // null: this build has none
  // The data directory, worked out once by the entry.
  std::filesystem::path data_dir;
  std::function<Result<void>(Switches)> run_app;
};

// Everything after the log and the crash hooks, up to the end of the application core.
void start(std::vector<std::string> args, EntryServices& services);

namespace app {
// The application core's entry: it checks for the web engine, creates the event loop, starts
// the single-instance pipe server, builds the application state, applies the command line
// and gives the state to the loop for the rest of the process's life.
// Runs the application; returns only with an error when it cannot start (the web engine is
// missing, start-up failed). A failed start-up leaves run-state.json as after a clean exit,
// so it never counts as a crash at the next start.
Result<void> run(Switches switches, RunServices services);
}  // namespace app

}  // namespace talvo_browser::win
