#pragma once
// The page context menu built from what the engine reported: where the click was, which items
// the engine would have shown, and what the clicked view allows. A pure function of the three.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/menu/items.h"

namespace talvo_browser::win::menu {

inline constexpr std::string_view kLogTarget = "talvo_browser::win::menu";

struct ContextTarget {
  std::string page_url;
  std::optional<std::string> link;
  std::optional<std::string> image;
  std::optional<std::string> media;
  std::optional<std::string> selection;
  bool video = false;
  bool audio = false;
  bool editable = false;
};

// One item of the engine's menu; a submenu holds its items in `children`, one level deep.
struct EngineMenuItem {
  std::string name;
  std::string label;  // may hold "&" mnemonic marks
  std::vector<EngineMenuItem> children;
  std::int32_t command = 0;
  bool enabled = true;
  bool checked = false;
  bool separator = false;
  friend bool operator==(const EngineMenuItem&, const EngineMenuItem&) = default;
};

struct MenuContext {
  std::string search_engine;  // the engine's display name; empty: "web"
  bool can_go_back = false;
  bool can_go_forward = false;
  bool incognito = false;
  bool internal_page = false;
  bool side_app = false;
  bool split_offered = false;
};

std::vector<ContextMenuEntry> build_context_menu(const ContextTarget& target, const std::vector<EngineMenuItem>& items,
                                                 const MenuContext& context);

// The display name of the searchEngine setting's engine; "Google" for an unknown id.
std::string_view search_engine_name(std::string_view id);

}  // namespace talvo_browser::win::menu
