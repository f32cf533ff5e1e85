#pragma once
// The dispatchers of the command groups, each in its own unit (run_chrome.cpp and the
// others) so that no unit visits every command, and each unit parses the command types of its
// own group alone; handle_cmd admits a command and hands it to the dispatcher of its group.
// Only handle_cmd calls these.

#include "core/ipc/cmd_fwd.h"
#include "core/json/value.h"
#include "win/commands/operations.h"

namespace talvo_browser::win::commands {

void run_cmd(app::AppState& app, core::ipc::ChromeCmd& cmd, CmdSource source);
void run_cmd(app::AppState& app, core::ipc::TabCmd& cmd, CmdSource source);
void run_cmd(app::AppState& app, core::ipc::PopupCmd& cmd, CmdSource source);
void run_cmd(app::AppState& app, core::ipc::SettingsCmd& cmd, CmdSource source);
void run_cmd(app::AppState& app, core::ipc::PageCmd& cmd, CmdSource source);

// The command a popup-layer entry carries out (popupAction's action), read and handed to
// handle_cmd as the popup layer's; one that fails to read, or is itself a popupAction, is
// dropped. The popup dispatcher calls this, so that only the dispatcher reads a command.
void run_popup_action(app::AppState& app, core::json::Value action);

}  // namespace talvo_browser::win::commands
