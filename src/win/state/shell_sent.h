#pragma once
// What one window's shell page was last sent, so that the next push can send only what
// changed (win/app/chrome/ui_delta.h).

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/json/value.h"
#include "core/tabs/tab.h"
#include "core/tabs/tab_changes.h"

namespace talvo_browser::win::app {

struct ShellSent {
  std::uint64_t seq = 0;  // of the last message sent; counts on for the life of the window
  bool known = false;     // the shell holds the state below (false until a whole state went)
  std::vector<core::tabs::Tab> tabs;  // in list order
  std::unordered_map<std::uint64_t, std::size_t> at;  // where each id stands in `tabs`
  core::tabs::ChangeMark mark;        // the tab list's, when `tabs` was taken from it
  core::json::Value rest;             // every other key of the state
  bool behind = false;  // tabs of the list are still to be added (ui_delta.h)

  // The shell is new or lost track: the next push sends the whole state.
  void forget() {
    known = false;
    tabs.clear();
    at.clear();
    mark = {};
    behind = false;
    rest = nullptr;
  }
};

}  // namespace talvo_browser::win::app
