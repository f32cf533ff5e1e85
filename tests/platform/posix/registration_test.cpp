/*
 * Checks how a helper outlives its starter, where shortcuts and the program file are found, and
 * when the handler cache is refreshed. For the first, the test program runs again as a helper,
 * filtered to one test and given a marker argument; the text the processes write is collected, and
 * its order is the evidence. The other tests point environment variables at a temporary folder, so
 * the expected paths are known and the user's own files stay out of it.
 */
#include "platform/posix/registration.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_registry.h"
#include "scoped_env.h"
#include "starter_process.h"
#include "test_support.h"

namespace talvo_browser::platform::posix {
namespace {

using testing::say;
using testing::ScopedEnv;
using testing::TempDir;

constexpr std::string_view kHelperArg = "--talvo-test-helper";

// The helper's side: this test program started again by start_helper, running only this
// test, with the marker argument.
TEST(PosixRegistrationHelper, WaitsForItsStarter) {
  bool helper = false;
  for (const auto& a : ::testing::internal::GetArgvs()) helper = helper || a == kHelperArg;
  // An ordinary run of the whole program reaches this test too, without the marker, and has no
  // starter to wait for.
  if (!helper) GTEST_SKIP() << "the helper child of HelperSeesTheEndOfItsStarter, nothing on its own";
  say("helper waiting\n");
  PosixRegistration registration(nullptr);
  say(registration.wait_for_starter_exit() ? "helper saw the end\n" : "helper was not started as one\n");
}

TEST(PosixRegistration, HelperSeesTheEndOfItsStarter) {
  std::string seen = testing::run_starter([] {
    fake::FakeRegistry registry;
    PosixRegistration registration(&registry);
    return registration
        .start_helper({"--gtest_filter=PosixRegistrationHelper.WaitsForItsStarter", std::string(kHelperArg)})
        .has_value();
  });
  std::size_t ending = seen.find("starter ending");
  std::size_t saw = seen.find("helper saw the end");
  ASSERT_NE(ending, std::string::npos) << seen;
  // Both texts must be found before their order is compared: npos is the largest value, so a
  // missing helper line would pass the less-than check.
  ASSERT_NE(saw, std::string::npos) << seen;
  EXPECT_LT(ending, saw) << seen;
}

TEST(PosixRegistration, ShortcutsAndTheProgramFile) {
  TempDir dir;
  ScopedEnv home("HOME", (dir / "home").string());
  ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
  ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").string());
  fake::FakeRegistry registry;
  PosixRegistration r(&registry);
  // The menu entry follows XDG_DATA_HOME and the desktop one follows HOME. None of these folders
  // has been created, so the paths are worked out without needing them to exist.
  EXPECT_EQ(r.shortcut_files(), (std::vector<fs::path>{dir / "data/applications/talvo-browser.desktop",
                                                        dir / "home/Desktop/talvo-browser.desktop"}));
  EXPECT_EQ(r.home_dir(), dir / "home");
  ASSERT_TRUE(r.program_file().has_value());
  // This is the file name of the built test program, so renaming its build target means changing
  // it here.
  EXPECT_EQ(r.program_file()->filename(), "platform_posix_registration_test");
  EXPECT_EQ(&r.registry(), &registry);
}

TEST(PosixRegistration, TheHandlerCacheIsRefreshedOnlyWhereThereIsOne) {
  TempDir dir;
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "data/applications");
  fs::path tool = dir / "bin/update-desktop-database";
  // The script appends its arguments to a file: no file means it was not run, and one line means
  // it ran once.
  testing::write_file(tool, "#!/bin/sh\necho \"$@\" >> \"" + (dir / "calls").string() + "\"\n");
  fs::permissions(tool, fs::perms::owner_all);
  // The temporary folder comes first, so this script is found before an installed tool of the same
  // name.
  ScopedEnv path("PATH", (dir / "bin").string() + ":/usr/bin:/bin");
  ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
  fake::FakeRegistry registry;
  PosixRegistration r(&registry);
  r.notify_associations_changed();
  EXPECT_FALSE(fs::exists(dir / "calls"));
  testing::write_file(dir / "data/applications/mimeinfo.cache", "[MIME Cache]\n");
  r.notify_associations_changed();
  // The file is read straight after the call, so the tool must have finished by the time the call
  // returns.
  EXPECT_EQ(testing::read_file(dir / "calls"), "-q " + (dir / "data/applications").string() + "\n");
}

}  // namespace
}  // namespace talvo_browser::platform::posix
