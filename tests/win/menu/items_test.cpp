/*
 * Checks the JSON that the popup receives for a context menu by comparing the whole compact text.
 */
#include "win/menu/items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.h"

namespace talvo_browser::win::menu {
namespace {

// Comparing text means that an extra key or a changed order of items fails, not just a wrong
// value.
std::string written(const std::vector<MenuItem>& items) {
  auto list = core::json::Value::array();
  for (const auto& item : items) list.push_back(menu_item_json(item));
  return core::json::to_compact(list).value();
}

TEST(ContextMenuItems, PositionsCountSeparatorsAndFlagsAreWrittenOnlyWhenSet) {
  // The separator takes position 1, so the next entry sends index 2. A checked entry shows "check"
  // in place of its own "shield" icon, and an empty label or icon is not written at all.
  const std::vector<ContextEntry> entries = {
      {.label = "Quay lại", .icon = "back", .hint = "Alt+Left"},
      {.separator = true},
      {.label = "Chặn quảng cáo", .icon = "shield", .checked = true},
      {.label = "In", .enabled = false},
      {.label = "", .icon = ""},
  };
  EXPECT_EQ(written(context_menu_items_json(entries)),
            R"([{"act":{"cmd":"contextAction","index":0},"hint":"Alt+Left","icon":"back","keep":true,"label":"Quay lại"},)"
            R"({"sep":true},)"
            R"({"act":{"cmd":"contextAction","index":2},"icon":"check","keep":true,"label":"Chặn quảng cáo"},)"
            R"({"act":{"cmd":"contextAction","index":3},"disabled":true,"keep":true,"label":"In"},)"
            R"({"act":{"cmd":"contextAction","index":4},"keep":true}])");
  EXPECT_EQ(written({MenuItem{}}), "[{}]");
}

}  // namespace
}  // namespace talvo_browser::win::menu
