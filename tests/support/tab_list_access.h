#pragma once
// The fields of a tab list, writable, for tests that need states no operation makes:
// normalize() on any sequence, lookups over an empty history, tabs placed by hand.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/tabs/tab_list.h"

namespace talvo_browser::core::tabs::testing {

struct TabListAccess {
  static std::vector<Tab>& tabs(TabList& list) { return list.tabs_; }
  static std::vector<TabGroup>& groups(TabList& list) { return list.groups_; }
  static std::optional<std::uint64_t>& active(TabList& list) { return list.active_; }
  static std::vector<std::uint64_t>& history(TabList& list) { return list.history_; }
};

}  // namespace talvo_browser::core::tabs::testing
