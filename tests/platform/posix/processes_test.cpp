/*
 * Checks the process, program image, file attribute and local date helpers, mostly against the
 * running system. The process test forks a renamed copy of sleep, opens a handle by its id, kills
 * it through the handle and then reaps it itself, and that order matters for what the handle may
 * still report. The other tests use a prepared mappings text, a temporary file and a fixed time
 * zone to get known answers.
 */
#include "platform/posix/processes.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix/file_attributes.h"
#include "platform/posix/program_image.h"
#include "scoped_env.h"
#include "test_support.h"

namespace talvo_browser::platform::posix {
namespace {

namespace fs = std::filesystem;

// A child of this process running `program` (a copy of sleep under any name).
pid_t start_child(const fs::path& program) {
  // The child does nothing but exec or _exit. _exit leaves without flushing the copied output
  // buffers or running the test program's exit handlers. A failed fork returns -1, which the
  // caller checks.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(program.c_str(), program.filename().c_str(), "60", nullptr);
    ::_exit(127);
  }
  return pid;
}

TEST(PosixProcesses, WhatAHandleTellsAndEnds) {
  testing::TempDir tmp;
  fs::path helper = tmp / std::string(kPageProcessImage);
  fs::copy_file("/bin/sleep", helper);
  fs::permissions(helper, fs::perms::owner_all);
  pid_t child = start_child(helper);
  ASSERT_GT(child, 0);

  std::unique_ptr<ProcessHandle> handle = processes().open(static_cast<std::uint32_t>(child));
  ASSERT_TRUE(handle);
  // The copy may still be the forked test program for a moment before exec.
  for (int i = 0; i < 500 && handle->image_name() != std::string(kPageProcessImage); ++i) ::usleep(10000);
  EXPECT_EQ(handle->image_name(), std::string(kPageProcessImage));
  EXPECT_TRUE(handle->descends_from_self());
  // A wait of 0 ms is a plain question: the child sleeps for 60 s, so it must still be running.
  EXPECT_FALSE(handle->wait_for_exit(0));
  ASSERT_TRUE(handle->terminate());
  // The child is dead but not yet reaped here, so the handle has to notice the exit without help
  // from waitpid.
  EXPECT_TRUE(handle->wait_for_exit(10000));
  int status = 0;
  // Reaping releases the process id; until this call the system cannot give it to another process.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // Once it is gone, nothing is read about whatever takes the id next.
  EXPECT_FALSE(handle->image_name());
  EXPECT_FALSE(handle->descends_from_self());

  EXPECT_FALSE(processes().open(0));
  // Opening process 1 may be refused, so its ancestry is checked only when a handle was given.
  if (auto init = processes().open(1)) {
    EXPECT_FALSE(init->descends_from_self());
  }
  EXPECT_EQ(processes().self_pid(), static_cast<std::uint32_t>(::getpid()));
}

TEST(PosixProcesses, SpawnTakesAnArgumentVector) {
  // The second string reaches the program as one plain argument; if a shell were involved, the
  // part after the semicolon would run as a command.
  EXPECT_TRUE(spawn_detached({"true", "; rm -rf /nonexistent"}));
  EXPECT_FALSE(spawn_detached({"/no/such/program"}));
  EXPECT_FALSE(spawn_detached({}));
}

TEST(PosixProgramImage, MappingsOfTheProgram) {
  const std::string maps =
      "55d0a000-55d0b000 r--p 00000000 08:01 1 /opt/talvo/talvo-browser\n"
      "55d0b000-55d0f000 r-xp 00001000 08:01 1 /opt/talvo/talvo-browser\n"
      "55d0f000-55d10000 ---p 00005000 08:01 1 /opt/talvo/talvo-browser\n"
      "7f000000-7f001000 r-xp 00000000 08:01 2 /usr/lib/libc.so.6\n"
      "7f100000-7f101000 rw-p 00000000 00:00 0 \n";
  auto regions = image_regions(maps, "/opt/talvo/talvo-browser");
  // The library and the unnamed mapping are left out, while the ---p mapping is kept and marked as
  // not accessible.
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_EQ(regions[0].start, 0x55d0a000u);
  EXPECT_EQ(regions[1].end, 0x55d0f000u);
  EXPECT_TRUE(regions[0].accessible && regions[1].accessible);
  EXPECT_FALSE(regions[2].accessible);

  EXPECT_FALSE(program_image().regions().empty());
  EXPECT_TRUE(program_image().on_system_filesystem().has_value());
  EXPECT_GE(program_image().raise_lock_limit(4096), 0u);
}

TEST(PosixFileAttributes, SetAndReadBack) {
  testing::TempDir tmp;
  testing::write_file(tmp / "f", "x");
  Result<void> set = set_file_attribute((tmp / "f").string(), "user.xdg.origin.url", "https://a.example/f");
  if (!set) GTEST_SKIP() << "this filesystem keeps no user attributes: " << set.error().message();
  EXPECT_EQ(file_attribute((tmp / "f").string(), "user.xdg.origin.url"), "https://a.example/f");
  EXPECT_FALSE(set_file_attribute((tmp / "missing").string(), "user.x", "y"));
}

TEST(PosixLocalDate, InTheLocalZone) {
  // In this notation the sign counts westward, so ICT-7 means seven hours ahead of UTC.
  testing::ScopedEnv tz("TZ", "ICT-7");
  ::tzset();
  LocalDate d = local_date(1772729999000);  // 2026-03-05 16:59:59 UTC, 23:59:59 at +7
  EXPECT_EQ(d.year, 2026);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 5);
  // One second after the previous instant. In UTC it is still 17:00 on the 5th, so a date taken
  // without the zone would fail the next check.
  d = local_date(1772730000000);  // midnight at +7
  EXPECT_EQ(d.day, 6);
}

}  // namespace
}  // namespace talvo_browser::platform::posix
