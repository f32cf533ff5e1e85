/*
 * Checks the JSON that extension_list_json builds from a profile's records and load errors,
 * comparing the whole compact text so that a changed key, null or order shows up.
 */
#include "win/app/extensions/extension_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/json/json.h"

namespace talvo_browser::win::app {
namespace {

TEST(ExtensionList, KeysNullsAndIconPath) {
  std::vector<core::extensions::Extension> list(2);
  list[0] = {.id = "abc", .dir = "abc_1.0", .name = "Ghi chú", .version = "1.0", .description = "d",
             .popup = "popup.html", .icon = "icon.png", .enabled = true, .from_store = true, .installed_at = 1700000000000};
  list[1] = {.id = "xyz", .dir = "../x y", .name = "n", .version = "2", .options = "o.html"};
  // Errors are looked up by folder name, so only the second record gets one. A record without an
  // icon gives null; otherwise the address holds the profile, percent-encoded from p/1 to p%2F1,
  // the folder, and the install time as v.
  const ExtensionLoadErrors errors = {{"../x y", "manifest.json: thiếu \"name\""}};
  EXPECT_EQ(core::json::to_compact(extension_list_json(list, "p/1", errors)).value(),
            R"([{"description":"d","dir":"abc_1.0","enabled":true,"error":null,"fromStore":true,"hasOptions":false,)"
            R"("hasPopup":true,"icon":"/ext-icon/p%2F1/abc_1.0?v=1700000000000","id":"abc","name":"Ghi chú","version":"1.0"},)"
            R"({"description":"","dir":"../x y","enabled":false,"error":"manifest.json: thiếu \"name\"","fromStore":false,)"
            R"("hasOptions":true,"hasPopup":false,"icon":null,"id":"xyz","name":"n","version":"2"}])");
  EXPECT_EQ(extension_list_json({}, "default", {}), core::json::Value::array());
}

}  // namespace
}  // namespace talvo_browser::win::app
