#pragma once
// The fixed shortcut table: the action a key chord or a name stands for. Key chords come from
// the content views' key reports, names from menu commands and from the shell's own shortcut
// command, which knows a few names more.

#include <cstdint>
#include <string_view>

#include "core/ipc/cmd_words.h"

namespace talvo_browser::win::app {

// The code of a chord or a name that names no action; its number means nothing.
inline constexpr std::uint8_t kNoShortcutAction = 255;

// Virtual-key numbers as the key reports carry them.
namespace vk {
inline constexpr std::uint32_t kTab = 9, kEscape = 27, kPageUp = 33, kPageDown = 34, kLeft = 37, kRight = 39;
inline constexpr std::uint32_t kF1 = 112, kBrowserBack = 166, kBrowserForward = 167, kBrowserRefresh = 168;
inline constexpr std::uint32_t kComma = 188, kNumpad0 = 96;
}  // namespace vk

// The action of a chord: exactly the modifiers the table names must be down (the browser
// keys match with any); 255 for every other chord, which stays with the page.
core::ipc::ShortcutAction shortcut_for_key(std::uint32_t key, bool ctrl, bool shift, bool alt);

// The action a menu command names: the table's names ("devTools" for the developer tools;
// not taskManager, escape or space N) and "tab" with a number 1..8.
core::ipc::ShortcutAction shortcut_by_name(std::string_view name);

// The action the shell's shortcut command names: the table's names with "devtools" for the
// developer tools, taskManager and escape, "tab" with a number from 1, "space" with 1..9.
// Numbers are digits with one optional leading "+", leading zeros allowed, at most 255.
core::ipc::ShortcutAction shortcut_action(std::string_view name);

}  // namespace talvo_browser::win::app
