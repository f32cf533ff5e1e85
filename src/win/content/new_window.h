#pragma once
// Windows a page asks for. A sign-in dialog of a known provider (or a window the user asked
// for with a size) is held for a sign-in window of its own; every other one becomes a tab.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/web_view_events.h"
#include "win/content/page_config.h"
#include "win/state/content_view.h"

namespace talvo_browser::win::content {

// True for an address of a sign-in host, or a sign-in path on its host (a host that begins
// with "." matches its subdomains).
bool is_sign_in_address(std::string_view url, std::span<const std::string_view> hosts = kSignInHosts,
                        std::span<const std::pair<std::string_view, std::string_view>> paths = kSignInPaths);
bool is_sign_in_popup(std::string_view url, bool user_initiated, bool has_size);

// The title of a sign-in window for the page's address.
std::string sign_in_title(std::string_view url);

}  // namespace talvo_browser::win::content
