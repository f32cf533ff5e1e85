#pragma once
// The action a shortcut name of the shell names.

#include <cstdint>
#include <string_view>

#include "core/ipc/cmd_words.h"

namespace talvo_browser::win::app {

// The code of a name that names no action; its number means nothing.
inline constexpr std::uint8_t kNoShortcutAction = 255;

// The action code and, for tab N and space N, the number N - 1; code 255 for any other name.
core::ipc::ShortcutAction shortcut_action(std::string_view name);

}  // namespace talvo_browser::win::app
