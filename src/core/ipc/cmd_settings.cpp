// The commands of cmd_settings.h: their value semantics, writer and debug text.

#include "core/ipc/cmd_settings.h"

#include "core/ipc/cmd_group_impl.h"

namespace talvo_browser::core::ipc {

TALVO_CMD_GROUP_DEFINE(SettingsCmd)
template struct CmdGroupIo<SettingsCmd>;

}  // namespace talvo_browser::core::ipc
