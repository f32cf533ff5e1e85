#pragma once
// The shell's split command, apart from split.h so that the code which only lays out or asks
// about the split parses no command type: only the dispatcher and the split's own unit need it.

#include "core/ipc/cmd_chrome.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::split {

void on_split_command(app::AppState& app, const core::ipc::ChromeCmdTypes::Split& cmd);

}  // namespace talvo_browser::win::split
