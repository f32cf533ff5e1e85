// The real program, offscreen, started the way a user's desktop starts it.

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
