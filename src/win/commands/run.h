#pragma once
// The dispatchers of the command groups, each in its own unit (run_chrome.cpp and the
// others) so that no unit visits every command; handle_cmd admits a command and hands it to
// the dispatcher of its group. Only handle_cmd calls these.

#include "core/ipc/cmd.h"
#include "win/commands/commands.h"

namespace talvo_browser::win::commands {

void run_cmd(app::AppState& app, core::ipc::ChromeCmd& cmd, CmdSource source);
void run_cmd(app::AppState& app, core::ipc::TabCmd& cmd, CmdSource source);
void run_cmd(app::AppState& app, core::ipc::PopupCmd& cmd, CmdSource source);
void run_cmd(app::AppState& app, core::ipc::SettingsCmd& cmd, CmdSource source);
void run_cmd(app::AppState& app, core::ipc::PageCmd& cmd, CmdSource source);

}  // namespace talvo_browser::win::commands
