// The install folder's removal with real processes: the program schedules it and ends; the
// helper it started (this test program again) deletes the folder only after that.
#include <gtest/gtest.h>

#include <algorithm>

#include "install/registration.h"
#include "platform/fake/fake_registry.h"
#include "platform/posix/registration.h"
#include "starter_process.h"
#include "test_support.h"

namespace talvo_browser::win::uninstall {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHelperArg = "--talvo-test-removal-helper";

// The helper's side: runs only when started as the helper of the test below.
TEST(UninstallRemovalHelper, HelperSide) {
  auto argv = ::testing::internal::GetArgvs();
  auto marker = std::find(argv.begin(), argv.end(), kHelperArg);
  if (marker == argv.end()) GTEST_SKIP() << "the helper child of the test below, nothing on its own";
  testing::say("helper waiting\n");
  platform::fake::FakeRegistry registry;
  platform::posix::PosixRegistration system(&registry);
  std::vector<std::string> rest(marker + 1, argv.end());
  auto code = install::run_removal_helper(system, rest);
  testing::say(code == 0 ? "helper done\n" : "helper refused\n");
}

// Starts this test program as the helper, with the program's arguments after the marker.
class AsTestHelper final : public platform::SystemRegistration {
 public:
  platform::Registry& registry() override { return registry_; }
  std::optional<fs::path> program_file() const override { return posix_.program_file(); }
  fs::path home_dir() const override { return {}; }
  std::vector<fs::path> shortcut_files() const override { return {}; }
  void notify_associations_changed() override {}
  Result<void> start_helper(const std::vector<std::string>& arguments) override {
    std::vector<std::string> args{"--gtest_filter=UninstallRemovalHelper.HelperSide", std::string(kHelperArg)};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return posix_.start_helper(args);
  }
  bool wait_for_starter_exit() override { return false; }

 private:
  platform::fake::FakeRegistry registry_;
  platform::posix::PosixRegistration posix_{&registry_};
};

TEST(UninstallRemovalHelper, TheInstallFolderGoesAfterTheProgramHasEnded) {
  testing::TempDir root;
  fs::path dir = root / "Talvo Browser";
  fs::create_directories(dir);
  testing::write_file(dir / "Talvo Browser.exe", "x");
  testing::write_file(dir / "LICENSE.txt", "x");
  testing::write_file(dir / "update.part", "x");
  testing::write_file(dir / "install.json", "[\"Talvo Browser.exe\", \"LICENSE.txt\", \"../outside.txt\"]");
  testing::write_file(root / "outside.txt", "stays");

  std::string seen = testing::run_starter([&] {
    AsTestHelper system;
    install::schedule_install_dir_removal(system, dir);
    return true;
  });
  EXPECT_NE(seen.find("helper done"), std::string::npos) << seen;
  EXPECT_LT(seen.find("starter ending"), seen.find("helper done")) << seen;
  EXPECT_FALSE(fs::exists(dir)) << seen;
  EXPECT_EQ(testing::read_file(root / "outside.txt"), "stays");
}

}  // namespace
}  // namespace talvo_browser::win::uninstall
