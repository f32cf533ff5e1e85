// Read-only questions the chrome and the application core ask of a tab list.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/tabs/tab_list.h"

namespace talvo_browser::core::tabs {
namespace {

// One pass over the tabs, so that walking a long history stays linear.
class IdIndex {
 public:
  // The index keeps pointers into the given vector, so it is valid only while that vector stays
  // unchanged; each lookup builds its own. If an id occurs twice, the first tab is kept.
  explicit IdIndex(const std::vector<Tab>& tabs) {
    by_id_.reserve(tabs.size());
    for (const Tab& tab : tabs) by_id_.emplace(tab.id, &tab);
  }
  const Tab* find(std::uint64_t id) const {
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::uint64_t, const Tab*> by_id_;
};

// Newest first through the history, then the first tab in display order.
template <class Pred>
std::optional<std::uint64_t> most_recent(const TabList& list, Pred pred) {
  const IdIndex index(list.tabs());
  for (auto h = list.history().rbegin(); h != list.history().rend(); ++h)
    if (const Tab* t = index.find(*h); t != nullptr && pred(*t)) return *h;
  // Reached when no tab named in the history fits, so a tab the history does not mention can still
  // be the answer.
  auto it = std::ranges::find_if(list.tabs(), pred);
  if (it == list.tabs().end()) return std::nullopt;
  return it->id;
}

}  // namespace

// The first hit for a profile wins, so walking back from the newest entry gives the space of its
// most recently used tab. The second loop fills in profiles whose tabs the history does not name.
SpaceMap TabList::current_spaces() const {
  SpaceMap out;
  const IdIndex index(tabs_);
  for (auto h = history_.rbegin(); h != history_.rend(); ++h)
    if (const Tab* t = index.find(*h); t != nullptr && !t->incognito && !out.contains(t->profile))
      out.emplace(t->profile, t->space);
  for (const Tab& tab : tabs_)
    if (!tab.incognito && !out.contains(tab.profile)) out.emplace(tab.profile, tab.space);
  return out;
}

// The passes share `taken`, so a tab is listed once even when the order repeats a profile. Tabs 1,
// 2, 3 and 4 with the keys A, B, C and the incognito key, under the order {B, A}, give 2, 1, 4, 3.
std::vector<std::uint64_t> TabList::ids_in_profile_order(
    std::optional<std::span<const std::string>> profile_order) const {
  std::vector<std::uint64_t> ids;
  ids.reserve(tabs_.size());
  std::unordered_set<std::uint64_t> taken;
  auto take_key = [&](std::string_view key) {
    for (const Tab& tab : tabs_)
      if (tab.profile_key() == key && taken.insert(tab.id).second) ids.push_back(tab.id);
  };
  if (profile_order)
    for (const std::string& profile : *profile_order) take_key(profile);
  take_key(kIncognitoKey);
  for (const Tab& tab : tabs_)
    if (taken.insert(tab.id).second) ids.push_back(tab.id);
  return ids;
}

std::optional<std::uint64_t> TabList::recent_in_space(std::string_view profile, std::uint32_t space) const {
  return most_recent(*this,
                     [&](const Tab& t) { return !t.incognito && t.profile == profile && t.space == space; });
}

std::optional<std::uint64_t> TabList::recent_in_profile(std::string_view profile_key) const {
  return most_recent(*this, [&](const Tab& t) { return t.profile_key() == profile_key; });
}

// Looks through the history only, with no fallback to display order: the result is none when no
// other tab with the same profile key is found there.
std::optional<std::uint64_t> TabList::recent_other_in_profile(std::uint64_t id) const {
  const Tab* tab = find(id);
  if (tab == nullptr) return std::nullopt;
  const IdIndex index(tabs_);
  for (auto h = history_.rbegin(); h != history_.rend(); ++h) {
    // Without this the tab could be returned as its own alternative.
    if (*h == id) continue;
    if (const Tab* t = index.find(*h); t != nullptr && Tab::same_profile_key(*t, *tab)) return *h;
  }
  return std::nullopt;
}

}  // namespace talvo_browser::core::tabs
