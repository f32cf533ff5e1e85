#include "core/sideapps.h"

namespace talvo_browser::core::sideapps {

std::optional<SideAppPreset> preset(std::string_view id) {
  for (const SideAppPreset& p : kPresets)
    if (p.id == id) return p;
  return std::nullopt;
}

}  // namespace talvo_browser::core::sideapps
