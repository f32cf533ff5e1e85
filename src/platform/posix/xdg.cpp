/*
 * Works out per-user folders from environment variables, the password database and the text of
 * user-dirs.dirs. The config and data lookups accept an absolute variable first and otherwise
 * build on the home folder. The desktop and downloads lookups share one routine that tries the
 * file, then the environment, then a fixed name under home. An empty path means no folder could be
 * found, and callers have to test for it.
 */
#include "platform/posix/xdg.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/files.h"

namespace talvo_browser::platform::posix {

namespace {

// A relative, empty or unset value gives an empty path, which callers take as "not set" and go on
// to their next source.
fs::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value != nullptr && *value == '/') return fs::path(value);
  return {};
}

// One line of user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Desktop" or an absolute path in quotes.
std::optional<fs::path> user_dir_from_line(std::string_view line, std::string_view key, const fs::path& home) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  // The key must be followed at once by =" with no spaces. For XDG_DESKTOP_DIR="$HOME/Desktop", 15
  // characters of key and 2 more are dropped, leaving $HOME/Desktop and the closing quote.
  if (!line.starts_with(key) || line.substr(key.size()).substr(0, 2) != "=\"") return std::nullopt;
  line.remove_prefix(key.size() + 2);
  std::size_t end = line.find('"');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(0, end);
  if (value.starts_with("$HOME")) {
    std::string_view rest = value.substr(5);
    // Refuses names that merely begin alike, such as $HOMEWORK/x.
    if (!rest.empty() && rest.front() != '/') return std::nullopt;
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    // The leading slashes had to go first: joining an absolute path with / would replace home
    // instead of extending it.
    return rest.empty() ? home : home / std::string(rest);
  }
  if (value.starts_with('/')) return fs::path(std::string(value));
  return std::nullopt;
}

}  // namespace

fs::path home_dir() {
  if (fs::path home = absolute_env("HOME"); !home.empty()) return home;
  // Looks up the real user id, not the effective one.
  struct passwd* pw = ::getpwuid(::getuid());
  if (pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir == '/') return fs::path(pw->pw_dir);
  return {};
}

fs::path config_home() {
  if (fs::path xdg = absolute_env("XDG_CONFIG_HOME"); !xdg.empty()) return xdg;
  fs::path home = home_dir();
  return home.empty() ? home : home / ".config";
}

fs::path data_home() {
  if (fs::path xdg = absolute_env("XDG_DATA_HOME"); !xdg.empty()) return xdg;
  fs::path home = home_dir();
  return home.empty() ? home : home / ".local" / "share";
}

namespace {

// The folder the user-dirs file names under the key, else the environment's, else the
// fallback under the home folder.
fs::path user_dir(const char* key, const char* fallback) {
  fs::path home = home_dir();
  // Without a home folder the result is empty, even if the variable itself is set.
  if (home.empty()) return {};
  fs::path config = config_home();
  if (auto text = core::files::read_all(config / "user-dirs.dirs")) {
    std::string_view rest(*text);
    std::optional<fs::path> found;
    while (!rest.empty()) {
      std::size_t nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      // The last line may lack a newline; npos + 1 would wrap to 0 and the loop would never end.
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
      // The last definition wins, as when the shell reads the file.
      if (auto dir = user_dir_from_line(line, key, home)) found = std::move(dir);
    }
    if (found) return *found;
  }
  if (fs::path env = absolute_env(key); !env.empty()) return env;
  return home / fallback;
}

}  // namespace

fs::path desktop_dir() { return user_dir("XDG_DESKTOP_DIR", "Desktop"); }

fs::path downloads_dir() { return user_dir("XDG_DOWNLOAD_DIR", "Downloads"); }

}  // namespace talvo_browser::platform::posix
