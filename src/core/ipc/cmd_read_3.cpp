// The readers of the variants of slice 3 (see cmd_readers.h).

#include "core/ipc/cmd_readers.h"

namespace talvo_browser::core::ipc::cmd_readers {

template <>
Slice slice<3>() {
  return make<3>();
}

}  // namespace talvo_browser::core::ipc::cmd_readers
