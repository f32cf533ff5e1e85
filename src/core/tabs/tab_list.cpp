// The operations that change a tab list. Each computes a position and leaves the final
// order to normalize(), so the invariants hold whatever the position was.

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "core/spaces.h"
#include "core/tabs/tab_list.h"
#include "core/unicode.h"

namespace talvo_browser::core::tabs {
namespace {

// Searches from the back; `i-- > 0` tests before it decrements, so index 0 is still visited and an
// empty list gives none instead of wrapping the unsigned index.
template <class Pred>
std::optional<std::size_t> last_index_where(const std::vector<Tab>& tabs, Pred pred) {
  for (std::size_t i = tabs.size(); i-- > 0;)
    if (pred(tabs[i])) return i;
  return std::nullopt;
}

template <class Pred>
std::optional<std::size_t> first_index_where(const std::vector<Tab>& tabs, Pred pred) {
  for (std::size_t i = 0; i < tabs.size(); ++i)
    if (pred(tabs[i])) return i;
  return std::nullopt;
}

// Just after the last tab of the key; `otherwise` when the key has none.
std::size_t after_last_of_key(const std::vector<Tab>& tabs, std::string_view key, std::size_t otherwise) {
  auto last = last_index_where(tabs, [&](const Tab& t) { return t.profile_key() == key; });
  return last ? *last + 1 : std::min(otherwise, tabs.size());
}

// True when the order already keeps the invariants, so normalize would move nothing: each key
// one run, pinned tabs first in it, each group one run among its unpinned tabs. Opening a
// tab after the last of its key leaves it so, and a list of thousands is then not rebuilt
// for each tab opened.
bool in_order(const std::vector<Tab>& tabs) {
  // The views point into the tabs' own strings, which holds because nothing in here moves a tab.
  std::vector<std::string_view> ended_keys;
  std::vector<std::uint64_t> ended_groups;  // within the current key
  for (std::size_t i = 1; i < tabs.size(); ++i) {
    const Tab& before = tabs[i - 1];
    const Tab& tab = tabs[i];
    if (!Tab::same_profile_key(before, tab)) {
      ended_keys.push_back(before.profile_key());
      if (std::ranges::find(ended_keys, tab.profile_key()) != ended_keys.end()) return false;
      // Group runs are counted per key, so the same group id under two keys does not make the
      // order wrong.
      ended_groups.clear();
      continue;
    }
    // Reached only when the tab before has the same key, so a pinned tab behind an unpinned one
    // breaks rule 2. The group of a pinned tab is not looked at.
    if (tab.pinned) {
      if (!before.pinned) return false;
      continue;
    }
    if (before.pinned || before.group == tab.group) continue;
    // A group is noted once its run stops. For the groups 5, 5, none, 5 the third tab ends group
    // 5, the fourth finds it among the ended ones, and the answer is false.
    if (before.group) ended_groups.push_back(*before.group);
    if (tab.group && std::ranges::find(ended_groups, *tab.group) != ended_groups.end()) return false;
  }
  return true;
}

}  // namespace

std::string clean_group_name(std::string_view name) {
  // Trimming comes first so that leading white space does not use up the 32 characters.
  return unicode::first_chars(unicode::trim_white_space(name), kGroupNameChars);
}

bool is_palette_color(std::string_view color) {
  return std::ranges::find(spaces::kPalette, color) != spaces::kPalette.end();
}

std::uint64_t TabChanges::fresh_list() {
  // Starts at 1 because a ChangeMark with list 0 stands for no history. Relaxed order is enough:
  // the numbers only have to differ, and no other data is handed over through them.
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// Finds a tab's place from the notes, or by a search when the id has no note. Although const, it
// writes places_, so two threads looking up ids in one list need a lock around it.
std::optional<std::size_t> TabList::position_of(std::uint64_t id) const {
  // A place noted before is used only when the tab still stands there, so no operation has to
  // keep the notes: one found wrong means tabs shifted, and all are noted again.
  if (auto it = places_.find(id); it != places_.end()) {
    if (it->second < tabs_.size() && tabs_[it->second].id == id) return it->second;
    places_.clear();
    places_.reserve(tabs_.size());
    for (std::size_t i = 0; i < tabs_.size(); ++i) places_.emplace(tabs_[i].id, i);
    // The notes now match the list exactly, so an id missing here belongs to a tab that is gone.
    if (auto again = places_.find(id); again != places_.end()) return again->second;
    return std::nullopt;
  }
  auto it = std::ranges::find(tabs_, id, &Tab::id);
  if (it == tabs_.end()) return std::nullopt;
  const auto at = static_cast<std::size_t>(it - tabs_.begin());
  // Notes of closed tabs are dropped now and then rather than looked for on every close.
  if (places_.size() > 2 * tabs_.size() + 64) places_.clear();
  places_.insert_or_assign(id, at);
  return at;
}

// The pointer leads into tabs_, so an insert, an erase or a sort makes it stale. Callers look the
// tab up again after such a step.
Tab* TabList::find_tab(std::uint64_t id) {
  const auto at = position_of(id);
  return at ? &tabs_[*at] : nullptr;
}

const Tab* TabList::find(std::uint64_t id) const {
  const auto at = position_of(id);
  return at ? &tabs_[*at] : nullptr;
}

std::optional<std::size_t> TabList::index_of(std::uint64_t id) const { return position_of(id); }

// Logs a change of order on every call, even when nothing had to move, because callers have
// usually just inserted or removed a tab. A caller must give tabs their group before calling, or a
// new group is dropped here as unnamed.
void TabList::normalize() {
  if (!in_order(tabs_)) sort_by_invariants();
  changes_.order();
  if (groups_.empty()) return;
  std::unordered_set<std::uint64_t> named;
  for (const Tab& tab : tabs_)
    if (tab.group) named.insert(*tab.group);
  std::erase_if(groups_, [&](const TabGroup& g) { return !named.contains(g.id); });
}

// Works out the whole order as indexes first and moves the records last. Relative order is kept
// within the pinned tabs and within each group: A(g1), B, C(g1), D(pinned) of one key becomes D,
// A, C, B.
void TabList::sort_by_invariants() {
  // Bucket the tabs by profile key, keys in order of first appearance.
  std::vector<std::string_view> keys;
  std::vector<std::vector<std::size_t>> buckets;
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    const std::string_view key = tabs_[i].profile_key();
    auto it = std::ranges::find(keys, key);
    if (it == keys.end()) {
      keys.push_back(key);
      buckets.emplace_back();
      it = keys.end() - 1;
    }
    buckets[static_cast<std::size_t>(it - keys.begin())].push_back(i);
  }

  std::vector<std::size_t> order;
  order.reserve(tabs_.size());
  for (const std::vector<std::size_t>& bucket : buckets) {
    for (std::size_t i : bucket)
      if (tabs_[i].pinned) order.push_back(i);
    // Each group's run stands where its first unpinned member stood.
    std::vector<std::uint64_t> placed;
    for (std::size_t i : bucket) {
      const Tab& tab = tabs_[i];
      if (tab.pinned) continue;
      if (!tab.group) {
        order.push_back(i);
        continue;
      }
      // The first member met has already placed the whole group, so later members are skipped;
      // otherwise their indexes would be in the order twice and a moved-out record would be taken
      // again.
      if (std::ranges::find(placed, *tab.group) != placed.end()) continue;
      placed.push_back(*tab.group);
      for (std::size_t j : bucket)
        if (!tabs_[j].pinned && tabs_[j].group == tab.group) order.push_back(j);
    }
  }

  std::vector<Tab> sorted;
  sorted.reserve(tabs_.size());
  // Each index occurs once in the order, so no tab is lost. The views in keys die with these moves
  // and must not be read afterwards.
  for (std::size_t i : order) sorted.push_back(std::move(tabs_[i]));
  tabs_ = std::move(sorted);
}

// Erasing the id before appending it keeps the history free of duplicates, with the most recent
// tab last; close() reads it from the back to choose a successor.
void TabList::activate_tab(Tab& tab) {
  tab.last_active = now_ms(*clock_);
  changes_.tab(tab.id);
  active_ = tab.id;
  std::erase(history_, tab.id);
  history_.push_back(tab.id);
}

std::uint64_t TabList::take_tab_id() {
  // Id 0 is never handed out, since the change log uses 0 for a change of order.
  const std::uint64_t id = next_tab_id_ == 0 ? 1 : next_tab_id_;
  next_tab_id_ = id + 1;
  return id;
}

// The id must be in the list: the lookup is dereferenced unchecked. The index returned is the one
// that puts the tab back where it stood. Active tab, history, groups and split are left alone, and
// the caller still has to normalize.
std::size_t TabList::take_out(std::uint64_t id, Tab& out) {
  const std::size_t at = *index_of(id);
  out = std::move(tabs_[at]);
  tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(at));
  return at;
}

