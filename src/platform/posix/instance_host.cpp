#include "platform/posix/instance_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
  // With what the listener read before handing the stream over, and how that read ended.
  Stream(int fd, StreamRead arrived) : fd_(fd), arrived_(std::move(arrived)) {}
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
    if (arrived_) {
      // What came first is handed over first; once it is all taken, the way its reading ended
      // (the end, the time limit, an error) ends this read too, without waiting again.
      const std::size_t n = std::min(limit, arrived_->bytes.size());
      out.bytes.assign(arrived_->bytes, 0, n);
      arrived_->bytes.erase(0, n);
      if (!arrived_->bytes.empty() || out.bytes.size() == limit) return out;
      const StreamRead rest = std::move(*arrived_);
      arrived_.reset();
      out.ended = rest.ended;
      out.timed_out = rest.timed_out;
      out.failed = rest.failed;
      if (out.ended || out.timed_out || out.failed) return out;
    }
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
  std::optional<StreamRead> arrived_;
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

// Reads every client on the thread that waits in accept(), with one poll() over all of them:
// a crowd of clients that say nothing costs a descriptor each, never a thread.
class Listener final : public LocalListener {
 public:
  explicit Listener(int fd) : fd_(fd) {}
  ~Listener() override {
    for (const Reading& client : reading_) ::close(client.fd);
    ::close(fd_);
  }

  Result<std::unique_ptr<LocalStream>> accept(const ArrivalRules& rules) override {
    for (;;) {
      if (!ready_.empty()) {
        std::unique_ptr<LocalStream> next = std::move(ready_.front());
        ready_.pop_front();
        return next;
      }
      const std::int64_t now = steady_ms();
      expire(now);
      if (!ready_.empty()) continue;
      const bool room = now >= starved_until_ && (reading_.size() < rules.at_once || quietest(rules, now));
      std::vector<pollfd> fds;
      fds.reserve(reading_.size() + 1);
      fds.push_back({fd_, static_cast<short>(room ? POLLIN : 0), 0});
      for (const Reading& client : reading_) fds.push_back({client.fd, POLLIN, 0});
      const int n = ::poll(fds.data(), fds.size(), wait_ms(rules, now, room));
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(errno_error("poll", errno));
      }
      // Backwards, so that handing one over leaves the places of those still to look at.
      for (std::size_t i = reading_.size(); i-- > 0;) {
        if (fds[i + 1].revents != 0) read_more(i, rules.limit);
      }
      if (room && (fds[0].revents & POLLIN) != 0) take_new(rules);
    }
  }

 private:
  struct Reading {
    int fd = -1;
    StreamRead read;
    std::int64_t deadline = 0;    // steady ms
    std::int64_t last_heard = 0;  // steady ms of the connection or its last byte
  };

  void hand_over(std::size_t i) {
    ready_.push_back(std::make_unique<Stream>(reading_[i].fd, std::move(reading_[i].read)));
    reading_.erase(reading_.begin() + static_cast<std::ptrdiff_t>(i));
  }

  void expire(std::int64_t now) {
    for (std::size_t i = reading_.size(); i-- > 0;) {
      if (reading_[i].deadline > now) continue;
      reading_[i].read.timed_out = true;
      hand_over(i);
    }
  }

  // The client silent longest, when it has been silent long enough to give its place to a
  // newcomer: a client that means to say something says it as soon as it is connected.
  std::optional<std::size_t> quietest(const ArrivalRules& rules, std::int64_t now) const {
    if (reading_.empty()) return std::nullopt;
    auto it = std::min_element(reading_.begin(), reading_.end(),
                               [](const Reading& a, const Reading& b) { return a.last_heard < b.last_heard; });
    if (now - it->last_heard < rules.quiet_ms) return std::nullopt;
    return static_cast<std::size_t>(it - reading_.begin());
  }

  bool drop_quietest(const ArrivalRules& rules, std::int64_t now) {
    std::optional<std::size_t> i = quietest(rules, now);
    if (!i) return false;
    ::close(reading_[*i].fd);
    reading_.erase(reading_.begin() + static_cast<std::ptrdiff_t>(*i));
    return true;
  }

  int wait_ms(const ArrivalRules& rules, std::int64_t now, bool room) const {
    std::optional<std::int64_t> until;
    auto sooner = [&](std::int64_t at) { until = until ? std::min(*until, at) : at; };
    for (const Reading& client : reading_) {
      sooner(client.deadline);
      if (!room) sooner(client.last_heard + rules.quiet_ms);
    }
    if (now < starved_until_) sooner(starved_until_);
    if (!until) return -1;
    return static_cast<int>(std::clamp<std::int64_t>(*until - now, 0, 1 << 30));
  }

  // Reads what the client has sent so far; hands it over once its message is complete.
  void read_more(std::size_t i, std::size_t limit) {
    Reading& client = reading_[i];
    char buf[65536];
    while (client.read.bytes.size() < limit) {
      ssize_t n = ::recv(client.fd, buf, std::min(sizeof buf, limit - client.read.bytes.size()), MSG_DONTWAIT);
      if (n > 0) {
        client.read.bytes.append(buf, static_cast<std::size_t>(n));
        client.last_heard = steady_ms();
        continue;
      }
      if (n == 0) {
        client.read.ended = true;
        break;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      client.read.failed = true;
      break;
    }
    hand_over(i);
  }

  // Accepts the clients that wait in the socket's queue, as long as there is room for them.
  void take_new(const ArrivalRules& rules) {
    for (;;) {
      const std::int64_t now = steady_ms();
      const bool full = reading_.size() >= rules.at_once;
      if (full && !quietest(rules, now)) return;
      int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if ((errno == EMFILE || errno == ENFILE) && drop_quietest(rules, now)) continue;
        // Out of descriptors (or worse) with nobody to let go: the queue waits a moment.
        if (errno != EAGAIN && errno != EWOULDBLOCK) starved_until_ = now + kStarvedMs;
        return;
      }
      if (full) drop_quietest(rules, now);
      ucred cred{};
      socklen_t len = sizeof cred;
      if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred || cred.uid != ::geteuid()) {
        ready_.push_back(std::make_unique<Stream>(fd));  // another user's: for the caller to refuse, unread
        continue;
      }
      reading_.push_back({fd, {}, now + rules.timeout_ms, now});
      read_more(reading_.size() - 1, rules.limit);
    }
  }

  static constexpr std::int64_t kStarvedMs = 100;

  int fd_;
  std::vector<Reading> reading_;
  std::deque<std::unique_ptr<LocalStream>> ready_;
  std::int64_t starved_until_ = 0;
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
    // Never blocking: the listener takes clients only as poll() says they are there.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
    // A deep queue: a second start is let in at once, to wait its turn behind a crowd.
    if (::listen(fd, SOMAXCONN) != 0) {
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
