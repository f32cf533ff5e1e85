/*
 * Works out the default install folder, compares paths and vets the folder a user picked.
 * validate_dir settles the final target first, then proves by a real write that the place takes
 * files, and last uses lies_in to keep the target out of the data folder. path_key and same_path
 * compare text without touching the disk, while lies_in resolves links before it compares.
 */
#include "setup/folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/text.h"
#include "core/unicode.h"
#include "platform/posix/processes.h"
#include "platform/posix/registration.h"
#include "platform/posix/xdg.h"

namespace talvo_browser::setup {

namespace {

std::string without_trailing_slashes(std::string text) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

fs::path resolved(const fs::path& path) {
  std::error_code ec;
  // Resolves links in the part of the path that exists and tidies the rest, so a target not yet
  // created still works.
  fs::path out = fs::weakly_canonical(path, ec);
  return ec ? fs::absolute(path, ec).lexically_normal() : out;
}

// Creates the probe file afresh (never through a link planted under its name), writes "ok"
// and removes it.
bool can_write_into(const fs::path& dir) {
  fs::path probe = dir / fmt::format(".talvo-setup-{}.tmp", ::getpid());
  ::unlink(probe.c_str());
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool written = ::write(fd, "ok", 2) == 2;
  // close() stands first so that the descriptor is released even after a failed write; its own
  // failure counts too.
  written = ::close(fd) == 0 && written;
  ::unlink(probe.c_str());
  return written;
}

}  // namespace

fs::path default_install_dir() {
  fs::path base = platform::posix::data_home();
  if (base.empty()) {
    std::error_code ec;
    base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
  }
  return base / "Programs" / std::string(install::kInstallDirName);
}

std::optional<install::InstallInfo> read_installed(platform::Registry& registry) {
  return install::read_install_info(registry);
}

std::string path_key(const fs::path& path) {
  std::string key = core::unicode::lossy_utf8(path.native());
  while (!key.empty() && key.back() == '/') key.pop_back();
  return key;
}

bool same_path(const fs::path& a, const fs::path& b) { return path_key(a) == path_key(b); }

bool is_app_dir_name(std::string_view name) {
  return name.size() == install::kInstallDirName.size() &&
         core::text::equals_ignoring_ascii_case(name, install::kInstallDirName);
}

bool lies_in(const fs::path& inner, const fs::path& folder) {
  fs::path i = resolved(inner);
  fs::path f = resolved(folder);
  auto at = i.begin();
  for (const fs::path& part : f) {
    if (part.empty()) continue;  // the empty last component of "a/b/"
    while (at != i.end() && at->empty()) ++at;
    // Whole components are compared, so "/a/bc" is not in "/a/b", while a folder does lie in
    // itself.
    if (at == i.end() || *at != part) return false;
    ++at;
  }
  return true;
}

namespace ui {

std::expected<fs::path, std::string> validate_dir(const fs::path& picked, const fs::path& data_dir) {
  // With a trailing slash filename() would be empty, and the install name would be appended a
  // second time.
  fs::path folder = without_trailing_slashes(picked.native());
  fs::path target = folder.filename() == install::kInstallDirName ? folder : folder / install::kInstallDirName;
  std::error_code ec;
  // The target may not exist yet, and the probe creates no folders, so its parent is tested then.
  const fs::path& test_dir = fs::is_directory(target, ec) ? target : folder;
  if (!can_write_into(test_dir)) return std::unexpected(std::string(kWriteTestRefusal));
  if (lies_in(target, data_dir)) return std::unexpected(std::string(kDataDirRefusal));
  return target;
}

bool is_default_browser() {
  auto outcome = platform::posix::run_and_wait(
      {"xdg-settings", "check", "default-web-browser", std::string(platform::posix::kDesktopEntryName)});
  if (!outcome || outcome->exit_code != 0) return false;
  // A tool that cannot run or exits with an error has already counted as "no".
  return core::unicode::trim_white_space(outcome->output) == "yes";
}

}  // namespace ui

}  // namespace talvo_browser::setup
