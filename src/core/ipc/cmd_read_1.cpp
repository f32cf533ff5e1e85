// The readers of the variants of slice 1 (see cmd_readers.h).

#include "core/ipc/cmd_readers.h"

namespace talvo_browser::core::ipc::cmd_readers {

template <>
Slice slice<1>() {
  return make<1>();
}

}  // namespace talvo_browser::core::ipc::cmd_readers
