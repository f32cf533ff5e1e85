#include "platform/assets.h"

#include <algorithm>

namespace talvo_browser::platform {

const UiAsset* AssetTable::find(std::string_view path) const {
  auto it = std::lower_bound(assets_.begin(), assets_.end(), path,
                             [](const UiAsset& a, std::string_view p) { return a.path < p; });
  return it != assets_.end() && it->path == path ? &*it : nullptr;
}

}  // namespace talvo_browser::platform
