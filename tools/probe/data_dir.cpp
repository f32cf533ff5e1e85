#include "data_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "core/files.h"
#include "core/paths/paths.h"

namespace talvo_browser::probe {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLockName = ".lock";
constexpr int kAttempts = 100;

std::string errno_text(const fs::path& path) { return fmt::format("{}: {}", path.string(), std::strerror(errno)); }

// Everything in the folder but its lock file.
void empty_but_lock(const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->path().filename() != kLockName) {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
  }
}

bool same_file(int fd, const fs::path& path) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

DataDir::DataDir() {
  const char* env = std::getenv("TALVO_DATA_DIR");
  // Only a value the program would take itself: anything else must not lead to the user's
  // real data folder.
  if (env != nullptr && *env != '\0' && core::paths::data_dir_from_environment() == fs::path(env)) {
    if (auto made = core::files::create_dirs(env); !made) {
      error_ = fmt::format("{}: {}", env, made.error().chain_form());
      return;
    }
    dir_ = env;
    return;
  }
  // Held back until the folder is gone: the signal then ends the run as it would have, with
  // nothing left behind.
  sigset_t stop;
  ::sigemptyset(&stop);
  ::sigaddset(&stop, SIGINT);
  ::sigaddset(&stop, SIGTERM);
  masked_ = ::sigprocmask(SIG_BLOCK, &stop, &old_mask_) == 0;
  if (!take_private_folder()) dir_.clear();
}

bool DataDir::take_private_folder() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  fs::path dir = base / fmt::format("talvo-probe-{}", ::geteuid());
  fs::path lock = dir / kLockName;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      error_ = errno_text(dir);
      return false;
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) continue;  // removed by the run before: make it again
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
      error_ = fmt::format("{} không phải thư mục của người dùng này", dir.string());
      return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
      error_ = errno_text(dir);
      return false;
    }
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == ENOENT) continue;
      error_ = errno_text(lock);
      return false;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // The run before may have removed the folder while this one waited: the lock counts only
    // while its file is still the one in the folder.
    if (same_file(fd, lock)) {
      lock_fd_ = fd;
      dir_ = dir;
      empty_but_lock(dir);  // what a run killed outright left
      return true;
    }
    ::close(fd);
  }
  error_ = fmt::format("{}: không giữ được thư mục", dir.string());
  return false;
}

DataDir::~DataDir() {
  if (lock_fd_ >= 0) {
    empty_but_lock(dir_);
    // The lock file goes before the lock: a run waiting for it then sees that it is stale.
    ::unlink((dir_ / kLockName).c_str());
    ::rmdir(dir_.c_str());
    ::close(lock_fd_);
  }
  if (masked_) ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
}

}  // namespace talvo_browser::probe
