// The commands of cmd_pages.h: their value semantics, writer and debug text.

#include "core/ipc/cmd_pages.h"

#include "core/ipc/cmd_group_impl.h"

namespace talvo_browser::core::ipc {

TALVO_CMD_GROUP_DEFINE(PageCmd)
template struct CmdGroupIo<PageCmd>;

}  // namespace talvo_browser::core::ipc
