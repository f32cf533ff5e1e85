/*
 * Takes a command from a page or a popup through admission and the record of recent actions to the
 * run_cmd of its group, and works out the shell's scale and insets.
 */
#include "win/commands/commands.h"

#include <algorithm>
#include <cmath>

#include "core/ipc/cmd.h"
#include "core/log/log.h"
#include "core/log/recent_actions.h"
#include "win/commands/run.h"

namespace talvo_browser::win::commands {
namespace {

constexpr double kInsetMax = 4000;

bool finite(double v) { return std::isfinite(v); }

}  // namespace

double shell_scale(double client_width, std::optional<double> vw) {
  if (!vw || !finite(*vw) || *vw < 200 || !finite(client_width)) return 1.0;
  // 1500 over 1200 gives 1.25. Ratios outside 0.5 to 3, or less than 0.03 from 1, count as
  // unscaled.
  double ratio = client_width / *vw;
  if (!(ratio >= 0.5 && ratio <= 3) || std::abs(ratio - 1) < 0.03) return 1.0;
  return std::round(ratio * 100) / 100;
}

double scaled_inset(double inset, double scale) {
  double v = inset * scale;
  // Tested before the clamp, which would hand a NaN back unchanged.
  if (!finite(v)) return 0;
  return std::clamp(v, 0.0, kInsetMax);
}

void handle_cmd(app::AppState& app, core::ipc::Cmd cmd, CmdSource source) {
  // Comes first, so a dropped command leaves no recorded action.
  if (admit(app, cmd, source) == Admission::Drop) return;
  if (auto note = core::ipc::cmd_breadcrumb(source.label(), cmd)) core::ipc::record_action(std::move(*note));
  std::visit([&](auto& group) { run_cmd(app, group, source); }, cmd.value);
}

void run_popup_action(app::AppState& app, core::json::Value action) {
  auto inner = core::ipc::cmd_from_value(std::move(action));
  if (!inner) {
    core::log::warn(kLogTarget, "popup action không hợp lệ: {}", inner.error().message());
    return;
  }
  // A popup action inside another is dropped, so they cannot nest.
  if (inner->holds<core::ipc::Cmd::PopupAction>()) return;
  handle_cmd(app, std::move(*inner), CmdSource::Popup);
}

}  // namespace talvo_browser::win::commands
