#include "core/privacy.h"

#include "url/hosts.h"

namespace talvo_browser::core::privacy {

std::optional<std::string> url_host(std::string_view url) { return url::host_of(url); }

}  // namespace talvo_browser::core::privacy
