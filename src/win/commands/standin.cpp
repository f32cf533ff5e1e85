/*
 * Carries out a few commands by setting fields of the app state: shell readiness, insets, quit and
 * restart. Only new insets have an immediate effect, a relayout that must follow the store. A
 * command that matches no branch is ignored.
 */
#include "win/commands/standin.h"

#include "core/log/log.h"
#include "win/app/layout.h"
#include "win/app/loop.h"
#include "win/app/state.h"

namespace talvo_browser::win::commands {

void handle_cmd(app::AppState& app, core::ipc::Cmd cmd, CmdSource source) {
  using C = core::ipc::Cmd;
  if (std::holds_alternative<C::Ready>(cmd.value) && source == CmdSource::Shell) {
    core::log::debug(app::kLogTarget, "giao diện cửa sổ {} đã sẵn sàng", app.window.window_id);
    app.window.shell_ready = true;
    app.window.ui_dirty = true;
  } else if (auto* insets = std::get_if<C::ContentInsets>(&cmd.value)) {
    app.window.insets = app::finite_insets({insets->left, insets->top, insets->right, insets->bottom});
    app::relayout(app);
  } else if (auto* w = std::get_if<C::Window>(&cmd.value); w != nullptr && w->action == "quit") {
    app.quit = true;
  } else if (std::holds_alternative<C::Restart>(cmd.value)) {
    // Both flags are set, so a restart also raises quit.
    app.restart = true;
    app.quit = true;
  }
}

}  // namespace talvo_browser::win::commands
