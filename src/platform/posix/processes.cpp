/*
 * Watches, ends and starts processes on Linux. PosixProcesses::open gets a pidfd and hands it to a
 * PidfdProcess, which waits and signals through that descriptor; facts it reads from /proc by id
 * count only once a signal 0 sent through the descriptor has succeeded afterwards. spawn_detached
 * and run_and_wait both start a program from an argument vector: the first leaves the child to a
 * background thread, the second collects its output and exit code. The shared Processes and
 * Sleeper objects are made at first use and are not destroyed.
 */
#include "platform/posix/processes.h"

#include "platform/posix/proc_tree.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

extern char** environ;

namespace talvo_browser::platform::posix {
namespace {

// Raw system calls, so no C library wrapper is needed. They return -1 and set errno on failure;
// the kernel makes the new descriptor close-on-exec.
int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfd_send_signal(int fd, int sig) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0)); }

// The monotonic clock: setting the system time does not move a deadline.
std::int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace fs = std::filesystem;

constexpr const char* kProc = "/proc";

std::optional<pid_t> parent_of(pid_t pid) {
  std::optional<ProcStat> stat = read_stat(kProc, static_cast<std::uint32_t>(pid));
  if (!stat) return std::nullopt;
  return static_cast<pid_t>(stat->parent);
}

// Owns the descriptor and closes it at the end. The number pid_ serves for /proc paths and
// messages, while waiting and signalling go through fd_.
class PidfdProcess final : public ProcessHandle {
 public:
  PidfdProcess(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  ~PidfdProcess() override { ::close(fd_); }

  bool wait_for_exit(std::int64_t timeout_ms) override {
    // The deadline is fixed once, so that retries after EINTR do not lengthen the wait. A timeout
    // of 0 or less polls once without blocking.
    std::int64_t deadline = steady_ms() + timeout_ms;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      // Kept at 0 or above because poll takes a negative timeout as waiting without end.
      std::int64_t left = std::max<std::int64_t>(deadline - steady_ms(), 0);
      int n = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 1 << 30)));
      if (n < 0 && errno == EINTR) continue;
      return n > 0;
    }
  }

  // Returns once the signal is sent, not when the process has ended; wait_for_exit tells that.
  Result<void> terminate() override {
    if (pidfd_send_signal(fd_, SIGKILL) != 0) {
      int err = errno;
      return fail(fmt::format("kill {}: {}", pid_, std::strerror(err)));
    }
    return {};
  }

  std::optional<std::string> image_name() override {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink(fmt::format("/proc/{}/exe", pid_), ec);
    // The check must follow the read: if the process is still there now, its id cannot have passed
    // to another while the link was read.
    if (ec || !alive()) return std::nullopt;
    return exe.filename().string();
  }

  bool descends_from_self() override {
    const pid_t self = ::getpid();
    pid_t at = pid_;
    // Climbs the parent chain: with this process 100, its child 200 and grandchild 300, a handle
    // on 300 goes to 200, finds 100 as the parent and succeeds. The depth bound ends the climb
    // even if ids reused between reads formed a circle.
    for (int depth = 0; depth < 64 && at > 1; ++depth) {
      std::optional<pid_t> parent = parent_of(at);
      if (!parent) return false;
      if (*parent == self) return alive();
      at = *parent;
    }
    return false;
  }

  std::optional<ProcessEntry> entry() override {
    std::optional<ProcessEntry> e = read_entry(kProc, static_cast<std::uint32_t>(pid_), false);
    if (!e || !alive()) return std::nullopt;
    return e;
  }

 private:
  // The id still names the process the handle was opened for: what /proc said was its.
  bool alive() const { return pidfd_send_signal(fd_, 0) == 0; }

  pid_t pid_;
  int fd_;
};

