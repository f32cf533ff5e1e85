/*
 * Opens tabs by readable names, renders the whole strip as one line of text and reports broken
 * rules as text, so that a test compares short strings. Harness owns a manual clock and the list
 * built on it. The names live in the tab titles, so a test that changes a title also changes what
 * id finds. The result of keys_of is taken before an operation and handed to violations after it,
 * since key order can be judged only against the earlier state.
 */
#pragma once
// Drives a TabList by tab names and checks its invariants after every step. Shared by the
// tab model's test programs.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/tabs/tabs.h"
#include "tab_list_access.h"

namespace talvo_browser::core::tabs::testing {

// Everything the operations promise, whatever they did. Empty when all hold.
inline std::string violations(const TabList& list, const std::vector<std::string>& keys_before = {}) {
  std::string out;
  auto fail = [&](const std::string& what) { out += what + "; "; };

  std::vector<std::string> keys;
  for (const Tab& t : list.tabs()) {
    const std::string key(t.profile_key());
    if (keys.empty() || keys.back() != key) {
      // With the keys default, work, default the third tab finds its key already listed and fails;
      // a tab with the same key as its neighbour does not get here.
      if (std::ranges::find(keys, key) != keys.end()) fail("key " + key + " not contiguous");
      keys.push_back(key);
    }
  }
  // Keys that existed before keep their relative order; new keys come after them.
  std::vector<std::string> old_kept;
  for (const std::string& k : keys_before)
    if (std::ranges::find(keys, k) != keys.end()) old_kept.push_back(k);
  // The kept keys must open the present list: from A B C to A C D passes, as A C comes first,
  // while D A C fails.
  if (!std::equal(old_kept.begin(), old_kept.end(), keys.begin(), keys.begin() + std::min(old_kept.size(), keys.size())))
    fail("key order changed");

  std::set<std::uint64_t> ids;
  for (std::size_t i = 0; i < list.tabs().size(); ++i) {
    const Tab& t = list.tabs()[i];
    // 0 is not a valid id, and insert reports false when the id was already there.
    if (t.id == 0 || !ids.insert(t.id).second) fail("bad or repeated id " + std::to_string(t.id));
    if (t.incognito && (t.pinned || t.group || t.space != 0)) fail("private tab pinned, grouped or spaced");
    if (i > 0 && Tab::same_profile_key(list.tabs()[i - 1], t) && t.pinned && !list.tabs()[i - 1].pinned)
      fail("pinned tab after unpinned one");
    if (t.group) {
      auto g = std::ranges::find(list.groups(), *t.group, &TabGroup::id);
      if (g == list.groups().end()) fail("tab names missing group " + std::to_string(*t.group));
      else if (g->profile != t.profile) fail("group of another profile");
    }
  }
  // Within a key's unpinned tabs each group is one run.
  std::set<std::uint64_t> closed;
  // For groups 1 1 2 1 the third tab closes group 1, so the fourth fails. The set is emptied at
  // each new key. Pinned tabs are passed over, both as members of a run and as the tab before one.
  for (std::size_t i = 0; i < list.tabs().size(); ++i) {
    const Tab& t = list.tabs()[i];
    const bool new_key = i == 0 || !Tab::same_profile_key(list.tabs()[i - 1], t);
    if (new_key) closed.clear();
    if (t.pinned) continue;
    const Tab* prev = (new_key || list.tabs()[i - 1].pinned) ? nullptr : &list.tabs()[i - 1];
    if (prev != nullptr && prev->group && prev->group != t.group) closed.insert(*prev->group);
    if (t.group && closed.contains(*t.group)) fail("group " + std::to_string(*t.group) + " split in two runs");
  }
  std::set<std::uint64_t> group_ids;
  for (const TabGroup& g : list.groups()) {
    if (g.id == 0 || !group_ids.insert(g.id).second) fail("bad or repeated group id");
    if (group_members(list, g.id).empty()) fail("empty group " + std::to_string(g.id));
  }
  std::set<std::uint64_t> seen;
  for (std::uint64_t h : list.history()) {
    if (!seen.insert(h).second) fail("history repeats " + std::to_string(h));
    if (!ids.contains(h)) fail("history names missing tab " + std::to_string(h));
  }
  if (list.active() && !ids.contains(*list.active())) fail("active tab missing");
  if (list.split() && (!ids.contains(list.split()->a) || !ids.contains(list.split()->b) || list.split()->a == list.split()->b))
    fail("split names missing tabs");
  return out;
}

// Keys stand in order of first appearance, without repeats even when a key is broken up.
inline std::vector<std::string> keys_of(const TabList& list) {
  std::vector<std::string> keys;
  for (const Tab& t : list.tabs())
    if (std::ranges::find(keys, t.profile_key()) == keys.end()) keys.emplace_back(t.profile_key());
  return keys;
}

// Tabs are named by their title; the strip renders as "name[^][:g][@space][*]" per tab, with
// ^ pinned, :g the group id, @s a non-default space and * the active tab.
class Harness {
 public:
  // Declared before list, which takes it in its constructor; members are built in this order.
  ManualClock clock{1'000};
  TabList list{clock};

  // The clock moves first, so tabs opened one after another get different times. The title is set
  // only after opening, so until then id cannot find the tab by its name.
  std::uint64_t open(const std::string& name, const std::string& profile, bool incognito = false,
                     const std::string& opener = "", bool activate = true) {
    clock.advance(1);
    std::optional<std::uint64_t> from;
    if (!opener.empty()) from = id(opener);
    const std::uint64_t tab = list.open(profile, incognito, "https://" + name + ".test/", from, activate);
    list.update_tab(tab, [&](Tab& t) { t.title = name; });
    return tab;
  }
  std::uint64_t id(const std::string& name) const {
    for (const Tab& t : list.tabs())
      if (t.title == name) return t.id;
    return 999'999;  // names no tab
  }
  // Keeps order and repeats, which the create_group tests depend on.
  std::vector<std::uint64_t> ids(std::initializer_list<const char*> names) const {
    std::vector<std::uint64_t> out;
    for (const char* n : names) out.push_back(id(n));
    return out;
  }
  std::string name_of(std::optional<std::uint64_t> tab) const {
    if (!tab) return "none";
    const Tab* t = list.find(*tab);
    return t == nullptr ? "missing" : t->title;
  }
  std::string strip() const {
    std::string out;
    for (const Tab& t : list.tabs()) {
      if (!out.empty()) out += ' ';
      out += t.title;
      if (t.pinned) out += '^';
      if (t.group) out += ":" + std::to_string(*t.group);
      if (t.space != 0) out += "@" + std::to_string(t.space);
      // With no active tab the comparison is false for every id, so no star is drawn.
      if (list.active() == t.id) out += '*';
    }
    return out;
  }
};

}  // namespace talvo_browser::core::tabs::testing
