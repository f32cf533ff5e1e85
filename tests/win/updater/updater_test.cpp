#include "win/updater/updater.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "platform/fake/fake_system.h"
#include "test_support.h"

namespace talvo_browser::win::updater {
namespace {

using talvo_browser::testing::LogCapture;
using talvo_browser::testing::TempDir;
using talvo_browser::testing::write_file;

TEST(UpdaterInstallDir, OnlyTheInstallersProgramNameUpdatesItself) {
  const std::pair<std::string, InstallDir> cases[] = {
      {"/opt/Talvo Browser/Talvo Browser.exe", fs::path("/opt/Talvo Browser")},
      {"/opt/x/talvo browser.EXE", fs::path("/opt/x")},
      {"/opt/x/Talvo Browser.exe.1712345678901.old", fs::path("/opt/x")},
      {"/opt/x/Talvo Browser.exe.new", fs::path("/opt/x")},
      {"/opt/x/Talvo Browser.exe.part", fs::path("/opt/x")},
      {"Talvo Browser.exe", std::unexpected(std::string("không xác định được thư mục cài đặt"))},
      {"/opt/x/Talvo Browser (1).exe",
       std::unexpected(std::string("Chỉ bản cài từ Talvo Browser Setup mới tự cập nhật (đang chạy “Talvo Browser (1).exe”)."))},
      // ".old" without the digits is no leftover, so the name stays as it is.
      {"/opt/x/Talvo Browser.exe.old",
       std::unexpected(std::string("Chỉ bản cài từ Talvo Browser Setup mới tự cập nhật (đang chạy “Talvo Browser.exe.old”)."))},
      {"/usr/bin/talvo-browser",
       std::unexpected(std::string("Chỉ bản cài từ Talvo Browser Setup mới tự cập nhật (đang chạy “talvo-browser”)."))},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(install_dir(fs::path(path)), want) << path;
  EXPECT_EQ(install_dir(std::unexpected(Error("No such file or directory (os error 2)"))),
            InstallDir(std::unexpected(std::string(
                "không xác định được file đang chạy: No such file or directory (os error 2)"))));
}

TEST(UpdaterWriteProbe, WritesAndRemovesItsFile) {
  TempDir tmp;
  EXPECT_TRUE(can_write_install_dir(tmp.path(), 4242));
  EXPECT_TRUE(fs::is_empty(tmp.path()));
  EXPECT_FALSE(can_write_install_dir(tmp / "missing", 4242));
}

TEST(UpdaterCleanupThread, WaitsThenCleansAnInstalledCopyOnly) {
  TempDir tmp;
  fs::path install = tmp / "Talvo Browser";
  fs::create_directories(install);
  fs::create_directories(tmp / "Updates" / "0.1.28");
  write_file(install / "Talvo Browser.exe", "program");
  write_file(install / "Talvo Browser.exe.1712345678901.old", "old program");

  for (const char* program : {"Talvo Browser (1).exe", "Talvo Browser.exe"}) {
    core::ManualClock clock;
    platform::fake::FakeSleeper sleeper(clock);
    LogCapture log;
    cleanup_thread({sleeper, [&] { return Result<fs::path>(install / program); }, tmp / "Updates", "0.1.29"});
    EXPECT_EQ(sleeper.slept, std::vector<std::int64_t>{20000});
    bool installed = std::string(program) == "Talvo Browser.exe";
    EXPECT_EQ(fs::exists(install / "Talvo Browser.exe.1712345678901.old"), !installed) << program;
    EXPECT_EQ(fs::exists(tmp / "Updates" / "0.1.28"), !installed) << program;
    auto lines = log.lines();
    if (!installed) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, core::log::Level::Info);
    EXPECT_EQ(lines[0].target, kLogTarget);
    EXPECT_EQ(lines[0].message, "cập nhật: đã dọn 2 file/thư mục cũ");
  }
  EXPECT_TRUE(fs::exists(install / "Talvo Browser.exe"));
}

}  // namespace
}  // namespace talvo_browser::win::updater
