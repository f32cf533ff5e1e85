// The commands of cmd_popup.h: their value semantics, writer and debug text.

#include "core/ipc/cmd_popup.h"

#include "core/ipc/cmd_group_impl.h"

namespace talvo_browser::core::ipc {

TALVO_CMD_GROUP_DEFINE(PopupCmd)
template struct CmdGroupIo<PopupCmd>;

}  // namespace talvo_browser::core::ipc
