// The readers of the commands of cmd_settings.h, apart from the rest of the group so that neither
// unit instantiates everything.

#include "core/ipc/cmd_settings.h"

#include "core/ipc/cmd_group_impl.h"

namespace talvo_browser::core::ipc {

template struct CmdGroupReader<SettingsCmd>;

}  // namespace talvo_browser::core::ipc
