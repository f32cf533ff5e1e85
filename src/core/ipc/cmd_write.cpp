// The writer of commands (a visit over every variant), compiled apart from the readers.

#include "core/ipc/cmd.h"
#include "core/ipc/message_reader.h"

namespace talvo_browser::core::ipc {

json::Value cmd_to_value(const Cmd& cmd, bool array_form) { return message_to_value(cmd, array_form); }

}  // namespace talvo_browser::core::ipc
