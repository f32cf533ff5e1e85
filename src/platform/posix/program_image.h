#pragma once
// The running program's image on Linux: /proc/self/exe and its mappings in /proc/self/maps,
// RLIMIT_MEMLOCK and mlock.

#include <optional>
#include <string_view>

#include "platform/program_image.h"

namespace talvo_browser::platform::posix {

ProgramImage& program_image();

// The mappings of `path` among the lines of a maps text, in order.
std::vector<ImageRegion> image_regions(std::string_view maps, std::string_view path);

}  // namespace talvo_browser::platform::posix
