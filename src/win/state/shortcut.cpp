/*
 * Turns key chords and names into action codes. A chord goes through a switch on the key; a name
 * is looked up in one table first and, failing that, read as a word followed by a number. Both
 * ways write the same codes as plain numbers, so a code changed in the table must change in the
 * switch too. The second number of an action is a zero-based index for numbered tabs and spaces,
 * and 0 for the rest.
 */
#include "win/state/shortcut.h"

#include <array>
#include <optional>

namespace talvo_browser::win::app {
namespace {

using core::ipc::ShortcutAction;
using core::ipc::kShortcutSpaceN;
using core::ipc::kShortcutTabN;

constexpr ShortcutAction kNone{kNoShortcutAction, 0};

// Which name lookups know a name.
enum Known : std::uint8_t { ByName = 1, ByAction = 2, Both = ByName | ByAction };

struct Name {
  std::string_view name;
  std::uint8_t code;
  // Bits of Known: a lookup sees the row when it shares a bit with it.
  std::uint8_t known;
};

// Code 18 has two rows because the two lookups spell it differently, and each sees just its own
// spelling. Names match exactly, case included.
constexpr auto kNames = std::to_array<Name>({
    {"newTab", 0, Both},        {"newWindow", 1, Both},     {"newIncognitoTab", 2, Both},
    {"closeTab", 3, Both},      {"reopenClosedTab", 4, Both}, {"nextTab", 5, Both},
    {"prevTab", 6, Both},       {"lastTab", 8, Both},       {"focusOmnibox", 9, Both},
    {"reload", 10, Both},       {"hardReload", 11, Both},   {"back", 12, Both},
    {"forward", 13, Both},      {"bookmark", 14, Both},     {"history", 15, Both},
    {"downloads", 16, Both},    {"settings", 17, Both},     {"devTools", 18, ByName},
    {"devtools", 18, ByAction}, {"fullscreen", 19, Both},   {"find", 20, Both},
    {"print", 21, Both},        {"toggleLayout", 22, Both}, {"overview", 23, Both},
    {"reader", 24, Both},       {"bookmarksBar", 25, Both}, {"taskManager", 26, ByAction},
    {"sidePanel", 27, Both},    {"splitView", 28, Both},    {"escape", 29, ByAction},
    {"smallWindow", 30, Both},
});

std::optional<std::uint8_t> fixed_name(std::string_view name, Known by) {
  for (const Name& n : kNames) {
    if ((n.known & by) != 0 && n.name == name) return n.code;
  }
  return std::nullopt;
}

// Digits with one optional leading "+", at most 255.
std::optional<unsigned> parse_number(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  // A lone "+" ends here too, not only an empty text.
  if (s.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so the value never passes 2559 before it is refused and a long
    // text cannot overflow it; "007" still gives 7.
    if (value > 255) return std::nullopt;
  }
  return value;
}

std::optional<ShortcutAction> numbered(std::string_view name, std::string_view prefix, std::uint8_t code,
                                       unsigned highest) {
  if (!name.starts_with(prefix)) return std::nullopt;
  const auto n = parse_number(name.substr(prefix.size()));
  if (!n || *n < 1 || *n > highest) return std::nullopt;
  // "tab3" becomes index 2. The callers' limits are 255 at most, so the index fits the byte.
  return ShortcutAction{code, static_cast<std::uint8_t>(*n - 1)};
}

ShortcutAction code(std::uint8_t c) { return {c, 0}; }

}  // namespace

ShortcutAction shortcut_for_key(std::uint32_t key, bool ctrl, bool shift, bool alt) {
  const bool ctrl_only = ctrl && !shift && !alt;
  const bool alt_only = alt && !ctrl && !shift;
  const bool no_modifier = !ctrl && !shift && !alt;
  // Leaves Shift open, so the cases using it can pick between two actions by Shift.
  const bool ctrl_no_alt = ctrl && !alt;
  // Must come before the switch: '9' has a case of its own there, which would turn Alt+9 into no
  // action. Here it gives index 8.
  if (alt_only && key >= '1' && key <= '9') return {kShortcutSpaceN, static_cast<std::uint8_t>(key - '1')};
  switch (key) {
    case vk::kTab:
      return ctrl_no_alt ? code(shift ? 6 : 5) : kNone;
    case vk::kPageUp:
      return ctrl_only ? code(6) : kNone;
    case vk::kPageDown:
      return ctrl_only ? code(5) : kNone;
    case 'N':
      // Ctrl+N gives 1, with Shift 2, with Alt 30; Shift and Alt together name nothing.
      if (!ctrl || (shift && alt)) return kNone;
      return code(shift ? 2 : alt ? 30 : 1);
    case 'T':
      return ctrl_no_alt ? code(shift ? 4 : 0) : kNone;
    case 'W':
    // Function keys are numbered in a row from F1, so F4 is 112 + 3 = 115.
    case vk::kF1 + 3:  // F4
      return ctrl_only ? code(3) : kNone;
    case vk::kEscape:
      return shift && !ctrl && !alt ? code(26) : kNone;
    case vk::kLeft:
      return alt_only ? code(12) : kNone;
    case vk::kRight:
      return alt_only ? code(13) : kNone;
    case vk::kBrowserBack:
      return code(12);
    case vk::kBrowserForward:
      return code(13);
    case vk::kBrowserRefresh:
      return code(10);
    case '9':
      // Ctrl+9 is the last tab, whatever its position, which is why the numbered tabs below stop
      // at 8.
      return ctrl_only ? code(8) : kNone;
    case 'A':
    case 'B':
    case 'I':
    case 'S': {
      if (!ctrl || !shift || alt) return kNone;
      return code(key == 'A' ? 23 : key == 'B' ? 25 : key == 'I' ? 18 : 28);
    }
    case 'D':
      return alt_only ? code(9) : ctrl_only ? code(14) : kNone;
    case 'E':
      return ctrl_no_alt ? code(shift ? 27 : 9) : kNone;
    case 'F':
      return ctrl_only ? code(20) : kNone;
    case 'H':
      return ctrl_only ? code(15) : kNone;
    case 'J':
      return ctrl_only ? code(16) : kNone;
    case 'L':
      return ctrl_only ? code(9) : kNone;
    case 'P':
      return ctrl_only ? code(21) : kNone;
    case 'R':
      return ctrl_no_alt ? code(shift ? 11 : 10) : kNone;
    case vk::kF1 + 2:  // F3
      return no_modifier ? code(20) : kNone;
    case vk::kF1 + 5:  // F6
      return no_modifier ? code(9) : kNone;
    case vk::kF1 + 8:  // F9
      return no_modifier ? code(24) : kNone;
    case vk::kF1 + 10:  // F11
      return no_modifier ? code(19) : kNone;
    case vk::kF1 + 11:  // F12
      return no_modifier ? code(18) : kNone;
    case vk::kF1 + 4:  // F5
      return !shift && !alt ? code(ctrl ? 11 : 10) : kNone;
    case vk::kComma:
      return ctrl_no_alt ? code(shift ? 22 : 17) : kNone;
    default:
      break;
  }
  // Reached by keys without a case above. Ctrl+1 gives index 0, Ctrl+8 index 7.
  if (ctrl_only && key >= '1' && key <= '8') return {kShortcutTabN, static_cast<std::uint8_t>(key - '1')};
  return kNone;
}

ShortcutAction shortcut_by_name(std::string_view name) {
  if (auto c = fixed_name(name, ByName)) return code(*c);
  // "tab9" gives no action here, while shortcut_action takes it as index 8.
  return numbered(name, "tab", kShortcutTabN, 8).value_or(kNone);
}

ShortcutAction shortcut_action(std::string_view name) {
  if (auto c = fixed_name(name, ByAction)) return code(*c);
  if (auto a = numbered(name, "tab", kShortcutTabN, 255)) return *a;
  return numbered(name, "space", kShortcutSpaceN, 9).value_or(kNone);
}

}  // namespace talvo_browser::win::app
