// The real program, offscreen, started the way a user's desktop starts it.

#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_fixture.h"

namespace talvo_browser {
namespace {

// These tests launch the real program as a child process and judge it by its socket, its exit
// status and its log. The socket file appearing is the sign that a first instance is up, so each
// test waits for it before making a second start or sending a signal. SilentCrowd supplies load
// for the hand-over test: its thread keeps connections open to the same instance while the test
// launches another start against it.
TEST_F(ProgramTest, ASecondStartHandsItsArgumentsToTheFirst) {
  pid_t first = launch({"https://first.example/"});
  ASSERT_TRUE(eventually([&] { return fs::exists(socket()); })) << log();

  pid_t second = launch({"https://second.example/", "--", "--restore-session"});
  int status = wait_status(second);
  // WEXITSTATUS means something only for a process that exited by itself, so a death by signal has
  // to stop the test here.
  ASSERT_TRUE(WIFEXITED(status)) << log();
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(log_has("[talvo_browser] đã chuyển tham số cho phiên bản đang chạy")) << log();
  // Both starts' addresses open as tabs of the one running program.
  EXPECT_TRUE(eventually([&] {
    // Polled, since the second process can end before the first has logged both loads.
    return log_has("bắt đầu tải https://first.example/") && log_has("bắt đầu tải https://second.example/");
  })) << log();

  ::kill(first, SIGTERM);
  status = wait_status(first);
  ASSERT_TRUE(WIFEXITED(status)) << log();
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(log_has("[talvo_browser::win::app] Talvo thoát")) << log();
}

// Keeps `size` connections to the running instance that say nothing, connecting again each
// one the instance lets go, until it is stopped.
class SilentCrowd {
 public:
  SilentCrowd(std::function<int()> connect, std::size_t size)
      : thread_([this, connect = std::move(connect), size] { run(connect, size); }) {}
  // The thread sees the flag at its next pass, after a poll of at most 20 ms, and closes its
  // descriptors before the join returns.
  ~SilentCrowd() {
    done_ = true;
    thread_.join();
  }
  // Counts every successful connect so far, not the connections open now; a value above the
  // crowd's size proves reconnections.
  std::size_t connections() const { return connections_; }

 private:
  // Each descriptor has a slot, and -1 marks a slot to connect. A failed connect leaves the slot
  // negative, so the next pass tries it again.
  void run(const std::function<int()>& connect, std::size_t size) {
    std::vector<int> fds(size, -1);
    std::vector<pollfd> polls;
    while (!done_) {
      polls.clear();
      for (int& fd : fds) {
        if (fd < 0 && (fd = connect()) >= 0) ++connections_;
        if (fd >= 0) polls.push_back({fd, POLLIN, 0});
      }
      // With no connection at all the poll set is empty and this is a plain 20 ms sleep, which
      // keeps failed connects from spinning.
      if (::poll(polls.data(), polls.size(), 20) <= 0) continue;
      for (const pollfd& p : polls) {
        char byte = 0;
        // A byte received keeps the connection; end of stream or an error falls through and frees
        // the slot.
        if (p.revents == 0 || ::recv(p.fd, &byte, 1, MSG_DONTWAIT) > 0) continue;
        ::close(p.fd);
        *std::find(fds.begin(), fds.end(), p.fd) = -1;
      }
    }
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }

