#pragma once
// The command dispatcher of the browser's own pages: who may send what, where each command
// goes, and the operations whose arguments are command types. The operations that need no
// command type are in operations.h (included here), for the units that parse no command.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/importer/sources.h"
#include "core/ipc/cmd.h"
#include "core/json/value.h"
#include "core/profiles.h"
#include "win/commands/operations.h"
#include "win/state/records.h"

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::commands {

// The place of a command type in the index order.
using core::ipc::kCmdIndex;

// What the dispatcher does with a command from a source, before anything else.
enum class Admission : std::uint8_t { Run, Drop };
Admission admit(const app::AppState& app, const core::ipc::Cmd& cmd, CmdSource source);

// Carries the command out on the UI thread. A command from a refused source, or one naming
// nothing the program has, changes and reports nothing.
void handle_cmd(app::AppState& app, core::ipc::Cmd cmd, CmdSource source);

// sidePanel: "ready", "resize" (shell CSS px) and "resizeTo" (logical px) here, the rest to
// the panel.
void side_panel(app::AppState& app, const core::ipc::Cmd::SidePanel& c);
// sideAppAdd: the new entry appended, or the refusal; a sending page gets either as a toast.
void side_app_add(app::AppState& app, const core::ipc::Cmd::SideAppAdd& c, CmdSource source);
void side_app_move(app::AppState& app, const core::ipc::Cmd::SideAppMove& c);
// A site's style boost, stored under its site key (checked, the style sheet cut); its removal
// is in operations.h.
void set_boost(app::AppState& app, const core::ipc::Cmd::SetBoost& c);
// Starts the import into the profile it names (else the sending page's, else the default
// one), remembering it for every start when asked to.
void import_run(app::AppState& app, const core::ipc::Cmd::ImportRun& c, CmdSource source);

// The find bar's text in the active tab's page (the other commands of one tab's page are in
// operations.h).
void find_in_active_tab(app::AppState& app, const core::ipc::Cmd::FindText& c);

}  // namespace talvo_browser::win::commands
