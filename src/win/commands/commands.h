#pragma once
// The command dispatcher of the program's own pages.

#include "core/ipc/cmd.h"

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::commands {

enum class CmdSource { Shell, Popup, Page };

void handle_cmd(app::AppState& app, core::ipc::Cmd cmd, CmdSource source);

}  // namespace talvo_browser::win::commands
