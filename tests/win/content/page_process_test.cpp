/*
 * Checks that kill_page_process ends a process only while the pid still belongs to a page process
 * of this program with the start time measured earlier. The first test puts one case after another
 * into a fake process table; the second forks a real child under the page process's image name and
 * tries the same call on the live system. The start time matters because the system can give a
 * freed pid to a new process.
 */
#include "win/content/page_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/fake/fake_system.h"
#include "platform/posix/proc_tree.h"
#include "platform/posix/processes.h"
#include "test_support.h"

namespace talvo_browser::win::content {
namespace {

namespace fs = std::filesystem;
using platform::fake::FakeProcess;

TEST(KillPageProcess, OnlyTheMeasuredPageProcess) {
  platform::fake::FakeProcesses p;
  const std::string engine(platform::kPageProcessImage);
  struct Case {
    std::string what;
    FakeProcess process;
    bool ended;
  };
  auto proc = [&](std::string image, bool ours, std::string type, std::uint32_t parent, std::uint64_t start) {
    FakeProcess f{std::move(image), ours};
    f.type = std::move(type);
    f.parent = parent;
    f.start_time = start;
    return f;
  };
  // The type "zygote" alone does not tell a renderer from the zygote itself: the renderer has pid
  // 200 as its parent, the zygote has p.self. A process of type "renderer" is ended even directly
  // under p.self.
  const Case cases[] = {
      {"a renderer", proc(engine, true, "zygote", 200, 7), true},
      {"a renderer by its type", proc(engine, true, "renderer", p.self, 7), true},
      {"another start time", proc(engine, true, "zygote", 200, 8), false},
      {"the zygote", proc(engine, true, "zygote", p.self, 7), false},
      {"the GPU process", proc(engine, true, "gpu-process", p.self, 7), false},
      {"a utility process", proc(engine, true, "utility", p.self, 7), false},
      {"not ours", proc(engine, false, "zygote", 200, 7), false},
      {"another program", proc("bash", true, "", p.self, 7), false},
  };
  for (const Case& c : cases) {
    // Pid 300 is used again for each case. The assignment replaces the whole entry, so a
    // terminated mark from an earlier case is not carried over.
    p.table[300] = c.process;
    EXPECT_EQ(kill_page_process(p, 300, 7), c.ended) << c.what;
    EXPECT_EQ(p.table[300].terminated, c.ended) << c.what;
  }
  EXPECT_FALSE(kill_page_process(p, 0, 0));
  // The program's own entry matches in image name and start time, and must still be refused. So
  // must pid 0 and a pid that is not in the table.
  p.table[p.self] = proc(engine, true, "", 1, 0);
  EXPECT_FALSE(kill_page_process(p, p.self, 0));
  EXPECT_FALSE(kill_page_process(p, 999, 0));
}

TEST(KillPageProcess, ALiveChildIsEndedOnlyWithItsOwnStartTime) {
  talvo_browser::testing::TempDir tmp;
  // A copy of sleep under the page process's file name, since the image name is one of the things
  // checked.
  const fs::path helper = tmp / std::string(platform::kPageProcessImage);
  fs::copy_file("/bin/sleep", helper);
  fs::permissions(helper, fs::perms::owner_all);
  const pid_t child = ::fork();
  // The child goes straight to exec. If that fails, _exit ends it without running the exit
  // handlers it inherited from the test program.
  if (child == 0) {
    ::execl(helper.c_str(), helper.filename().c_str(), "60", nullptr);
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  platform::Processes& processes = platform::posix::processes();
  const auto pid = static_cast<std::uint32_t>(child);
  auto handle = processes.open(pid);
  ASSERT_TRUE(handle);
  // Until exec has happened the child still carries the test program's name, so the name is polled
  // for up to 5 seconds, 500 waits of 10 ms.
  for (int i = 0; i < 500 && handle->image_name() != std::string(platform::kPageProcessImage); ++i) ::usleep(10000);
  const std::uint64_t start = platform::posix::read_stat("/proc", pid).value().start_time;
  EXPECT_EQ(handle->entry()->start_time, start);

  EXPECT_FALSE(kill_page_process(processes, pid, start + 1));  // the measured process has gone
  EXPECT_FALSE(handle->wait_for_exit(0));
  EXPECT_TRUE(kill_page_process(processes, pid, start));
  EXPECT_TRUE(handle->wait_for_exit(10000));
  int status = 0;
  // Collects the child so that no zombie stays behind, and its status proves that SIGKILL ended it
  // rather than sleep running out.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

}  // namespace
}  // namespace talvo_browser::win::content
