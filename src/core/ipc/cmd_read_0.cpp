// The readers of the variants of slice 0 (see cmd_readers.h).

#include "core/ipc/cmd_readers.h"

namespace talvo_browser::core::ipc::cmd_readers {

template <>
Slice slice<0>() {
  return make<0>();
}

}  // namespace talvo_browser::core::ipc::cmd_readers
