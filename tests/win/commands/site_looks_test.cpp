/*
 * Sends boost and hidden element commands as the popup would and checks the settings they leave.
 * Both kinds are keyed by site, so differently written hosts must meet at one key.
 */
#include <gtest/gtest.h>

#include "app_state_fixture.h"
#include "core/ipc/cmd.h"
#include "win/state/state.h"
#include "win/commands/commands.h"

namespace talvo_browser::win::commands {
namespace {

using C = core::ipc::Cmd;

TEST(SiteLooks, BoostsAreKeptBySiteAndHiddenElementsShownAgain) {
  testing::AppStateFixture f;
  auto& s = f.state.settings;
  auto run = [&](C cmd) { handle_cmd(f.state, std::move(cmd), CmdSource::Popup); };

  run(C::SetBoost{"WWW.Example.org.", {true, "serif", "sepia", std::string(30000, 'x')}});
  ASSERT_EQ(s.boosts.size(), 1u);
  const core::settings::Boost& b = s.boosts.at("example.org");
  EXPECT_EQ(b.font, "serif");
  EXPECT_EQ(b.look, "") << "a look that is not one of the words goes";
  EXPECT_EQ(b.css.size(), 20000u);
  EXPECT_TRUE(f.state.settings_dirty);
  // A host with a space and a slash adds no entry.
  run(C::SetBoost{"bad host/", {}});
  run(C::RemoveBoost{"other.example"});
  EXPECT_EQ(s.boosts.size(), 1u);
  run(C::RemoveBoost{"www.example.org"});
  EXPECT_TRUE(s.boosts.empty());

  s.hidden_elements = {{"example.org", {".ad"}}, {"news.example", {"#banner"}}};
  run(C::ZapReset{"Example.org"});
  EXPECT_EQ(s.hidden_elements.size(), 1u);
  EXPECT_TRUE(s.hidden_elements.contains("news.example"));
  // Cleared first, since the earlier commands had already set it.
  f.state.settings_dirty = false;
  run(C::ZapReset{"nothing.example"});
  EXPECT_FALSE(f.state.settings_dirty) << "nothing to show again, nothing stored";
}

}  // namespace
}  // namespace talvo_browser::win::commands
