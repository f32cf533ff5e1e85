// Until the dispatcher is built, a command is only logged.
#include "core/log/log.h"
#include "win/commands/commands.h"

namespace talvo_browser::win::commands {

void handle_cmd(app::AppState&, core::ipc::Cmd, CmdSource source) {
  core::log::debug("talvo_browser::win::commands", "lệnh chưa được xử lý (nguồn {})", static_cast<int>(source));
}

}  // namespace talvo_browser::win::commands
