#pragma once
// The operations whose arguments are commands of the popup layer (core/ipc/cmd_popup.h), for
// their dispatcher (run_popup.cpp): apart from commands.h so that a unit handling these parses
// the command types of this group alone.

#include "core/ipc/cmd_popup.h"
#include "win/commands/operations.h"

namespace talvo_browser::win::commands {

// A site's style boost, stored under its site key (checked, the style sheet cut); its removal
// is in operations.h.
void set_boost(app::AppState& app, const core::ipc::PopupCmdTypes::SetBoost& c);

}  // namespace talvo_browser::win::commands
