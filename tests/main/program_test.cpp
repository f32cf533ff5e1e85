// The real program, offscreen, started the way a user's desktop starts it.

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace talvo_browser {
namespace {

namespace fs = std::filesystem;

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    fs::create_directories(run_dir());
    ::chmod(run_dir().c_str(), 0700);
  }
  ~ProgramTest() override {
    for (pid_t pid : started_) {
      if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  fs::path run_dir() const { return tmp_ / "run"; }
  fs::path socket() const { return run_dir() / "TalvoBrowser" / ("TalvoBrowser-" + std::to_string(::geteuid()) + ".sock"); }
  std::string log() const {
    std::error_code ec;
    return fs::exists(tmp_ / "data" / "Logs" / "talvo.log", ec) ? testing::read_file(tmp_ / "data" / "Logs" / "talvo.log")
                                                                  : std::string();
  }

  pid_t launch(std::vector<std::string> args) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("TALVO_DATA_DIR", (tmp_ / "data").c_str(), 1);
      ::setenv("XDG_RUNTIME_DIR", run_dir().c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (tmp_ / "config").c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
      std::vector<char*> argv{const_cast<char*>(TALVO_BROWSER_PROGRAM)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    started_.push_back(pid);
    return pid;
  }

  // Waits for something the program does (not for time to pass): gives up after a minute.
  static bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 3000; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool log_has(const std::string& text) const { return log().find(text) != std::string::npos; }

  static int wait_status(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
  // The status once the process ends, or nothing when it keeps running (it is then killed).
  static std::optional<int> end_status(pid_t pid) {
    int status = 0;
    if (eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) return status;
    ::kill(pid, SIGKILL);
    return std::nullopt;
  }

  // A connection to the running instance's hand-over socket, or -1.
  int connect_to_instance() const {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = socket().string();
    if (path.size() >= sizeof addr.sun_path) return -1;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      fd = -1;
    }
    return fd;
  }

  testing::TempDir tmp_;
  std::vector<pid_t> started_;
};

TEST_F(ProgramTest, ASecondStartHandsItsArgumentsToTheFirst) {
  pid_t first = launch({"https://first.example/"});
  ASSERT_TRUE(eventually([&] { return fs::exists(socket()); })) << log();

  pid_t second = launch({"https://second.example/", "--", "--restore-session"});
  int status = wait_status(second);
  ASSERT_TRUE(WIFEXITED(status)) << log();
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(eventually([&] {
    return log_has(R"(nhận tham số từ lần mở khác: ["https://second.example/","--","--restore-session"])");
  })) << log();
  EXPECT_TRUE(log_has("[talvo_browser] đã chuyển tham số cho phiên bản đang chạy")) << log();
  EXPECT_TRUE(log_has(R"(tham số khởi động: ["https://first.example/"])")) << log();

  ::kill(first, SIGTERM);
  status = wait_status(first);
  ASSERT_TRUE(WIFEXITED(status)) << log();
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(log_has("[talvo_browser::win::app] Talvo thoát")) << log();
}

TEST_F(ProgramTest, ClientsThatSayNothingDoNotHoldUpAHandOver) {
  pid_t first = launch({});
  ASSERT_TRUE(eventually([&] { return fs::exists(socket()); })) << log();
  struct Round {
    int silent;
    int trickling;  // clients that send a byte a second
  };
  int round_number = 0;
  for (Round round : {Round{3, 0}, Round{200, 3}}) {
    SCOPED_TRACE(std::to_string(round.silent) + " silent clients");
    std::vector<int> held;
    for (int i = 0; i < round.silent + round.trickling; ++i) {
      int fd = connect_to_instance();
      ASSERT_GE(fd, 0);
      held.push_back(fd);
    }
    std::atomic<bool> done{false};
    std::vector<std::thread> tricklers;
    for (int i = 0; i < round.trickling; ++i) {
      tricklers.emplace_back([&done, fd = held[static_cast<std::size_t>(i)]] {
        while (!done && ::send(fd, "[", 1, MSG_NOSIGNAL) == 1) std::this_thread::sleep_for(std::chrono::seconds(1));
      });
    }
    std::string url = "https://round-" + std::to_string(++round_number) + ".example/";
    std::optional<int> status = end_status(launch({url}));
    done = true;
    for (int fd : held) ::shutdown(fd, SHUT_RDWR);
    for (std::thread& t : tricklers) t.join();
    for (int fd : held) ::close(fd);
    ASSERT_TRUE(status) << "the second start did not end\n" << log();
    ASSERT_TRUE(WIFEXITED(*status)) << log();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << log();
    EXPECT_TRUE(eventually([&] { return log_has("nhận tham số từ lần mở khác: [\"" + url + "\"]"); })) << log();
  }
  EXPECT_FALSE(log_has("không phản hồi")) << log();
  EXPECT_EQ(::kill(first, 0), 0);
}

TEST_F(ProgramTest, StartsWithAFifoAsTheRegistryFile) {
  fs::path registry = tmp_ / "config" / "TalvoBrowser" / "registry.json";
  fs::create_directories(registry.parent_path());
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
  ASSERT_TRUE(WIFSIGNALED(status)) << log();
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_TRUE(log_has(" NATIVE CRASH (Talvo 0.1.29, lần 1) =====\nmã lỗi 0xC0000005 tại ")) << log();
}

}  // namespace
}  // namespace talvo_browser
