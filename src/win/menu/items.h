#pragma once
// Menu items as the popup layer draws them, and the items of a page's right-click menu.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/json/value.h"
#include "win/state/context_menu.h"

namespace talvo_browser::win::menu {

// One entry of a popup-layer menu. The writer leaves out empty texts, false flags and an
// absent action, so a separator is {"sep":true}.
struct MenuItem {
  bool sep = false;
  std::string label;
  std::string icon;
  std::string hint;
  bool disabled = false;
  std::optional<core::json::Value> act;  // the command the popup page posts back
  bool keep = false;                     // the menu stays open after the pick
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

core::json::Value menu_item_json(const MenuItem& item);

// One entry of the page context menu; entry i runs when the popup page answers
// "contextAction" with index i.
// One MenuItem per entry, in order; an item's action is {"cmd":"contextAction","index":i},
// i counting every entry from `first`, separators included.
std::vector<MenuItem> context_menu_items_json(std::span<const ContextEntry> entries, std::size_t first = 0);

}  // namespace talvo_browser::win::menu