class PosixProcesses final : public Processes {
 public:
  // Read once, at the first use at start-up: the kernel's link still names the file that was
  // started, before an update could put another in its place.
  PosixProcesses() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.is_absolute()) program_ = std::move(exe);
  }

  std::uint32_t self_pid() const override { return static_cast<std::uint32_t>(::getpid()); }
  std::optional<fs::path> own_program() const override { return program_; }

  std::unique_ptr<ProcessHandle> open(std::uint32_t pid) override {
    // 0 names no process that can be opened, and larger values would turn negative in the signed
    // pid_t.
    if (pid == 0 || pid > 0x7fffffffu) return nullptr;
    int fd = pidfd_open(static_cast<pid_t>(pid));
    if (fd < 0) return nullptr;
    return std::make_unique<PidfdProcess>(static_cast<pid_t>(pid), fd);
  }

  std::vector<ProcessEntry> descendants() override { return read_descendants(kProc, self_pid()); }

  // The qualifier selects the free function; the plain name would call this method again.
  Result<void> spawn_detached(const std::vector<std::string>& argv) override { return posix::spawn_detached(argv); }

  // _exit skips static destructors and atexit handlers, and does not flush the C streams, hence
  // the explicit flush before it.
  [[noreturn]] void end_self(int code) override {
    // The log writes each line through its own descriptor; only the C streams buffer.
    std::fflush(nullptr);
    ::_exit(code);
  }

 private:
  std::optional<fs::path> program_;
};

class ThreadSleeper final : public Sleeper {
 public:
  void sleep_ms(std::int64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

Result<void> spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return fail("không có chương trình để chạy");
  // The pointers borrow the strings of argv, which outlive the spawn call. The casts only satisfy
  // its signature; the strings are not modified.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawnattr_t attr;
  ::posix_spawnattr_init(&attr);
  // A child would inherit this thread's blocked signals and the process's ignored ones. The empty
  // mask and the full default set undo both, and the new session detaches it from the terminal.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  ::posix_spawnattr_setsigmask(&attr, &none);
  ::posix_spawnattr_setsigdefault(&attr, &all);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  // posix_spawnp returns the error code itself and not through errno.
  int err = ::posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
  ::posix_spawnattr_destroy(&attr);
  if (err != 0) return fail(fmt::format("không chạy được {}: {}", argv[0], std::strerror(err)));
  try {
    // An ended child stays a zombie until someone waits for it. The thread captures pid by value
    // because this function returns before the child ends.
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a reaper the child stays a zombie until we end; it has started all the same.
  }
  return {};
}

Result<RunOutcome> run_and_wait(const std::vector<std::string>& argv) {
  if (argv.empty()) return fail("không có chương trình để chạy");
  int out[2];
  // Both ends are close-on-exec, so the child keeps just the copy that dup2 makes on descriptor 1,
  // where the flag is cleared.
  if (::pipe2(out, O_CLOEXEC) != 0) return fail(fmt::format("không tạo được ống: {}", std::strerror(errno)));
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // The write end is closed here after the spawn whether it worked or not: while this process held
  // it open, the read loop would never see the end of the output.
  int err = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (err != 0) {
    ::close(out[0]);
    return fail(fmt::format("không chạy được {}: {}", argv[0], std::strerror(err)));
  }
  // Once 65000 bytes are kept, a read of 4096 has room for 536; the rest is read and dropped.
  constexpr std::size_t kKeptOutput = 64 * 1024;
  RunOutcome outcome;
  char buf[4096];
  while (true) {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Read on to the end, so that a talkative program never blocks on a full pipe.
    std::size_t room = kKeptOutput - std::min(kKeptOutput, outcome.output.size());
    outcome.output.append(buf, std::min(room, static_cast<std::size_t>(n)));
  }
  ::close(out[0]);
  // Waiting comes after reading: a child blocked on a full pipe would not end, and both sides
  // would wait for each other.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  return outcome;
}

Processes& processes() {
  static PosixProcesses* p = new PosixProcesses;
  return *p;
}

Sleeper& system_sleeper() {
  static ThreadSleeper* s = new ThreadSleeper;
  return *s;
}

}  // namespace talvo_browser::platform::posix
