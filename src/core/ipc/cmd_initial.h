#pragma once
// The command of an index with every field at its initial value, for code that goes through
// every command (the dispatcher's tests). Built in the group units, so that a caller
// instantiates nothing per command.

#include <cstddef>

#include "core/ipc/cmd.h"

namespace talvo_browser::core::ipc {

// `index` below kCmdVariantCount.
Cmd cmd_initial(std::size_t index);

}  // namespace talvo_browser::core::ipc
