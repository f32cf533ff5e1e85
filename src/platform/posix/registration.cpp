/*
 * Locates the program's desktop entries, refreshes the cache of handlers and starts helpers that
 * can wait for this process to end. start_helper gives the child the read end of a pipe under a
 * fixed descriptor number and keeps the write end open; in the helper, wait_for_starter_exit reads
 * that descriptor until the pipe ends. No byte is sent: the kernel closing the write end is the
 * whole message.
 */
#include "platform/posix/registration.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/files.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/processes.h"
#include "platform/posix/xdg.h"

extern char** environ;

namespace talvo_browser::platform::posix {

namespace {

constexpr int kStarterPipeFd = 3;

std::error_code last_error() { return {errno, std::generic_category()}; }

// The pointers lead into the strings of args, so args must outlive the result and stay unchanged
// while it is in use.
std::vector<char*> argv_of(std::vector<std::string>& args) {
  std::vector<char*> out;
  for (auto& a : args) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

fs::path applications_dir() {
  fs::path home = data_home();
  // An empty home is passed on as it is; joining it would give the relative path "applications",
  // under whatever the current folder is.
  return home.empty() ? home : home / "applications";
}

std::optional<fs::path> menu_entry_file() {
  fs::path apps = applications_dir();
  if (apps.empty()) return std::nullopt;
  return apps / kDesktopEntryName;
}

std::optional<fs::path> desktop_entry_file() {
  fs::path desktop = desktop_dir();
  if (desktop.empty()) return std::nullopt;
  return desktop / kDesktopEntryName;
}

// A registry passed in is borrowed and not deleted here, so it must outlive this object.
PosixRegistration::PosixRegistration(Registry* registry)
    : registry_(registry != nullptr ? registry : &user_registry()) {}

std::optional<fs::path> PosixRegistration::program_file() const {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe;
}

// Without the qualifier this method would call itself.
fs::path PosixRegistration::home_dir() const { return posix::home_dir(); }

std::vector<fs::path> PosixRegistration::shortcut_files() const {
  std::vector<fs::path> out;
  // These are the places where the entries belong, whether or not the files exist; a folder that
  // is not known leaves its entry out.
  for (auto file : {menu_entry_file(), desktop_entry_file()}) {
    if (file) out.push_back(std::move(*file));
  }
  return out;
}

void PosixRegistration::notify_associations_changed() {
  fs::path apps = applications_dir();
  std::error_code ec;
  // Without a cache the desktop reads the entries themselves; making one would leave a file.
  if (apps.empty() || !fs::exists(apps / "mimeinfo.cache", ec)) return;
  // A missing tool leaves the cache as it is.
  (void)run_and_wait({"update-desktop-database", "-q", apps.string()});
}

Result<void> PosixRegistration::start_helper(const std::vector<std::string>& arguments) {
  auto exe = program_file();
  if (!exe) return fail("không biết tệp chương trình đang chạy");
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(core::files::io_error(last_error()));
  int read_end = fds[0];
  int write_end = fds[1];
  // dup2 onto the same number would keep close-on-exec set.
  if (read_end == kStarterPipeFd) {
    // Takes the lowest free number from 4 up. If the pipe got 3 and 4, the read end moves to 5 and
    // the dup2 in the child then makes a real copy on 3.
    read_end = ::fcntl(fds[0], F_DUPFD_CLOEXEC, kStarterPipeFd + 1);
    ::close(fds[0]);
    if (read_end < 0) {
      ::close(write_end);
      return std::unexpected(core::files::io_error(last_error()));
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The copy on 3 has no close-on-exec flag and survives into the helper, while the original ends
  // vanish at exec. A helper that kept the write end would hold its own pipe open and wait
  // forever.
  posix_spawn_file_actions_adddup2(&actions, read_end, kStarterPipeFd);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  // A private copy, since posix_spawn wants non-const strings; the program's path goes first as
  // argv[0].
  std::vector<std::string> args{exe->string()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  auto argv = argv_of(args);
  pid_t pid = 0;
  // The running image itself, even when its file has been replaced or removed meanwhile.
  int rc = posix_spawn(&pid, "/proc/self/exe", &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(read_end);
  if (rc != 0) {
    ::close(write_end);
    return std::unexpected(core::files::io_error(std::error_code(rc, std::generic_category())));
  }
  // The write end stays open, on purpose, until this process ends: that is the helper's
  // signal. Close-on-exec keeps it out of every other program this process starts.
  (void)write_end;
  return {};
}

bool PosixRegistration::wait_for_starter_exit() {
  struct stat st {};
  // Without a pipe on the descriptor there is no starter to wait for: the result is false and the
  // descriptor is left alone.
  if (::fstat(kStarterPipeFd, &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
  char buf[64];
  bool ended = false;
  // Blocks until the write end is closed. Any bytes are discarded, an interrupted read is
  // repeated, and another error ends the wait with false.
  while (true) {
    ssize_t n = ::read(kStarterPipeFd, buf, sizeof buf);
    if (n == 0) ended = true;
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  ::close(kStarterPipeFd);
  return ended;
}

SystemRegistration& system_registration() {
  static PosixRegistration registration;
  return registration;
}

}  // namespace talvo_browser::platform::posix
