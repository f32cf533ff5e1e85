#pragma once
// The single instance on Linux: an flock()ed lock file and an AF_UNIX stream socket, both in
// a runtime folder of this user's that nobody else may enter (mode 0700): "TalvoBrowser"
// under $XDG_RUNTIME_DIR, else "TalvoBrowser-{uid}" under the temporary folder, used only
// when it is a real folder owned by this user and closed to others.

#include <filesystem>
#include <memory>

#include "core/result.h"
#include "platform/instance.h"

namespace talvo_browser::platform::posix {

// The runtime folder, made when missing; an error when it is not safe to use.
Result<std::filesystem::path> runtime_dir();

// The real host. Locks taken stay held until the process ends.
InstanceHost& instance_host();

}  // namespace talvo_browser::platform::posix
