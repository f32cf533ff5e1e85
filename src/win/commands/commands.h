#pragma once
// The command dispatcher of the browser's own pages: who may send what and where each command
// goes. A caller builds the command it hands over (core/ipc/cmd.h); this header parses none of
// the command types. The operations whose arguments are the commands of one group are in that
// group's header (chrome_commands.h and the others), those that take no command type in
// operations.h (included here).

#include <cstdint>

#include "core/ipc/cmd_fwd.h"
#include "win/commands/operations.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::commands {

// What the dispatcher does with a command from a source, before anything else.
enum class Admission : std::uint8_t { Run, Drop };
Admission admit(const app::AppState& app, const core::ipc::Cmd& cmd, CmdSource source);

// Carries the command out on the UI thread. A command from a refused source, or one naming
// nothing the program has, changes and reports nothing.
void handle_cmd(app::AppState& app, core::ipc::Cmd cmd, CmdSource source);

}  // namespace talvo_browser::win::commands
