#pragma once
// The operations whose arguments are commands of the settings page (core/ipc/cmd_settings.h),
// for their dispatcher (run_settings.cpp): apart from commands.h so that a unit handling these
// parses the command types of this group alone. The extension commands are in extensions.h.

#include "core/ipc/cmd_settings.h"
#include "win/commands/operations.h"

namespace talvo_browser::win::commands {

// sideAppAdd: the new entry appended, or the refusal; a sending page gets either as a toast.
void side_app_add(app::AppState& app, const core::ipc::SettingsCmdTypes::SideAppAdd& c, CmdSource source);
void side_app_move(app::AppState& app, const core::ipc::SettingsCmdTypes::SideAppMove& c);
// Starts the import into the profile it names (else the sending page's, else the default
// one), remembering it for every start when asked to.
void import_run(app::AppState& app, const core::ipc::SettingsCmdTypes::ImportRun& c, CmdSource source);

// Clears a profile's browsing data: the named one when it exists, else the sending page's, else
// the first of the store ("default" without any): its cookies, cache and visited links in the
// web engine, its whole history, its page pictures, its recently closed tabs, and every site
// icon. A step that fails is logged and the others still run.
void clear_browsing_data(app::AppState& app, const core::ipc::SettingsCmdTypes::ClearBrowsingData& c, CmdSource source);

}  // namespace talvo_browser::win::commands
