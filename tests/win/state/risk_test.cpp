/*
 * Checks how set_risk puts the risk word into the run state file, sets its deadline and lets
 * "preview" outrank a later word.
 */
#include "win/state/risk.h"

#include <gtest/gtest.h>

#include "app_state_fixture.h"
#include "core/runstate.h"
#include "test_support.h"

namespace talvo_browser::win::app {
namespace {

namespace fs = std::filesystem;

TEST(Risk, PreviewHoldsAndARepeatWritesOnce) {
  talvo_browser::testing::TempDir data;
  testing::AppStateFixture f{data.path()};
  const fs::path file = data.path() / "run-state.json";
  core::runstate::save(file, {true, 1, "0.1.29", "", 0});
  // The wake time starts ten seconds ahead, so the call has to pull it forward to the end of the
  // risk, 2500 ms from now.
  f.state.window.wake_at = f.clock.monotonic() + std::chrono::seconds(10);

  set_risk(f.state, "capture", 2500);
  EXPECT_EQ(core::runstate::load(file).risk, "capture");
  EXPECT_EQ(f.state.window.wake_at, f.clock.monotonic() + std::chrono::milliseconds(2500));
  // With the file gone, its absence after the repeated call proves that nothing was written.
  fs::remove(file);
  f.clock.advance(1000);
  set_risk(f.state, "capture", 2500);  // the same word: no write, a later deadline
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(f.state.risk_until, f.clock.monotonic() + std::chrono::milliseconds(2500));

  // Puts the file back with the word the state already holds, so that the change to "preview" can
  // be read from it.
  core::runstate::save(file, {true, 1, "0.1.29", "capture", 0});
  set_risk(f.state, "preview", 3000);
  const auto deadline = f.state.risk_until;
  set_risk(f.state, "memory", 2500);  // ignored entirely while "preview" is set
  EXPECT_EQ(f.state.risk, "preview");
  EXPECT_EQ(f.state.risk_until, deadline);
  EXPECT_EQ(core::runstate::load(file).risk, "preview");
}

}  // namespace
}  // namespace talvo_browser::win::app
