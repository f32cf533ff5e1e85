/*
 * Chooses the data directory from the environment and joins the fixed names onto it. The choice
 * falls from TALVO_DATA_DIR to the XDG data home, then the home folder, then the temporary folder.
 * The other functions do not consult that choice: most only join names to the folder they are
 * given, while filters_dir and import_temp_dir also create one. The only shared state is an atomic
 * counter for import folder names.
 */
#include "core/paths/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fmt/format.h>
#include <string>

#include "core/clock.h"
#include "core/files.h"
#include "core/unicode.h"
#include "core/vault/keeper.h"

namespace talvo_browser::core::paths {

// Both modules name the key file; changing one constant alone stops the build.
static_assert(kVaultKeyFile == vault::keeper::kKeyFile);
namespace {

std::atomic<std::uint64_t> g_import_counter{0};

fs::path temp_root() {
  std::error_code ec;
  // The error-code form does not throw when no temporary folder is found, so the fallback is
  // reached.
  fs::path tmp = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : tmp;
}

// The folder under which per-user application data lives.
fs::path data_home() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // The base-directory rules ignore a relative XDG_DATA_HOME.
  if (xdg != nullptr && *xdg == '/') return fs::path(xdg);
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/') {
    // The entry belongs to the C library and a later lookup may overwrite it; the path below
    // copies the string at once.
    struct passwd* pw = ::getpwuid(::getuid());
    home = (pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir == '/') ? pw->pw_dir : nullptr;
  }
  if (home == nullptr) return {};
  return fs::path(home) / ".local" / "share";
}

// With "." and "/" left out, a reduced name can be neither ".." nor a nested path: "../x" becomes
// "x".
bool keeps(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         c == '-';
}

}  // namespace

fs::path data_dir_from_environment() {
  if (const char* env = std::getenv("TALVO_DATA_DIR")) {
    std::string_view value(env);
    if (unicode::is_valid_utf8(value) && !unicode::trim_white_space(value).empty()) {
      return fs::path(value);
    }
  }
  fs::path home = data_home();
  return (home.empty() ? temp_root() : home) / kDataDirName;
}

fs::path logs_dir(const fs::path& data_dir) { return data_dir / kLogsDir; }
fs::path downloads_file(const fs::path& data_dir) { return data_dir / kDownloadsFile; }
fs::path stats_file(const fs::path& data_dir) { return data_dir / kStatsFile; }
fs::path webview_dir(const fs::path& data_dir) { return data_dir / kWebViewDir; }

fs::path profile_dir(const fs::path& data_dir, std::string_view profile_id) {
  std::string reduced;
  for (char c : profile_id) {
    if (keeps(c)) reduced += c;
  }
  if (reduced.empty()) reduced = "default";
  return data_dir / kProfilesDir / reduced;
}

bool is_profile_dir_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), keeps);
}

fs::path filters_dir(const fs::path& data_dir) {
  fs::path dir = data_dir / kFiltersDir;
  (void)files::create_dirs(dir);
  return dir;
}

fs::path filter_file(const fs::path& dir, std::string_view list_id) {
  // Appended rather than set as an extension, so an id "a.b" gives "a.b.txt", not "a.txt".
  return dir / (std::string(list_id) + ".txt");
}

Result<fs::path> import_temp_dir() {
  std::uint64_t n = g_import_counter.fetch_add(1);
  fs::path dir = temp_root() / fmt::format("talvo-import-{}-{}-{}", ::getpid(), system_clock().now_ms(), n);
  // Private to the user: the temporary folder is shared on this system, and what is copied
  // into this folder is another browser's history.
  if (::mkdir(dir.c_str(), 0700) != 0) {
    return std::unexpected(files::io_error({errno, std::generic_category()}));
  }
  return dir;
}

}  // namespace talvo_browser::core::paths
