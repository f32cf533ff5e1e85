// The readers of the variants of slice 2 (see cmd_readers.h).

#include "core/ipc/cmd_readers.h"

namespace talvo_browser::core::ipc::cmd_readers {

template <>
Slice slice<2>() {
  return make<2>();
}

}  // namespace talvo_browser::core::ipc::cmd_readers
