/*
 * Records a risk word on disk and in the state and gives it a deadline; repeating the current word
 * skips the file and just renews the deadline.
 */
#include "win/state/risk.h"

#include <algorithm>
#include <chrono>

#include "core/runstate.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {

void set_risk(AppState& app, std::string_view word, std::uint16_t ms) {
  // While the preview word stands, another word neither replaces it nor moves its deadline.
  if (app.risk == core::runstate::kRiskPreview && word != core::runstate::kRiskPreview) return;
  if (word != app.risk) {
    core::runstate::set_risk(core::runstate::path(app.data_dir), word);
    // The marker keeps the static word, not the caller's text.
    for (std::string_view known : {core::runstate::kRiskPreview, core::runstate::kRiskCapture,
                                   core::runstate::kRiskMemory, core::runstate::kRiskFrames}) {
      if (word == known) app.risk = known;
    }
  }
  const Instant deadline = app.clock.monotonic() + std::chrono::milliseconds(ms);
  app.risk_until = deadline;
  // Pulled earlier but never later, so a sooner wake-up is kept.
  app.window.wake_at = std::min(app.window.wake_at, deadline);
}

}  // namespace talvo_browser::win::app