std::uint64_t TabList::open(std::string_view profile, bool incognito, std::string_view url,
                            std::optional<std::uint64_t> opener, bool activate) {
  return open_as(take_tab_id(), profile, incognito, url, opener, activate);
}

std::uint64_t TabList::reserve_id() {
  const std::uint64_t id = take_tab_id();
  reserved_.push_back(id);
  return id;
}

std::uint64_t TabList::open_reserved(std::uint64_t id, std::string_view profile, bool incognito, std::string_view url,
                                     std::optional<std::uint64_t> opener, bool activate) {
  // The reservation is used up here, so a second call with the same id finds nothing to erase and
  // gets a fresh one. Callers must go by the returned id.
  if (std::erase(reserved_, id) == 0) id = take_tab_id();
  return open_as(id, profile, incognito, url, opener, activate);
}

std::uint64_t TabList::open_as(std::uint64_t id, std::string_view profile, bool incognito, std::string_view url,
                               std::optional<std::uint64_t> opener, bool activate) {
  Tab tab = Tab::create(id, profile, incognito, url, *clock_);
  tab.opener = opener;
  // A view into tab.profile, to be used only until the tab is moved into the list below.
  const std::string_view key = tab.profile_key();

  const Tab* parent = opener ? find(*opener) : nullptr;
  // An opener under another profile key has no say in space, group or position, though its id
  // stays recorded in the tab.
  if (parent != nullptr && parent->profile_key() != key) parent = nullptr;

  if (!incognito) {
    auto same_profile = [&](const Tab& t) { return !t.incognito && t.profile == profile; };
    if (parent != nullptr) {
      tab.space = parent->space;
    } else {
      // Without a usable opener the space comes from the profile's most recently activated tab,
      // then from its first tab in display order, and is 0 when the profile has none.
      std::optional<std::uint32_t> space;
      for (auto h = history_.rbegin(); h != history_.rend() && !space; ++h)
        if (const Tab* t = find(*h); t != nullptr && same_profile(*t)) space = t->space;
      if (!space)
        if (auto first = first_index_where(tabs_, same_profile)) space = tabs_[*first].space;
      tab.space = space.value_or(0);
    }
  }

  std::size_t position;
  if (parent != nullptr) {
    // A pinned opener passes on no group, as the new tab is unpinned; normalize() then moves it
    // behind the pinned tabs.
    if (!parent->pinned) tab.group = parent->group;
    // After the opener and the children it opened before, so links keep their order.
    position = *index_of(parent->id) + 1;
    // With the opener at index 2 and its earlier children at 3 and 4, the new tab goes to 5.
    while (position < tabs_.size() && tabs_[position].opener == opener && tabs_[position].profile_key() == key)
      ++position;
  } else {
    position = after_last_of_key(tabs_, key, tabs_.size());
  }
  tabs_.insert(tabs_.begin() + static_cast<std::ptrdiff_t>(position), std::move(tab));
  changes_.tab(id);
  normalize();
  // Looked up again because the insert and normalize() may have moved the record. The first tab of
  // an empty list becomes active even when activate is false.
  if (activate || !active_) activate_tab(*find_tab(id));
  return id;
}

