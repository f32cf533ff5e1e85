#pragma once
// The folders of the running program that the self-updater works in, and the clean-up thread
// started once at start-up. Only a copy whose program file is named "Talvo Browser.exe" (the
// installer's name for it) updates itself; any other copy is told why it cannot.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <optional>
#include <vector>

#include "core/clock.h"
#include "core/http/client.h"
#include "core/result.h"
#include "core/update/manifest.h"
#include "core/update/status.h"
#include "platform/processes.h"

namespace talvo_browser::win::updater {

namespace fs = std::filesystem;

inline constexpr std::string_view kLogTarget = "talvo_browser::win::updater";

// The data directory's Updates folder (not created here).
fs::path staging_dir(const fs::path& data_dir);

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

// ---- The update thread: one check and, when allowed, one download and install.

using core::update::UpdatePhase;
using core::update::UpdateStatus;

// Every status the thread reports, with the program to start at the next restart (only with
// phase ready).
using PostStatus = std::function<void(UpdateStatus status, std::optional<std::string> restart_program)>;

struct UpdateThreadJob {
  std::string manifest;   // the manifest's address: it only moves where the check looks
  std::string reference;  // the version a release must beat
  bool install = false;   // a newer release is downloaded and installed
  PostStatus post;
  InstallDir install_dir;
  fs::path staging_root;
  const core::Clock* clock = &core::system_clock();
  std::uint32_t pid = 0;  // names the write probe
  // The client of a request limited to that many seconds (the updater's own by default).
  std::function<core::http::Client(std::uint64_t seconds)> client = core::update::http_agent;
  std::string public_key{core::update::kUpdatePublicKey};
  // Tells the system's uninstall record of the installed release (install folder, version,
  // the release's file names in manifest order).
  std::function<void(const fs::path&, std::string_view, const std::vector<std::string>&)> record_update;
};

inline constexpr std::uint64_t kCheckSeconds = 30;
inline constexpr std::uint64_t kDownloadSeconds = 1800;

// Logs the message at WARN and posts the status as an error with it.
void send_status(const PostStatus& post, UpdateStatus status, std::string message);

// The download's progress, posted at most about every 400 ms on the monotonic clock; the
// report that completes the total always goes.
class ProgressPoster {
 public:
  ProgressPoster(const core::Clock& clock, PostStatus post, UpdateStatus status);
  void post_progress(std::uint64_t received, std::uint64_t total);

 private:
  const core::Clock& clock_;
  PostStatus post_;
  UpdateStatus status_;
  std::int64_t last_ns_;
};

// Body of the update thread: reports only through `post`.
void update_thread(UpdateThreadJob job);

}  // namespace talvo_browser::win::updater
