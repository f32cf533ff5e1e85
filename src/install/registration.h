#pragma once
// The program's registration with the system, as the installer wrote it: reading it,
// deciding whether the install folder may go, removing it, deleting the install folder once
// the program has ended, and recording a finished self-update. Every operation is silent:
// it reports no error and writes no log line; a step that fails is skipped and the next one
// runs.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registration.h"
#include "platform/registry.h"

namespace talvo_browser::install {

namespace fs = std::filesystem;

// The installer's keys and values (all in the user's own registry).
inline constexpr std::string_view kUrlProgIdKey = "Software\\Classes\\TalvoBrowserURL";
inline constexpr std::string_view kHtmlProgIdKey = "Software\\Classes\\TalvoBrowserHTML";
inline constexpr std::string_view kUrlOpenCommandKey = "Software\\Classes\\TalvoBrowserURL\\shell\\open\\command";
inline constexpr std::string_view kHtmlOpenCommandKey = "Software\\Classes\\TalvoBrowserHTML\\shell\\open\\command";
inline constexpr std::string_view kClientKey = "Software\\Clients\\StartMenuInternet\\TalvoBrowser";
inline constexpr std::string_view kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TalvoBrowser";
inline constexpr std::string_view kRegisteredAppsKey = "Software\\RegisteredApplications";
inline constexpr std::string_view kRegisteredAppValue = "Talvo Browser";
inline constexpr std::string_view kInstallLocationValue = "InstallLocation";
inline constexpr std::string_view kDisplayVersionValue = "DisplayVersion";

// The install folder's own name, the program file in it and the list of installed files.
inline constexpr std::string_view kInstallDirName = "Talvo Browser";
inline constexpr std::string_view kProgramFileName = "Talvo Browser.exe";
inline constexpr std::string_view kInstallListFile = "install.json";

// The first argument of the helper process that deletes the install folder after exit.
inline constexpr std::string_view kRemovalHelperSwitch = "--uninstall-remove-install-dir";

struct InstallInfo {
  fs::path install_location;    // "InstallLocation" as stored
  std::string display_version;  // "DisplayVersion", or empty text
  friend bool operator==(const InstallInfo&, const InstallInfo&) = default;
};

// Nothing when the installed-programs key or its "InstallLocation" text cannot be read.
std::optional<InstallInfo> read_install_info(platform::Registry& registry);

// Both paths resolve to the same canonical folder. A path that cannot be resolved is the
// same folder as no other, not even another one that cannot be resolved.
bool same_folder(const fs::path& a, const fs::path& b);

// The registered install folder, as stored, when it is the running program's folder and its
// last component is exactly "Talvo Browser". Must run before `unregister`, which deletes
// what it reads.
std::optional<fs::path> removable_install_dir(platform::SystemRegistration& system);

// Removes the registration (the two associations, the browser client entry, the
// installed-programs entry, the registered-application value), the program's shortcuts and,
// when asked, the browser's data in `data_dir` (see data_dir.h). Returns whether the
// browsing data is gone: false when it was kept or could not all be removed.
bool unregister(platform::SystemRegistration& system, bool remove_data, const fs::path& data_dir);

// A non-empty name without "..", not beginning with ".", of A-Z a-z 0-9, space, "-", "."
// and "_" only.
bool is_plain_file_name(std::string_view name);
// Drops every name that is not plain, keeping the order of the rest.
void keep_plain_file_names(std::vector<std::string>& names);

// install.json's bytes as its list of names: one JSON array of strings, only white space
// after it.
Result<std::vector<std::string>> parse_install_list(std::string_view bytes);

// install.json in the folder as a list of names, or nothing when it cannot be read or is
// not one JSON array of strings.
std::optional<std::vector<std::string>> read_install_list(const fs::path& install_dir);

// What a replacement leaves while it writes or after it: a name ending in ".old", ".new" or
// ".part" (any letter case).
bool is_replacement_leftover(std::string_view name);

// Removes a file or link by that name; a folder of that name stays.
void remove_file(const fs::path& path);

// Starts the helper that waits for this process to end and then deletes the installed files
// (install.json's plain names, or "Talvo Browser.exe" when the list cannot be read, then
// install.json itself), the leftovers of updates and the folder if that left it empty.
// Nothing happens when the path holds "%".
void schedule_install_dir_removal(platform::SystemRegistration& system, const fs::path& install_dir);

// What the helper does once the program has ended, in this order: the plain names given
// that are not folders, every file ending in ".old", ".new" or ".part" (any letter case),
// then the folder itself when empty. Only in a folder named exactly "Talvo Browser".
void remove_install_files(const fs::path& install_dir, std::vector<std::string> names);

// The helper's entry: when the arguments (program path left out) begin with
// kRemovalHelperSwitch, waits for the process that started it to end, removes the files and
// gives the exit code 0; otherwise nothing.
std::optional<int> run_removal_helper(platform::SystemRegistration& system, std::span<const std::string> arguments);

// After a self-update into `install_dir`: sets "DisplayVersion" when the registered folder
// is that folder, and appends to install.json every name it does not list yet (ignoring
// the case of ASCII letters). install.json is written (through install.json.part, renamed
// over it) only when it could be read and a name was added.
void record_update(platform::Registry& registry, const fs::path& install_dir, std::string_view version,
                   const std::vector<std::string>& file_names);

}  // namespace talvo_browser::install