std::optional<Tab> TabList::close(std::uint64_t id) {
  if (find(id) == nullptr) return std::nullopt;
  Tab removed;
  const std::size_t position = take_out(id, removed);
  // The id has to leave the history before a successor is picked from it.
  std::erase(history_, id);
  const bool was_active = active_ == id;

  if (split_ && (split_->a == id || split_->b == id)) {
    const std::uint64_t other = split_->a == id ? split_->b : split_->a;
    split_.reset();
    if (was_active) {
      // The partner becomes the most recent entry, so the pick below tries it first.
      std::erase(history_, other);
      history_.push_back(other);
    }
  }
  for (Tab& tab : tabs_)
    if (tab.opener == id) tab.opener.reset();

  if (was_active) {
    active_.reset();
    const std::string_view key = removed.profile_key();
    // The successor is the most recent tab of the same key and space, then of the same key, then
    // of the whole list. Without any history it is the tab now at the closed one's index, or the
    // last: closing index 3 of 4 gives index 2. An emptied list has no active tab.
    if (!history_.empty()) {
      std::optional<std::uint64_t> pick;
      for (auto h = history_.rbegin(); h != history_.rend() && !pick; ++h)
        if (const Tab* t = find(*h); t != nullptr && t->profile_key() == key && t->space == removed.space)
          pick = *h;
      for (auto h = history_.rbegin(); h != history_.rend() && !pick; ++h)
        if (const Tab* t = find(*h); t != nullptr && t->profile_key() == key) pick = *h;
      if (!pick) pick = history_.back();
      if (Tab* t = find_tab(*pick)) activate_tab(*t);
    } else if (!tabs_.empty()) {
      activate_tab(tabs_[std::min(position, tabs_.size() - 1)]);
    }
  }
  normalize();
  return removed;
}

