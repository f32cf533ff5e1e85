#pragma once
// The command dispatcher, in the least form the first window needs.

#include "core/ipc/cmd.h"

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::commands {

enum class CmdSource { Shell, Popup, Page };

// ready: the shell is ready and its state is pushed at the next tick; contentInsets: the
// shell's own insets, and a new layout; window "quit" and restart raise the quit. Other
// commands are not handled yet.
void handle_cmd(app::AppState& app, core::ipc::Cmd cmd, CmdSource source);

}  // namespace talvo_browser::win::commands
