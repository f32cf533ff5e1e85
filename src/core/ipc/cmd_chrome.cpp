// The commands of cmd_chrome.h: their value semantics, writer and debug text.

#include "core/ipc/cmd_chrome.h"

#include "core/ipc/cmd_group_impl.h"

namespace talvo_browser::core::ipc {

TALVO_CMD_GROUP_DEFINE(ChromeCmd)
template struct CmdGroupIo<ChromeCmd>;

}  // namespace talvo_browser::core::ipc
