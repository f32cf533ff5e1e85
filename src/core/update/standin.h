#pragma once
// The version comparison of the updater, until the updater itself is built.

#include <string_view>

namespace talvo_browser::core::update {

// True when `candidate` is a later dotted version than `current` (missing parts count as 0;
// a part that is not a number counts as 0).
bool version_is_newer(std::string_view candidate, std::string_view current);

}  // namespace talvo_browser::core::update
