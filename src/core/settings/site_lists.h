#pragma once
// The per-site lists that pages act on directly: the selectors of the elements the user
// hid on a host, and the hosts that may open pop-up windows.
//
// The selectors are page data: callers hand them to the page as a JSON argument of a page
// function, never pasted into script text.

#include <string_view>
#include <vector>

#include "core/settings/settings.h"

namespace talvo_browser::core::settings {

inline constexpr std::size_t kMaxHiddenPerHost = 200;
inline constexpr std::size_t kMaxSelectorBytes = 1000;

// The host's hidden selectors (every leading "www." removed, no other change), or an
// empty list.
const std::vector<std::string>& hidden_selectors(const Settings& settings, std::string_view host);

// Whether the host (every leading "www." removed) is in popupAllow.
bool popups_allowed(const Settings& settings, std::string_view host);

// Stores the trimmed selector under the host's key (trimmed, every leading "www." removed,
// lower-cased); false when it is refused or already stored.
bool hide_element(Settings& settings, std::string_view host, std::string_view selector);

// Takes back every copy of the selector (exact bytes) from the host's list; a list left
// empty goes with its host.
void unhide_element(Settings& settings, std::string_view host, std::string_view selector);

}  // namespace talvo_browser::core::settings
