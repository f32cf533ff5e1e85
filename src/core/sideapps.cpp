#include "core/sideapps.h"

#include "url/hosts.h"

namespace talvo_browser::core::sideapps {

std::optional<SideAppPreset> preset(std::string_view id) {
  for (const SideAppPreset& p : kPresets)
    if (p.id == id) return p;
  return std::nullopt;
}

std::string host_without_www(std::string_view url) {
  std::string host = url::host_of(url).value_or("");
  if (host.starts_with("www.")) host.erase(0, 4);
  return host;
}

}  // namespace talvo_browser::core::sideapps
