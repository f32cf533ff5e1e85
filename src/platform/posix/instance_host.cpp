#include "platform/posix/instance_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <fmt/format.h>

namespace talvo_browser::platform::posix {
namespace {

namespace fs = std::filesystem;

Error errno_error(std::string_view what, int err) {
  return Error(fmt::format("{}: {} (os error {})", what, std::strerror(err), err),
               err == ENOENT ? ErrorKind::NotFound : err == EACCES || err == EPERM ? ErrorKind::PermissionDenied
                                                                                   : ErrorKind::Other);
}

// A folder we may trust: made by us if missing, a real folder (no link), ours, closed to others.
Result<fs::path> private_dir(const fs::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(errno_error("mkdir " + dir.string(), errno));
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return std::unexpected(errno_error("lstat " + dir.string(), errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    return fail(fmt::format("thư mục {} không thuộc người dùng này", dir.string()), ErrorKind::PermissionDenied);
  }
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
    return std::unexpected(errno_error("chmod " + dir.string(), errno));
  }
  return dir;
}

std::int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits for the descriptor; false on time-out or error.
bool wait_for(int fd, short events, std::int64_t deadline) {
  for (;;) {
    std::int64_t left = deadline - steady_ms();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 1 << 30)));
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

constexpr std::int64_t kWriteLimitMs = 5000;

class Stream final : public LocalStream {
 public:
  explicit Stream(int fd) : fd_(fd) {}
  ~Stream() override { ::close(fd_); }

  std::optional<PeerCredentials> peer() const override {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return std::nullopt;
    return PeerCredentials{static_cast<std::uint32_t>(cred.pid), static_cast<std::uint32_t>(cred.uid)};
  }

  Result<void> write_all(std::string_view bytes) override {
    std::int64_t deadline = steady_ms() + kWriteLimitMs;
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!wait_for(fd_, POLLOUT, deadline)) return fail("hết thời gian ghi vào socket");
        continue;
      }
      return std::unexpected(errno_error("send", errno));
    }
    return {};
  }

  void finish_writing() override { ::shutdown(fd_, SHUT_WR); }

  StreamRead read(std::size_t limit, std::int64_t timeout_ms) override {
    StreamRead out;
    std::int64_t deadline = steady_ms() + timeout_ms;
    char buf[65536];
    while (out.bytes.size() < limit) {
      ssize_t n = ::recv(fd_, buf, std::min(sizeof buf, limit - out.bytes.size()), MSG_DONTWAIT);
      if (n > 0) {
        out.bytes.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0) {
        out.ended = true;
        break;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!wait_for(fd_, POLLIN, deadline)) {
          out.timed_out = true;
          break;
        }
        continue;
      }
      out.failed = true;
      break;
    }
    return out;
  }

 private:
  int fd_;
};

Result<sockaddr_un> address_of(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof addr.sun_path) return fail("đường dẫn socket quá dài: " + path.string());
  std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
  return addr;
}

Result<int> connect_to(const fs::path& path) {
  sockaddr_un addr = TRY(address_of(path));
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(errno_error("socket", errno));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    int err = errno;
    ::close(fd);
    return std::unexpected(errno_error("connect " + path.string(), err));
  }
  return fd;
}

class Listener final : public LocalListener {
 public:
  explicit Listener(int fd) : fd_(fd) {}
  ~Listener() override { ::close(fd_); }
  Result<std::unique_ptr<LocalStream>> accept() override {
    for (;;) {
      int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) return std::unique_ptr<LocalStream>(std::make_unique<Stream>(fd));
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return std::unexpected(errno_error("accept", errno));
    }
  }

 private:
  int fd_;
};

class PosixInstanceHost final : public InstanceHost {
 public:
  std::uint32_t user_id() const override { return static_cast<std::uint32_t>(::geteuid()); }

  Result<bool> claim_lock(std::string_view name) override {
    std::lock_guard lock(mutex_);
    if (held_.contains(std::string(name))) return true;
    fs::path path = TRY(runtime_dir()) / fmt::format("{}.lock", name);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::unexpected(errno_error("open " + path.string(), errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK) return false;
      return std::unexpected(errno_error("flock " + path.string(), err));
    }
    held_.emplace(std::string(name), fd);  // kept open: the lock lives as long as the process
    return true;
  }

  bool lock_held(std::string_view name) override {
    {
      std::lock_guard lock(mutex_);
      if (held_.contains(std::string(name))) return true;
    }
    Result<fs::path> dir = runtime_dir();
    if (!dir) return false;
    fs::path path = *dir / fmt::format("{}.lock", name);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // also lets go of the shared lock
    return held;
  }

  Result<std::unique_ptr<LocalStream>> connect(std::string_view name) override {
    fs::path path = TRY(runtime_dir()) / fmt::format("{}.sock", name);
    int fd = TRY(connect_to(path));
    return std::unique_ptr<LocalStream>(std::make_unique<Stream>(fd));
  }

  Result<std::unique_ptr<LocalListener>> listen(std::string_view name) override {
    fs::path path = TRY(runtime_dir()) / fmt::format("{}.sock", name);
    sockaddr_un addr = TRY(address_of(path));
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(errno_error("socket", errno));
    for (int attempt = 0;; ++attempt) {
      if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) break;
      int err = errno;
      // A socket file nobody listens on is left over from a process that ended.
      if (err == EADDRINUSE && attempt == 0) {
        Result<int> live = connect_to(path);
        if (live) {
          ::close(*live);
        } else if (::unlink(path.c_str()) == 0) {
          continue;
        }
      }
      ::close(fd);
      return std::unexpected(errno_error("bind " + path.string(), err));
    }
    if (::listen(fd, 16) != 0) {
      int err = errno;
      ::close(fd);
      return std::unexpected(errno_error("listen", err));
    }
    return std::unique_ptr<LocalListener>(std::make_unique<Listener>(fd));
  }

 private:
  std::mutex mutex_;
  std::map<std::string, int, std::less<>> held_;
};

}  // namespace

Result<fs::path> runtime_dir() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') {
    struct stat st {};
    if (::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0) {
      return private_dir(fs::path(xdg) / "TalvoBrowser");
    }
  }
  const char* tmp = std::getenv("TMPDIR");
  fs::path base = tmp != nullptr && tmp[0] == '/' ? fs::path(tmp) : fs::path("/tmp");
  return private_dir(base / fmt::format("TalvoBrowser-{}", ::geteuid()));
}

InstanceHost& instance_host() {
  static PosixInstanceHost* host = new PosixInstanceHost;  // lives as long as the process
  return *host;
}

}  // namespace talvo_browser::platform::posix