  std::atomic<bool> done_{false};
  std::atomic<std::size_t> connections_{0};
  // Declared last, so that done_ and connections_ are initialised before the thread that uses them
  // starts.
  std::thread thread_;
};

TEST_F(ProgramTest, ClientsThatSayNothingDoNotHoldUpAHandOver) {
  // A thousand connections at once, on either side.
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  // Raises the soft limit towards 4096, never past the hard one and never lower than it was. Child
  // processes inherit it, so this comes before the launch.
  files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
  // Leaves 200 descriptors for everything else: a limit of 4096 gives a crowd of 1000, one of 1024
  // gives 824.
  const std::size_t crowd_size = std::min<std::size_t>(1000, files.rlim_cur - 200);

  pid_t first = launch({});
  ASSERT_TRUE(eventually([&] { return fs::exists(socket()); })) << log();
  struct Round {
    int silent;
    int trickling;  // clients that send a byte a second
    std::size_t reconnecting = 0;  // silent clients that connect again as soon as they are let go
  };
  int round_number = 0;
  for (Round round : {Round{3, 0}, Round{200, 3}, Round{0, 0, crowd_size}}) {
    SCOPED_TRACE(std::to_string(round.silent + round.reconnecting) + " silent clients");
    std::vector<int> held;
    for (int i = 0; i < round.silent + round.trickling; ++i) {
      int fd = connect_to_instance();
      ASSERT_GE(fd, 0);
      held.push_back(fd);
    }
    std::atomic<bool> done{false};
    std::vector<std::thread> tricklers;
    for (int i = 0; i < round.trickling; ++i) {
      // The tricklers use the first descriptors held: in the second round 203 are open, three send
      // and 200 stay silent.
      tricklers.emplace_back([&done, fd = held[static_cast<std::size_t>(i)]] {
        while (!done && ::send(fd, "[", 1, MSG_NOSIGNAL) == 1) std::this_thread::sleep_for(std::chrono::seconds(1));
      });
    }
    std::optional<SilentCrowd> crowd;
    if (round.reconnecting > 0) {
      crowd.emplace([this] { return connect_to_instance(); }, round.reconnecting);
      // At most one crowd's worth is open at a time, so twice that many connects means the
      // instance is already letting clients go.
      ASSERT_TRUE(eventually([&] { return crowd->connections() >= 2 * round.reconnecting; })) << log();
    }
    std::string url = "https://round-" + std::to_string(++round_number) + ".example/";
    std::optional<int> status = end_status(launch({url}));
    // Cleanup precedes the assertions, because a failed one returns at once and destroying a
    // joinable thread ends the process. The shutdown makes pending sends fail, and descriptors are
    // closed only after the joins, so no trickler can write to a reused number.
    crowd.reset();
    done = true;
    for (int fd : held) ::shutdown(fd, SHUT_RDWR);
    for (std::thread& t : tricklers) t.join();
    for (int fd : held) ::close(fd);
    ASSERT_TRUE(status) << "the second start did not end\n" << log();
    ASSERT_TRUE(WIFEXITED(*status)) << log();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << log();
    EXPECT_TRUE(eventually([&] { return log_has("bắt đầu tải " + url); })) << log();
  }
  EXPECT_FALSE(log_has("không phản hồi")) << log();
  // Signal 0 delivers nothing; it only checks that the process id still exists.
  EXPECT_EQ(::kill(first, 0), 0);
}

TEST_F(ProgramTest, StartsWithAFifoAsTheRegistryFile) {
  fs::path registry = tmp_ / "config" / "TalvoBrowser" / "registry.json";
  fs::create_directories(registry.parent_path());
  // Opening a FIFO to read normally blocks until a writer comes, and none does here, so a start
  // that waited on it would never reach its socket.
  ASSERT_EQ(::mkfifo(registry.c_str(), 0600), 0);
  pid_t program = launch({});
  ASSERT_TRUE(eventually([&] { return fs::exists(socket()); })) << log();
  EXPECT_TRUE(fs::exists(registry.parent_path() / "registry.bad")) << log();
  ::kill(program, SIGTERM);
  std::optional<int> status = end_status(program);
  ASSERT_TRUE(status && WIFEXITED(*status)) << log();
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST_F(ProgramTest, ACrashLeavesACrashSectionInTheLog) {
  pid_t program = launch({});
  ASSERT_TRUE(eventually([&] { return fs::exists(socket()); })) << log();
  ::kill(program, SIGSEGV);
  int status = wait_status(program);
  // Writing the crash section must not turn the crash into a normal exit: the process still has to
  // die of the signal.
  ASSERT_TRUE(WIFSIGNALED(status)) << log();
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_TRUE(log_has(" NATIVE CRASH (Talvo 0.1.29, lần 1) =====\nmã lỗi 0xC0000005 tại ")) << log();
}

}  // namespace
}  // namespace talvo_browser
