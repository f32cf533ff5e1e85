/*
 * Turns page-menu entries into the JSON the popup layer draws, and names a chosen action's kind
 * for the log. context_menu_items_json gives every entry but a separator an action holding its
 * index, and menu_item_json writes each item out sparsely.
 */
#include "win/menu/items.h"

namespace talvo_browser::win::menu {

core::json::Value menu_item_json(const MenuItem& item) {
  core::json::Value out = core::json::Value::object();
  if (item.sep) out["sep"] = true;
  if (!item.label.empty()) out["label"] = item.label;
  if (!item.icon.empty()) out["icon"] = item.icon;
  if (!item.hint.empty()) out["hint"] = item.hint;
  if (item.disabled) out["disabled"] = true;
  if (item.act) out["act"] = *item.act;
  if (item.keep) out["keep"] = true;
  return out;
}

std::vector<MenuItem> context_menu_items_json(std::span<const ContextEntry> entries, std::size_t first) {
  std::vector<MenuItem> items;
  items.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ContextEntry& e = entries[i];
    // A separator gets no action but still uses up an index: in Back, separator, Reload, the last
    // gets 2.
    if (e.separator) {
      items.push_back(MenuItem{.sep = true});
      continue;
    }
    items.push_back(MenuItem{
        .label = e.label,
        .icon = e.checked ? "check" : e.icon,
        .hint = e.hint,
        .disabled = !e.enabled,
        .act = core::json::Value{{"cmd", "contextAction"}, {"index", static_cast<std::uint64_t>(first + i)}},
        .keep = true,
    });
  }
  return items;
}

// The numbers follow the order of alternatives in the action variant, whose index() is passed in,
// so a reordering there must be matched here.
std::string_view kind_name(std::size_t kind) {
  switch (kind) {
    case 0:
      return "của WebView2";
    case 1:
      return "mở tab";
    case 2:
      return "mở cửa sổ";
    case 3:
      return "xem nhanh";
    case 4:
      return "mở bên cạnh";
    case 5:
      return "lưu ảnh";
    default:
      return "khác";
  }
}

}  // namespace talvo_browser::win::menu