bool TabList::activate(std::uint64_t id) {
  Tab* tab = find_tab(id);
  if (tab == nullptr) return false;
  activate_tab(*tab);
  return true;
}

bool TabList::reselect(std::uint64_t id) {
  if (find_tab(id) == nullptr) return false;
  active_ = id;
  return true;
}

std::uint64_t TabList::adopt(Tab tab, bool activate) {
  tab.group.reset();
  tab.pinned = false;
  tab.opener.reset();
  const std::uint64_t id = tab.id;
  // A tab already here under this id is replaced, since lookups rely on ids being unique. The
  // newcomer is appended, and normalize() draws it to the end of its key's run.
  std::erase_if(tabs_, [&](const Tab& t) { return t.id == id; });
  tabs_.push_back(std::move(tab));
  changes_.tab(id);
  normalize();
  if (activate || !active_) activate_tab(*find_tab(id));
  return id;
}

bool TabList::set_pinned(std::uint64_t id, bool pinned) {
  Tab* tab = find_tab(id);
  if (tab == nullptr || tab->incognito) return false;
  tab->pinned = pinned;
  changes_.tab(id);
  // Pinning moves the tab behind the last pinned one of its key, or to the front of the key when
  // there is none. Unpinning needs no move here: normalize() puts the tab behind the remaining
  // pinned ones, first among the unpinned.
  if (pinned) {
    tab->group.reset();
    Tab moved;
    const std::size_t was_at = take_out(id, moved);
    // Taken from the moved-out record, because the erase has made the earlier tab pointer stale.
    const std::string_view key = moved.profile_key();
    // The only tab of its key goes back where it stood: its section keeps its place.
    std::size_t position = was_at;
    if (auto last = last_index_where(tabs_, [&](const Tab& t) { return t.pinned && t.profile_key() == key; }))
      position = *last + 1;
    else if (auto first = first_index_where(tabs_, [&](const Tab& t) { return t.profile_key() == key; }))
      position = *first;
    tabs_.insert(tabs_.begin() + static_cast<std::ptrdiff_t>(position), std::move(moved));
  }
  normalize();
  return true;
}

