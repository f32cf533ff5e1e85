/*
 * Checks the table that turns a shortcut's name into an action code, with an index for the
 * numbered tab and space shortcuts. Names must match exactly, and anything unknown gives code 255.
 */
#include "win/app/shortcut.h"

#include <gtest/gtest.h>

namespace talvo_browser::win::app {
namespace {

TEST(ShortcutAction, NamesCodesAndNumbers) {
  struct Case {
    std::string_view name;
    std::uint8_t code;
    std::uint8_t number;  // compared only with codes 7 and 31
  };
  // Numbers in names count from 1 and the index from 0, so "tab12" gives 11. Tabs run from 1 to
  // 255 and spaces from 1 to 9. One plus sign or a leading zero is accepted, but a second sign, a
  // space or a different letter case is not.
  const Case cases[] = {
      {"newTab", 0, 0},        {"newWindow", 1, 0},      {"newIncognitoTab", 2, 0}, {"closeTab", 3, 0},
      {"reopenClosedTab", 4, 0}, {"nextTab", 5, 0},      {"prevTab", 6, 0},         {"lastTab", 8, 0},
      {"focusOmnibox", 9, 0},  {"reload", 10, 0},        {"hardReload", 11, 0},     {"back", 12, 0},
      {"forward", 13, 0},      {"bookmark", 14, 0},      {"history", 15, 0},        {"downloads", 16, 0},
      {"settings", 17, 0},     {"devtools", 18, 0},      {"fullscreen", 19, 0},     {"find", 20, 0},
      {"print", 21, 0},        {"toggleLayout", 22, 0},  {"overview", 23, 0},       {"reader", 24, 0},
      {"bookmarksBar", 25, 0}, {"taskManager", 26, 0},   {"sidePanel", 27, 0},      {"splitView", 28, 0},
      {"escape", 29, 0},       {"smallWindow", 30, 0},
      {"tab1", 7, 0},          {"tab12", 7, 11},         {"tab255", 7, 254},        {"tab+2", 7, 1},
      {"tab02", 7, 1},         {"space1", 31, 0},        {"space9", 31, 8},         {"space+3", 31, 2},
      {"devTools", 255, 0},    {"NewTab", 255, 0},       {"newtab", 255, 0},        {"tab0", 255, 0},
      {"space0", 255, 0},      {"space10", 255, 0},      {"tab256", 255, 0},        {"tab-1", 255, 0},
      {"tabx", 255, 0},        {"tab", 255, 0},          {"space", 255, 0},         {"", 255, 0},
      {"tab++2", 255, 0},      {"tab 2", 255, 0},        {"newTab ", 255, 0},
  };
  for (const Case& c : cases) {
    core::ipc::ShortcutAction a = shortcut_action(c.name);
    EXPECT_EQ(a.code, c.code) << c.name;
    // For other codes the index is not part of what is checked.
    if (c.code == 7 || c.code == 31) {
      EXPECT_EQ(a.index, c.number) << c.name;
    }
  }
}

}  // namespace
}  // namespace talvo_browser::win::app
