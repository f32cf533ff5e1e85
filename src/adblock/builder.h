#pragma once
// From list texts to an image.

#include <span>
#include <string_view>

#include "adblock/engine.h"
#include "adblock/image.h"

namespace talvo_browser::adblock {

Storage build_image(std::span<const std::string_view> lists, const BuildOptions& options);

}  // namespace talvo_browser::adblock