bool TabList::move_tab(std::uint64_t id, std::uint64_t target, bool after) {
  if (id == target) return false;
  const Tab* tab = find(id);
  const Tab* aim = find(target);
  if (tab == nullptr || aim == nullptr || !Tab::same_profile_key(*tab, *aim)) return false;
  // The tab takes over the target's pin and group. Both are copied before take_out, whose erase
  // shifts the records that tab and aim point to.
  const bool pinned = aim->pinned;
  const std::optional<std::uint64_t> group = aim->pinned ? std::nullopt : aim->group;
  Tab moved;
  take_out(id, moved);
  moved.pinned = pinned;
  moved.group = group;
  changes_.tab(id);
  // Read after the removal, which may have shifted the target. Moving A after C in A, B, C finds C
  // at 1, inserts at 2 and gives B, C, A.
  const std::size_t at = *index_of(target) + (after ? 1 : 0);
  tabs_.insert(tabs_.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
  normalize();
  return true;
}

bool TabList::move_group(std::uint64_t group, std::uint64_t target, bool after) {
  const Tab* aim = find(target);
  if (aim == nullptr || aim->group == group) return false;
  // A copy, not a view: the key is still compared after the tabs have been moved to other vectors.
  const std::string key(aim->profile_key());
  const bool target_pinned = aim->pinned;
  const std::optional<std::uint64_t> target_group = aim->group;

  auto is_member = [&](const Tab& t) { return t.group == group && t.profile_key() == key; };
  if (std::ranges::none_of(tabs_, is_member)) return false;

  // A group is not dropped inside another one. If the target's group holds tabs 4, 5, 6, then
  // "after 5" becomes after 6 and "before 5" becomes before 4.
  std::uint64_t anchor = target;
  if (target_group) {
    const std::vector<std::uint64_t> run = group_members(*this, *target_group);
    anchor = after ? run.back() : run.front();
  }

  std::vector<Tab> members;
  std::vector<Tab> rest;
  rest.reserve(tabs_.size());
  for (Tab& t : tabs_) (is_member(t) ? members : rest).push_back(std::move(t));
  tabs_ = std::move(rest);

  std::size_t position = tabs_.size();
  // Beside a pinned target the group goes behind the last pinned tab of the key, whatever `after`
  // says. The search finds at least the target, which is not a member and so is still in the list.
  if (target_pinned) {
    position = *last_index_where(tabs_, [&](const Tab& t) { return t.pinned && t.profile_key() == key; }) + 1;
  } else if (auto at = index_of(anchor)) {
    position = *at + (after ? 1 : 0);
  }
  tabs_.insert(tabs_.begin() + static_cast<std::ptrdiff_t>(position), std::make_move_iterator(members.begin()),
              std::make_move_iterator(members.end()));
  normalize();
  return true;
}

std::optional<std::uint64_t> TabList::create_group(std::span<const std::uint64_t> tab_ids, std::string_view name,
                                                   std::optional<std::string_view> color) {
  if (tab_ids.empty()) return std::nullopt;
  // The first id decides the profile, and an unknown or private one refuses the whole call; later
  // ids that don't fit are merely skipped. The first tab is thus always a member, and normalize()
  // keeps the new group.
  const Tab* first = find(tab_ids.front());
  if (first == nullptr || first->incognito) return std::nullopt;
  const std::string profile = first->profile;

  // An id given twice counts once: gathering the members behind the first one must see
  // each tab a single time.
  std::vector<std::uint64_t> members;
  for (std::uint64_t id : tab_ids) {
    if (std::ranges::find(members, id) != members.end()) continue;
    const Tab* t = find(id);
    if (t != nullptr && !t->incognito && t->profile == profile) members.push_back(id);
  }

  const std::uint64_t gid = next_group_id_ == 0 ? 1 : next_group_id_;
  next_group_id_ = gid + 1;
  // A colour outside the palette is replaced, not refused. The default goes round by group id:
  // with eight colours, group 9 gets entry 1.
  std::string chosen = color && is_palette_color(*color) ? std::string(*color)
                                                          : std::string(spaces::kPalette[gid % spaces::kPalette.size()]);
  groups_.push_back(TabGroup{gid, profile, clean_group_name(name), std::move(chosen), false});

  for (std::uint64_t id : members) {
    Tab* t = find_tab(id);
    t->pinned = false;
    t->group = gid;
    changes_.tab(id);
  }
  // Each member is inserted directly behind the first, so going backwards keeps the given order:
  // for 7, 3, 9 first 9 and then 3 is put behind 7, giving 7, 3, 9.
  for (std::size_t k = members.size(); k-- > 1;) {
    Tab moved;
    take_out(members[k], moved);
    const std::size_t at = *index_of(members.front()) + 1;
    tabs_.insert(tabs_.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
  }
  normalize();
  return gid;
}

bool TabList::update_group(std::uint64_t id, std::optional<std::string_view> name,
                           std::optional<std::string_view> color, std::optional<bool> collapsed) {
  auto it = std::ranges::find(groups_, id, &TabGroup::id);
  if (it == groups_.end()) return false;
  if (name) it->name = clean_group_name(*name);
  // An unknown colour is ignored and the call still returns true; false means only that the group
  // does not exist.
  if (color && is_palette_color(*color)) it->color = std::string(*color);
  if (collapsed) it->collapsed = *collapsed;
  return true;
}

bool TabList::set_tab_group(std::uint64_t id, std::optional<std::uint64_t> group) {
  const Tab* tab = find(id);
  if (tab == nullptr) return false;
  // Leaving a group is open to private tabs too. The tab goes to the end of its key's run; a
  // pinned one stays pinned, and normalize() returns it to the pinned tabs as the last of them.
  if (!group) {
    Tab moved;
    const std::size_t was_at = take_out(id, moved);
    moved.group.reset();
    changes_.tab(id);
    // The only tab of its key goes back where it stood: its section keeps its place.
    const std::size_t at = after_last_of_key(tabs_, moved.profile_key(), was_at);
    tabs_.insert(tabs_.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
    normalize();
    return true;
  }
  auto g = std::ranges::find(groups_, *group, &TabGroup::id);
  if (g == groups_.end() || tab->incognito || tab->profile != g->profile) return false;
  Tab moved;
  // The tab is out of the list before the group's last member is sought, so a tab that is already
  // in the group moves to its end.
  const std::size_t was_at = take_out(id, moved);
  moved.pinned = false;
  moved.group = group;
  changes_.tab(id);
  // A group without other tabs leaves the tab where it stood.
  auto last = last_index_where(tabs_, [&](const Tab& t) { return t.group == group; });
  insert_tab_at(last ? *last + 1 : was_at, std::move(moved));
  normalize();
  return true;
}

void TabList::ungroup(std::uint64_t group) {
  for (Tab& tab : tabs_) {
    if (tab.group != group) continue;
    tab.group.reset();
    changes_.tab(tab.id);
  }
  // No tab names the group any more, so this also removes its record.
  normalize();
}

void TabList::toggle_profile_collapsed(std::string_view profile_key) {
  auto it = std::ranges::find(collapsed_profiles_, profile_key);
  if (it != collapsed_profiles_.end())
    collapsed_profiles_.erase(it);
  else
    collapsed_profiles_.emplace_back(profile_key);
}

bool TabList::set_space(std::uint64_t id, std::uint32_t space) {
  Tab* tab = find_tab(id);
  if (tab == nullptr || tab->incognito || tab->space == space) return false;
  tab->space = space;
  // The tab leaves its group and its split pair along with the old space; a group left without
  // tabs goes in normalize().
  tab->group.reset();
  changes_.tab(id);
  if (split_ && (split_->a == id || split_->b == id)) split_.reset();
  normalize();
  return true;
}

bool TabList::clear_space(std::uint64_t id) {
  Tab* tab = find_tab(id);
  if (tab == nullptr || tab->space == 0) return false;
  tab->space = 0;
  changes_.tab(id);
  normalize();
  return true;
}

bool TabList::split_with(std::uint64_t a, std::uint64_t b) {
  if (a == b) return false;
  const Tab* left = find(a);
  const Tab* right = find(b);
  if (left == nullptr || right == nullptr || !Tab::same_profile_key(*left, *right)) return false;
  // A new pair takes over the ratio of the one it replaces.
  const double ratio = split_ ? split_->ratio : 0.5;
  // move_tab gives the moved tab the other's pin, so a pinned and an unpinned tab are paired where
  // they stand. Otherwise a ends up directly left of b: b, x, a becomes a, b, x. The moved tab
  // also takes the other's group, and left and right are stale afterwards.
  if (left->pinned == right->pinned) {
    if (*index_of(b) > *index_of(a))
      move_tab(b, a, true);
    else
      move_tab(a, b, false);
  }
  split_ = SplitPair{a, b, ratio};
  return true;
}

// Neither normalizes nor logs; the caller does both.
void TabList::insert_tab_at(std::size_t index, Tab tab) {
  index = std::min(index, tabs_.size());
  tabs_.insert(tabs_.begin() + static_cast<std::ptrdiff_t>(index), std::move(tab));
}

std::vector<std::uint64_t> group_members(const TabList& list, std::uint64_t group) {
  std::vector<std::uint64_t> ids;
  for (const Tab& tab : list.tabs())
    if (tab.group == group) ids.push_back(tab.id);
  return ids;
}

}  // namespace talvo_browser::core::tabs
