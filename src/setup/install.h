#pragma once
// The install worker: writes the payload into the install folder with install.json, makes the
// shortcuts, registers the browser and cleans up the folder of a moved install, reporting its
// progress and its one outcome as JSON reports for the installer's page.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/result.h"
#include "platform/registration.h"
#include "setup/payload/payload.h"

namespace talvo_browser::setup {

namespace fs = std::filesystem;

inline constexpr std::string_view kInUseMessage =
    "Talvo Browser đang mở. Hãy đóng tất cả cửa sổ Talvo Browser rồi bấm Thử lại.";

// Delivers one report to the window; false when it can no longer be delivered (the loop has
// ended), which the worker ignores.
using Reporter = std::function<bool(core::json::Value report)>;

// What the worker writes and where.
struct InstallEnv {
  platform::SystemRegistration& system;  // the registry and the desktop's association refresh
  Payload payload;
  std::string version;                   // recorded as the installed version
  std::optional<fs::path> menu_entry;    // the applications folder's entry, when it can be found
  std::optional<fs::path> desktop_entry; // the copy on the desktop, when the desktop can be found
};

// The real places of this user, with the given payload and this build's version.
InstallEnv system_install_env(const Payload& payload);

struct InstallJob {
  fs::path install_dir;  // already validated
  bool want_desktop = false;
  std::optional<fs::path> previous_dir;  // the folder a moved install leaves
};

// {"type":"progress","step":..,"percent":..,"label":..}; a percent that is not finite is null.
void report_progress(const Reporter& reporter, unsigned step, double percent, std::string_view label);

// Every step in order; the installed program's path, or the message that ended the install.
// Nothing written before a failure is rolled back.
std::expected<fs::path, std::string> install_files(InstallEnv& env, const InstallJob& job, const Reporter& reporter);

// install_files, then its outcome: {"type":"done","exe":..} or {"type":"error","message":..}.
void run_install(InstallEnv& env, const InstallJob& job, const Reporter& reporter);

// The worker thread's body: takes its inputs over and runs the install.
void install_thread(InstallEnv env, InstallJob job, Reporter reporter);

// "Talvo Browser.exe" in the folder exists and cannot be opened for writing (a running
// program's file cannot). A missing file is not in use.
bool exe_in_use(const fs::path& dir);

// The payload's names in its order.
std::vector<std::string> installed_files(const Payload& payload);

// install.json's text: the names as a compact JSON array.
Result<std::string> write_install_list(const std::vector<std::string>& names);
Result<std::vector<std::string>> read_install_list(std::string_view bytes);

// The names install.json may make us delete: plain ASCII names, not hidden, no "..".
bool is_safe_file_name(std::string_view name);

// Cleans a previous install folder named "Talvo Browser" (any ASCII case): the files its
// install.json lists ("Talvo Browser.exe" when it cannot be read), their leftovers, then
// install.json, then the folder itself when that left it empty. Never fails, never recurses.
void remove_old_install(const fs::path& dir);

}  // namespace talvo_browser::setup
