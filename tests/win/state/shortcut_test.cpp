/*
 * Tables for three ways to reach a shortcut: by name, by key chord and by menu name. All three
 * functions return an action with a code and an index, and code 255 means that nothing matched.
 * The index matters for code 7, a tab by number, and code 31, a space by number; it counts from
 * zero. The two name functions accept different sets of names, so a row cannot simply be moved
 * from one table to the other.
 */
#include "win/state/shortcut.h"

#include <gtest/gtest.h>

namespace talvo_browser::win::app {
namespace {

TEST(ShortcutAction, NamesCodesAndNumbers) {
  struct Case {
    std::string_view name;
    std::uint8_t code;
    std::uint8_t number;  // compared only with codes 7 and 31
  };
  // The number in a name counts from one and the index from zero, so "tab12" gives 11. Tabs go
  // from 1 to 255 and spaces from 1 to 9; "tab0", "tab256" and "space10" match nothing. One plus
  // sign and a leading zero are accepted, two plus signs or a blank are not. Letter case counts.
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
    if (c.code == 7 || c.code == 31) {
      EXPECT_EQ(a.index, c.number) << c.name;
    }
  }
}


struct Chord {
  // Letters and digits are written as characters in the rows, other keys as numbers.
  std::uint32_t key;
  bool ctrl, shift, alt;
  std::uint8_t code;
  std::uint8_t index = 0;  // compared only with codes 7 and 31
};

TEST(ShortcutForKey, ChordsAndTheirExactModifiers) {
  // X is a modifier held down and o one that is up, so a row reads as key, ctrl, shift, alt, code.
  constexpr bool o = false, X = true;
  // A modifier too many spoils a chord: 'T' with ctrl is code 0, with ctrl and shift code 4, with
  // ctrl and alt nothing. Keys 166 to 168 are different and act in these rows whatever is held.
  // Ctrl with '8' is tab index 7, but ctrl with '9' is code 8, the last tab, and alt with '9' is
  // space index 8.
  const Chord chords[] = {
      {'T', X, o, o, 0},  {'T', X, X, o, 4},  {'T', X, o, X, 255}, {'N', X, o, o, 1},   {'N', X, X, o, 2},
      {'N', X, o, X, 30}, {'N', X, X, X, 255}, {'N', o, o, o, 255}, {'W', X, o, o, 3},  {'W', X, X, o, 255},
      {115, X, o, o, 3},  {9, X, o, o, 5},    {9, X, X, o, 6},     {9, X, o, X, 255},  {33, X, o, o, 6},
      {34, X, o, o, 5},   {34, X, X, o, 255}, {27, o, X, o, 26},   {27, o, o, o, 255}, {37, o, o, X, 12},
      {39, o, o, X, 13},  {37, X, o, X, 255}, {166, X, o, o, 12},  {167, o, X, X, 13}, {168, X, X, X, 10},
      {'9', X, o, o, 8},  {'0', X, o, o, 255}, {'1', X, o, o, 7, 0}, {'8', X, o, o, 7, 7}, {'9', o, o, X, 31, 8},
      {'1', o, o, X, 31, 0}, {'0', o, o, X, 255}, {'1', X, o, X, 255}, {'A', X, X, o, 23}, {'B', X, X, o, 25},
      {'I', X, X, o, 18}, {'S', X, X, o, 28}, {'S', X, o, o, 255}, {'D', o, o, X, 9},   {'D', X, o, o, 14},
      {'D', X, X, o, 255}, {'E', X, o, o, 9}, {'E', X, X, o, 27},  {'F', X, o, o, 20},  {'F', X, o, X, 255},
      {'H', X, o, o, 15}, {'J', X, o, o, 16}, {'L', X, o, o, 9},   {'P', X, o, o, 21},  {'R', X, o, o, 10},
      {'R', X, X, o, 11}, {114, o, o, o, 20}, {114, X, o, o, 255}, {117, o, o, o, 9},   {120, o, o, o, 24},
      {122, o, o, o, 19}, {123, o, o, o, 18}, {116, o, o, o, 10},  {116, X, o, o, 11},  {116, o, X, o, 255},
      {188, X, o, o, 17}, {188, X, X, o, 22}, {188, X, o, X, 255}, {97, X, o, o, 255},  {'K', X, o, o, 255},
  };
  for (const Chord& c : chords) {
    const core::ipc::ShortcutAction a = shortcut_for_key(c.key, c.ctrl, c.shift, c.alt);
    EXPECT_EQ(a.code, c.code) << c.key << " ctrl=" << c.ctrl << " shift=" << c.shift << " alt=" << c.alt;
    if (c.code == 7 || c.code == 31) {
      EXPECT_EQ(a.index, c.index) << c.key;
    }
  }
}

TEST(ShortcutByName, MenuNames) {
  struct Case {
    std::string_view name;
    std::uint8_t code;
    std::uint8_t index = 0;
  };
  // Tab numbers end at 8 here: "tab9" matches nothing, although shortcut_action takes even
  // "tab255". "taskManager", "escape" and "space1" are known there but not here, and code 18 is
  // spelt "devTools" here and "devtools" there.
  const Case cases[] = {
      {"newTab", 0},      {"prevTab", 6},    {"lastTab", 8},     {"devTools", 18},   {"bookmarksBar", 25},
      {"sidePanel", 27},  {"splitView", 28}, {"smallWindow", 30}, {"tab3", 7, 2},    {"tab+3", 7, 2},
      {"tab1", 7, 0},     {"tab8", 7, 7},    {"tab9", 255},      {"tab0", 255},      {"tab", 255},
      {"tab+", 255},      {"tab-", 255},     {"tab3x", 255},     {"ta", 255},        {"devtools", 255},
      {"taskManager", 255}, {"escape", 255}, {"space1", 255},    {"tab256", 255},
  };
  for (const Case& c : cases) {
    const core::ipc::ShortcutAction a = shortcut_by_name(c.name);
    EXPECT_EQ(a.code, c.code) << c.name;
    if (c.code == 7) {
      EXPECT_EQ(a.index, c.index) << c.name;
    }
  }
}

}  // namespace
}  // namespace talvo_browser::win::app
