#pragma once
// The operations whose arguments are commands of a window's own chrome (core/ipc/cmd_chrome.h),
// for their dispatcher (run_chrome.cpp): apart from commands.h so that a unit handling these
// parses the command types of this group alone.

#include "core/ipc/cmd_chrome.h"
#include "win/commands/operations.h"

namespace talvo_browser::win::commands {

// sidePanel: "ready", "resize" (shell CSS px) and "resizeTo" (logical px) here, the rest to
// the panel.
void side_panel(app::AppState& app, const core::ipc::ChromeCmdTypes::SidePanel& c);

// The find bar's text in the active tab's page (the other commands of one tab's page are in
// operations.h).
void find_in_active_tab(app::AppState& app, const core::ipc::ChromeCmdTypes::FindText& c);

}  // namespace talvo_browser::win::commands
