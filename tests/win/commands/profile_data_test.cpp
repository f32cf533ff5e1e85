/*
 * Deletes profiles through handle_cmd and checks the profile list, the open tabs and the folders
 * on disk together. One test runs in order from an unknown id, through a real deletion, to the
 * last profile left, each step relying on the list the one before it left.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tabs_fixture.h"
#include "core/ipc/cmd.h"
#include "core/paths/paths.h"
#include "test_support.h"
#include "win/state/state.h"
#include "win/commands/commands.h"

namespace talvo_browser::win::commands {
namespace {

TEST(DeleteProfile, ItsTabsAndWebDataGoWhileAnotherProfileRemains) {
  talvo_browser::testing::TempDir data;
  testing::TabsFixture f{data.path()};
  auto& app = f.state;
  app.profiles.profiles.push_back({"p2", "Công việc", "#5BAA6F", 1});
  const std::uint64_t keep = f.open("https://a.example/");
  const std::uint64_t work = app::open_tab(app, "https://b.example/", "p2", false, std::nullopt, false).value();
  const std::filesystem::path web = core::paths::profile_dir(data.path(), "p2") / "WebView";
  // The nested folder means the web data can only go if the removal is recursive.
  std::filesystem::create_directories(web / "Cookies");

  auto run = [&](std::string id) { handle_cmd(app, core::ipc::Cmd{core::ipc::Cmd::DeleteProfile{std::move(id)}}, CmdSource::Shell); };
  // An id of no profile leaves both entries in place.
  run("p9");
  EXPECT_EQ(app.profiles.profiles.size(), 2u);
  run("p2");
  ASSERT_EQ(app.profiles.profiles.size(), 1u);
  EXPECT_EQ(app.profiles.profiles[0].id, "default");
  EXPECT_EQ(app.window.tabs.find(work), nullptr);
  EXPECT_NE(app.window.tabs.find(keep), nullptr);
  EXPECT_FALSE(std::filesystem::exists(web));
  // The shortened list is also written to disk.
  EXPECT_TRUE(std::filesystem::exists(core::profiles::profiles_file(data.path())));
  // The last profile stays.
  run("default");
  EXPECT_EQ(app.profiles.profiles.size(), 1u);
}

}  // namespace
}  // namespace talvo_browser::win::commands
