// The real program, offscreen, started the way a user's desktop starts it.

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_fixture.h"

namespace talvo_browser {
namespace {

TEST_F(ProgramTest, ASecondStartHandsItsArgumentsToTheFirst) {
  pid_t first = launch({"https://first.example/"});
  ASSERT_TRUE(eventually([&] { return fs::exists(socket()); })) << log();

  pid_t second = launch({"https://second.example/", "--", "--restore-session"});
  int status = wait_status(second);
  ASSERT_TRUE(WIFEXITED(status)) << log();
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(log_has("[talvo_browser] đã chuyển tham số cho phiên bản đang chạy")) << log();
  // Both starts' addresses open as tabs of the one running program.
  EXPECT_TRUE(eventually([&] {
    return log_has("bắt đầu tải https://first.example/") && log_has("bắt đầu tải https://second.example/");
  })) << log();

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
    EXPECT_TRUE(eventually([&] { return log_has("bắt đầu tải " + url); })) << log();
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
