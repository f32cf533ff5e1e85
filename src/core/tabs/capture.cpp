// Between a live tab list and its saved form.

#include <algorithm>
#include <cmath>

#include "core/tabs/tab_list.h"

namespace talvo_browser::core::tabs {
namespace {

constexpr double kMinRatio = 0.05;
constexpr double kMaxRatio = 0.95;

SavedTab to_saved_tab(const Tab& tab) {
  return SavedTab{tab.profile, tab.url, tab.title, tab.pinned, tab.group, tab.space};
}

// Web pages, internal pages and local files come back; anything else (about:, data:,
// addresses in capitals) is left out.
bool restorable_address(std::string_view url) {
  return url.size() >= 4 && (url.starts_with("http") || url.starts_with("talvo:") || url.starts_with("file:"));
}

bool contains(std::span<const std::string> list, std::string_view text) {
  return std::ranges::find(list, text) != list.end();
}

// A ratio that is not finite means nothing (and would survive the clamp as NaN): the
// pair starts even.
double restored_split_ratio(double saved) {
  if (!std::isfinite(saved)) return 0.5;
  return std::clamp(saved, kMinRatio, kMaxRatio);
}

}  // namespace

void to_saved_tabs(std::span<const Tab> tabs, std::vector<SavedTab>& out) {
  for (const Tab& tab : tabs) out.push_back(to_saved_tab(tab));
}

SavedSession TabList::capture() const {
  SavedSession saved;
  std::vector<std::uint64_t> saved_ids;
  for (const Tab& tab : tabs_) {
    if (tab.incognito) continue;
    saved.tabs.push_back(to_saved_tab(tab));
    saved_ids.push_back(tab.id);
  }
  auto position_of = [&](std::uint64_t id) -> std::optional<std::uint64_t> {
    auto it = std::ranges::find(saved_ids, id);
    if (it == saved_ids.end()) return std::nullopt;
    return static_cast<std::uint64_t>(it - saved_ids.begin());
  };
  for (const TabGroup& group : groups_)
    if (group.profile != kIncognitoKey) saved.groups.push_back(group);
  if (active_) saved.active = position_of(*active_);
  if (split_) {
    auto a = position_of(split_->a);
    auto b = position_of(split_->b);
    if (a && b) saved.split = SavedSplit{*a, *b, split_->ratio};
  }
  saved.collapsed_profiles = collapsed_profiles_;
  return saved;
}

TabList TabList::restore(const SavedSession& saved, std::span<const std::string> known_profiles, bool pinned_only,
                         std::uint64_t id_base, const Clock& clock) {
  TabList list(clock);

  // Groups of profiles that still exist, each id once. A tab keeps its group only when the
  // group survives here and belongs to the tab's own profile: a file that says otherwise
  // must not leave tabs naming a group the list does not hold, or a group spanning profiles.
  for (const TabGroup& group : saved.groups) {
    if (!contains(known_profiles, group.profile)) continue;
    if (std::ranges::find(list.groups_, group.id, &TabGroup::id) != list.groups_.end()) continue;
    list.groups_.push_back(group);
  }
  auto surviving_group = [&](const SavedTab& st) -> std::optional<std::uint64_t> {
    if (!st.group) return std::nullopt;
    auto g = std::ranges::find(list.groups_, *st.group, &TabGroup::id);
    if (g == list.groups_.end() || g->profile != st.profile) return std::nullopt;
    return st.group;
  };

  std::uint64_t next = id_base + 1;
  std::vector<std::optional<std::uint64_t>> id_at(saved.tabs.size());
  std::optional<std::uint64_t> active_candidate;
  for (std::size_t i = 0; i < saved.tabs.size(); ++i) {
    const SavedTab& st = saved.tabs[i];
    if (!contains(known_profiles, st.profile)) continue;
    if (pinned_only && !st.pinned) continue;
    if (!restorable_address(st.url)) continue;
    Tab tab = Tab::create(next++, st.profile, false, st.url, clock);
    tab.title = st.title;
    tab.pinned = st.pinned;
    tab.group = surviving_group(st);
    tab.space = st.space;
    tab.sleeping = true;
    tab.last_active = 0;
    id_at[i] = tab.id;
    if (saved.active == i) active_candidate = tab.id;
    list.tabs_.push_back(std::move(tab));
  }
  list.next_tab_id_ = next;

  std::uint64_t largest_group = 0;
  for (const TabGroup& group : list.groups_) largest_group = std::max(largest_group, group.id);
  list.next_group_id_ = largest_group + 1;
  list.collapsed_profiles_ = saved.collapsed_profiles;
  list.normalize();

  if (saved.split) {
    const SavedSplit& s = *saved.split;
    const std::size_t count = saved.tabs.size();
    if (s.a < count && s.b < count && id_at[s.a] && id_at[s.b] && *id_at[s.a] != *id_at[s.b]) {
      const Tab* a = list.find(*id_at[s.a]);
      const Tab* b = list.find(*id_at[s.b]);
      if (Tab::same_profile_key(*a, *b))
        list.split_ = SplitPair{a->id, b->id, restored_split_ratio(s.ratio)};
    }
  }

  std::optional<std::uint64_t> chosen = active_candidate;
  if (!chosen && !list.tabs_.empty()) chosen = list.tabs_.front().id;
  if (chosen) {
    Tab* tab = list.find_tab(*chosen);
    tab->last_active = now_ms(clock);
    list.active_ = tab->id;
    list.history_ = {tab->id};
  }
  return list;
}

}  // namespace talvo_browser::core::tabs
