// The commands of cmd_tabs.h: their value semantics, writer and debug text.

#include "core/ipc/cmd_tabs.h"

#include "core/ipc/cmd_group_impl.h"

namespace talvo_browser::core::ipc {

TALVO_CMD_GROUP_DEFINE(TabCmd)
template struct CmdGroupIo<TabCmd>;

}  // namespace talvo_browser::core::ipc
