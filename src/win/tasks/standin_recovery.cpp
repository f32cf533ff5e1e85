/*
 * Writes a risk word to the run-state file and sets its deadline on the monotonic clock.
 */
#include "win/tasks/standin_recovery.h"

#include "core/runstate.h"

namespace talvo_browser::win::app {

std::atomic<std::uint8_t> PAGE_FRAMES{0};

void set_risk(AppState& app, std::string_view word, std::uint16_t ms) {
  core::runstate::set_risk(core::runstate::path(), word);
  // Any other word reaches the file but leaves app.risk unchanged.
  for (std::string_view known : {core::runstate::kRiskMemory, core::runstate::kRiskFrames}) {
    if (word == known) app.risk = known;
  }
  app.risk_until = app.clock.monotonic() + std::chrono::milliseconds(ms);
}

}  // namespace talvo_browser::win::app
