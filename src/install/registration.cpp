/*
 * Reads, updates and removes the traces of an installation: registry entries, shortcuts, the
 * program's files and the list that names them. Removing the folder takes two processes:
 * schedule_install_dir_removal() starts a helper with the folder and file names as arguments, and
 * run_removal_helper() waits for its starter to exit before remove_install_files() deletes them.
 * Names from the list pass keep_plain_file_names() on both sides, so a deletion stays directly
 * inside the folder. record_update() keeps the version and the list current, so that a later
 * removal knows about added files.
 */
#include "install/registration.h"

#include <algorithm>

#include "core/files.h"
#include "core/json/json.h"
#include "core/text.h"
#include "install/data_dir.h"

namespace talvo_browser::install {

namespace {

namespace json = core::json;

// The list names the few files of an installation.
constexpr std::size_t kMaxInstallListBytes = std::size_t{1} << 20;

std::optional<std::string> read_text(platform::Registry& registry, std::string_view key, std::string_view name) {
  auto value = registry.read_value(key, name);
  if (!value) return std::nullopt;
  return value->as_text();
}

// The last named component, as a path's own name is told with any trailing separator.
std::string last_component(const fs::path& path) {
  // An empty last name means a trailing separator: "/opt/app/" steps back to "/opt/app" and gives
  // "app". The root has no relative part, so the loop stops there and the result is empty.
  fs::path p = path;
  while (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
  return p.filename().string();
}

constexpr std::string_view kLeftoverSuffixes[] = {".old", ".new", ".part"};

bool ends_with_ignoring_ascii_case(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() && core::text::equals_ignoring_ascii_case(name.substr(name.size() - suffix.size()), suffix);
}

bool is_plain_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

void remove_file(const fs::path& path) {
  std::error_code ec;
  // The status is that of a link itself, so a link to a folder is removed as a link, while a real
  // folder is left alone. A missing file needs no work.
  fs::file_status status = fs::symlink_status(path, ec);
  if (ec || status.type() == fs::file_type::directory) return;
  fs::remove(path, ec);
}

bool is_replacement_leftover(std::string_view name) {
  return std::any_of(std::begin(kLeftoverSuffixes), std::end(kLeftoverSuffixes),
                     [&](std::string_view suffix) { return ends_with_ignoring_ascii_case(name, suffix); });
}

// The location is required, the version is not: without a version the result still stands, with an
// empty string.
std::optional<InstallInfo> read_install_info(platform::Registry& registry) {
  auto location = read_text(registry, kUninstallKey, kInstallLocationValue);
  if (!location) return std::nullopt;
  return InstallInfo{fs::path(*location), read_text(registry, kUninstallKey, kDisplayVersionValue).value_or("")};
}

bool same_folder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // canonical() resolves links and "..", so different spellings of one folder compare equal. It
  // fails for a path that does not exist, so a missing folder is not the same even as itself.
  fs::path ca = fs::canonical(a, ec);
  if (ec) return false;
  fs::path cb = fs::canonical(b, ec);
  if (ec) return false;
  return ca == cb;
}

// Gives the folder only if the registered location is the one the running program sits in and its
// last component is the expected name. A stale or altered entry thus cannot point the removal at
// some other folder.
std::optional<fs::path> removable_install_dir(platform::SystemRegistration& system) {
  auto info = read_install_info(system.registry());
  if (!info) return std::nullopt;
  auto program = system.program_file();
  if (!program || !program->has_parent_path()) return std::nullopt;
  if (!same_folder(info->install_location, program->parent_path())) return std::nullopt;
  if (last_component(info->install_location) != kInstallDirName) return std::nullopt;
  return info->install_location;
}

bool unregister(platform::SystemRegistration& system, bool remove_data, const fs::path& data_dir) {
  platform::Registry& registry = system.registry();
  // Failures are ignored, so one key that cannot be deleted does not keep the rest from being
  // tried.
  for (std::string_view key : {kUrlProgIdKey, kHtmlProgIdKey, kClientKey, kUninstallKey}) {
    (void)registry.delete_tree(key);
  }
  (void)registry.delete_value(kRegisteredAppsKey, kRegisteredAppValue);
  // The menu's entry carries the associations here, so the desktop hears of the change once
  // the entries are gone.
  for (const fs::path& shortcut : system.shortcut_files()) remove_file(shortcut);
  system.notify_associations_changed();
  // False here means only that no data removal was asked for; after one, false means that some of
  // the browser's names are left.
  if (!remove_data) return false;
  return remove_data_dir(data_dir, system.home_dir());
}

// Separators are not plain characters, so "a/b" fails; a leading dot or ".." anywhere fails too,
// which rules out "..", ".x" and "a..b". "lib-1.so" passes.
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name.find("..") == std::string_view::npos && name.front() != '.' &&
         std::all_of(name.begin(), name.end(), is_plain_char);
}

void keep_plain_file_names(std::vector<std::string>& names) {
  std::erase_if(names, [](const std::string& n) { return !is_plain_file_name(n); });
}

Result<std::vector<std::string>> parse_install_list(std::string_view bytes) {
  json::Value value = TRY(json::parse(bytes));
  if (!value.is_array()) return fail("install.json không phải một mảng", ErrorKind::InvalidData);
  std::vector<std::string> names;
  for (const auto& item : value) {
    // One wrong element rejects the whole list, so callers never work from part of it. An empty
    // array is valid and gives no names.
    if (!item.is_string()) return fail("install.json có phần tử không phải tên tệp", ErrorKind::InvalidData);
    names.push_back(item.get<std::string>());
  }
  return names;
}

std::optional<std::vector<std::string>> read_install_list(const fs::path& install_dir) {
  auto text = core::files::read_all(install_dir / kInstallListFile, kMaxInstallListBytes);
  if (!text) return std::nullopt;
  auto names = parse_install_list(*text);
  if (!names) return std::nullopt;
  return std::move(*names);
}

void schedule_install_dir_removal(platform::SystemRegistration& system, const fs::path& install_dir) {
  std::string folder = install_dir.string();
  if (folder.find('%') != std::string::npos) return;
  // Without a readable list only the program file is named.
  std::vector<std::string> names =
      read_install_list(install_dir).value_or(std::vector<std::string>{std::string(kProgramFileName)});
  keep_plain_file_names(names);
  // Added after the filter, so the list file itself is always among the names to delete.
  names.emplace_back(kInstallListFile);
  // The order is a contract with run_removal_helper(): the switch, the folder, then the names from
  // index 2 on.
  std::vector<std::string> args{std::string(kRemovalHelperSwitch), folder};
  args.insert(args.end(), names.begin(), names.end());
  (void)system.start_helper(args);
}

void remove_install_files(const fs::path& install_dir, std::vector<std::string> names) {
  // The folder and names arrive as command-line arguments, so the folder's name is checked and the
  // names are filtered again here.
  if (last_component(install_dir) != kInstallDirName) return;
  keep_plain_file_names(names);
  for (const std::string& name : names) remove_file(install_dir / name);
  // Collected first and deleted after the walk, because changing a folder during iteration leaves
  // it unspecified which entries are still seen.
  std::vector<fs::path> leftovers;
  std::error_code ec;
  for (fs::directory_iterator it(install_dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (is_replacement_leftover(it->path().filename().string())) leftovers.push_back(it->path());
  }
  for (const fs::path& p : leftovers) remove_file(p);
  core::files::remove_if_empty_dir(install_dir);
}

std::optional<int> run_removal_helper(platform::SystemRegistration& system, std::span<const std::string> arguments) {
  // Nothing means these are not the helper's arguments; an exit code means the call was handled.
  // The size check also makes the begin() + 2 below valid.
  if (arguments.size() < 2 || arguments[0] != kRemovalHelperSwitch) return std::nullopt;
  // Started by hand, with no program to wait for, the helper does nothing.
  if (!system.wait_for_starter_exit()) return 0;
  remove_install_files(arguments[1], std::vector<std::string>(arguments.begin() + 2, arguments.end()));
  return 0;
}

void record_update(platform::Registry& registry, const fs::path& install_dir, std::string_view version,
                   const std::vector<std::string>& file_names) {
  // The version is written only when the registered installation is this very folder, so updating
  // another copy leaves the entry alone. The file list below is updated either way.
  if (auto info = read_install_info(registry); info && same_folder(info->install_location, install_dir)) {
    (void)registry.write_value(kUninstallKey, kDisplayVersionValue, platform::RegistryValue::string(std::string(version)));
  }
  auto names = read_install_list(install_dir);
  if (!names) return;
  bool added = false;
  for (const std::string& name : file_names) {
    // Each new name joins the list at once, so a repeat in `file_names`, even in other letter
    // case, is added only once.
    bool listed = std::any_of(names->begin(), names->end(),
                              [&](const std::string& n) { return core::text::equals_ignoring_ascii_case(n, name); });
    if (!listed) {
      names->push_back(name);
      added = true;
    }
  }
  if (!added) return;
  auto text = json::to_pretty(json::Value(*names));
  if (!text) return;
  fs::path file = install_dir / kInstallListFile;
  // A ".part" left by a write that never finished goes with the folder's other leftovers.
  fs::path tmp = install_dir / (std::string(kInstallListFile) + ".part");
  // The new list replaces the old one only after it is written in full; if either step fails, the
  // temporary file is removed.
  if (!core::files::write_all(tmp, *text) || !core::files::replace(tmp, file)) {
    std::error_code ec;
    fs::remove(tmp, ec);
  }
}

}  // namespace talvo_browser::install
