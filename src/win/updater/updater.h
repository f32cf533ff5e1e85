#pragma once
// The folders of the running program that the self-updater works in, and the clean-up thread
// started once at start-up. Only a copy whose program file is named "Talvo Browser.exe" (the
// installer's name for it) updates itself; any other copy is told why it cannot.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/processes.h"

namespace talvo_browser::win::updater {

namespace fs = std::filesystem;

inline constexpr std::string_view kLogTarget = "talvo_browser::win::updater";

// The data directory's Updates folder (not created here).
fs::path staging_dir();

// True when a file can be written into the folder: ".talvo-update-{pid}.tmp" holding "ok",
// deleted again at once.
bool can_write_install_dir(const fs::path& folder, std::uint32_t pid);

// The install folder, or the reason this copy cannot update itself.
using InstallDir = std::expected<fs::path, std::string>;

// From the running program file (or the system's error in finding it): a file named
// "Talvo Browser.exe", ASCII case ignored, also while it runs from the ".new" or ".old" name
// an update gave it, is an installed copy and its folder the install folder.
InstallDir install_dir(const Result<fs::path>& program_file);

// The running program file, as the system gives it.
using ProgramFile = std::function<Result<fs::path>()>;

struct CleanupJob {
  platform::Sleeper& sleeper;
  ProgramFile program_file;
  fs::path staging_root;
  std::string running_version;
};

// Body of the clean-up thread: 20 seconds after start-up, the leftovers of earlier updates
// are removed from an installed copy's folder and from the staging root, and the count logged.
void cleanup_thread(CleanupJob job);

}  // namespace talvo_browser::win::updater
