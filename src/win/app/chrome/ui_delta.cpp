#include "win/app/chrome/ui_delta.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace talvo_browser::win::app {
namespace {

using core::json::Value;
using core::tabs::Tab;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Fields the shell never sees (the last activation, the opener) change a record without
// changing its entry.
bool shown_differently(const Tab& a, const Tab& b) { return !(a == b) && ui_tab_json(a) != ui_tab_json(b); }

// The media object carries the clock of its build ("now") beside the sources it dates; a
// clock that moved on with nothing else is no change, or every push would carry it and no
// push could be found empty.
bool same_for_shell(const std::string& key, const Value& was, const Value& now) {
  if (key != "media" || !was.is_object() || !now.is_object()) return was == now;
  Value a = was;
  Value b = now;
  a.erase("now");
  b.erase("now");
  return a == b;
}

// Which positions of `values` (distinct numbers) form a longest increasing run.
std::vector<bool> longest_increasing(const std::vector<std::size_t>& values) {
  std::vector<std::size_t> tails;  // position of the smallest last value of a run of each length
  std::vector<std::size_t> before(values.size(), kNone);
  for (std::size_t k = 0; k < values.size(); ++k) {
    auto at = std::lower_bound(tails.begin(), tails.end(), values[k],
                               [&](std::size_t pos, std::size_t v) { return values[pos] < v; });
    if (at != tails.begin()) before[k] = *(at - 1);
    if (at == tails.end()) tails.push_back(k);
    else *at = k;
  }
  std::vector<bool> in(values.size(), false);
  for (std::size_t k = tails.empty() ? kNone : tails.back(); k != kNone; k = before[k]) in[k] = true;
  return in;
}

using IdIndex = std::unordered_map<std::uint64_t, std::size_t>;

IdIndex index_of_ids(std::span<const Tab> tabs) {
  IdIndex at;
  at.reserve(tabs.size());
  for (std::size_t i = 0; i < tabs.size(); ++i) at.emplace(tabs[i].id, i);
  return at;
}

// The change from `before` (whose ids `old_at` indexes) to `after`, where only the tabs in
// `touched` can differ in their fields (every tab when it is none), and `old_index` gets, for
// each tab of `after`, where it stood in `before` (kNone for a tab added).
TabListChange list_change(std::span<const Tab> before, const IdIndex& old_at, std::span<const Tab> after,
                          const std::unordered_set<std::uint64_t>* touched, std::vector<std::size_t>& old_index) {
  TabListChange c;
  auto may_differ = [&](std::uint64_t id) { return touched == nullptr || touched->contains(id); };
  std::vector<bool> kept(before.size(), false);
  old_index.assign(after.size(), kNone);
  std::vector<std::size_t> kept_order;  // old indexes of the kept tabs, in the new order
  std::vector<std::size_t> kept_at;     // and where they stand in the new list
  bool same_order = before.size() == after.size();
  for (std::size_t j = 0; j < after.size(); ++j) {
    auto it = old_at.find(after[j].id);
    if (it == old_at.end()) {
      c.changed.push_back(j);
      same_order = false;
      continue;
    }
    kept[it->second] = true;
    old_index[j] = it->second;
    same_order = same_order && it->second == j;
    kept_order.push_back(it->second);
    kept_at.push_back(j);
    if (may_differ(after[j].id) && shown_differently(before[it->second], after[j])) c.changed.push_back(j);
  }
  if (same_order) return c;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (!kept[i]) c.gone.push_back(before[i].id);
  }
  std::vector<bool> stays(after.size(), false);
  const std::vector<bool> run = longest_increasing(kept_order);
  for (std::size_t k = 0; k < run.size(); ++k) stays[kept_at[k]] = run[k];
  for (std::size_t j = 0; j < after.size(); ++j) {
    if (stays[j]) continue;
    c.placed.emplace_back(after[j].id, j == 0 ? std::nullopt : std::optional(after[j - 1].id));
  }
  return c;
}

// The list as the shell is to hold it when too many tabs came at once: the tabs it holds, the
// first kTabsAddedPerMessage of the new ones in list order, and the active tab and the split
// pair whatever their place, since the rest of the state names them.
std::vector<Tab> first_added(const UiInputs& in, std::span<const Tab> tabs, const std::vector<std::size_t>& old_index) {
  std::array<std::uint64_t, 3> named = {0, 0, 0};  // the active tab and the pair; 0 names no tab
  if (in.tabs && in.tabs->active()) named[0] = *in.tabs->active();
  if (in.tabs && in.tabs->split()) {
    named[1] = in.tabs->split()->a;
    named[2] = in.tabs->split()->b;
  }
  auto named_elsewhere = [&](std::uint64_t id) { return std::ranges::find(named, id) != named.end(); };
  std::vector<Tab> out;
  std::size_t added = 0;
  for (std::size_t j = 0; j < tabs.size(); ++j) {
    if (old_index[j] == kNone && !named_elsewhere(tabs[j].id) && added++ >= kTabsAddedPerMessage) continue;
    out.push_back(tabs[j]);
  }
  return out;
}

// The ids the log names, once each, without the marks of order.
std::unordered_set<std::uint64_t> named_tabs(const core::tabs::ChangesSince& since) {
  std::unordered_set<std::uint64_t> ids(since.tabs.begin(), since.tabs.end());
  ids.erase(0);
  return ids;
}

// The change and the new copy of what was sent, from the tab list's log when it can tell
// (a change to one tab then costs that tab, not the list), else by comparing every tab.
TabListChange take_change(const UiInputs& in, std::span<const Tab> tabs, ShellSent& sent) {
  const std::optional<core::tabs::ChangesSince> since =
      in.tabs ? in.tabs->changes_since(sent.mark) : std::optional<core::tabs::ChangesSince>();
  if (in.tabs) sent.mark = in.tabs->change_mark();
  const std::unordered_set<std::uint64_t> touched = since ? named_tabs(*since) : std::unordered_set<std::uint64_t>();

  bool trusted = since.has_value();
  if (since && !since->order && sent.tabs.size() == tabs.size()) {
    TabListChange c;
    for (std::uint64_t id : touched) {
      auto it = sent.at.find(id);
      if (it == sent.at.end()) continue;
      const std::size_t j = it->second;
      // A log that missed a move would show here; every tab is compared then.
      trusted = tabs[j].id == id;
      if (!trusted) break;
      if (shown_differently(sent.tabs[j], tabs[j])) c.changed.push_back(j);
      // Every record that differs is copied, shown or not, so the next push compares equal ones.
      if (!(sent.tabs[j] == tabs[j])) sent.tabs[j] = tabs[j];
    }
    if (trusted) {
      std::ranges::sort(c.changed);
      return c;
    }
  }

  std::vector<std::size_t> old_index;
  TabListChange c = list_change(sent.tabs, sent.at, tabs, trusted ? &touched : nullptr, old_index);
  std::span<const Tab> held = tabs;  // what the shell holds once it applies this message
  std::vector<Tab> part;
  if (static_cast<std::size_t>(std::ranges::count(old_index, kNone)) > kTabsAddedPerMessage) {
    part = first_added(in, tabs, old_index);
    held = part;
    c = list_change(sent.tabs, sent.at, held, trusted ? &touched : nullptr, old_index);
  }
  sent.behind = held.size() != tabs.size();
  std::vector<Tab> next;
  next.reserve(held.size());
  for (std::size_t j = 0; j < held.size(); ++j) {
    const std::size_t old = old_index[j];
    if (old != kNone && trusted && !touched.contains(held[j].id)) next.push_back(std::move(sent.tabs[old]));
    else next.push_back(held[j]);
  }
  sent.tabs = std::move(next);
  sent.at = index_of_ids(sent.tabs);
  return c;
}

}  // namespace

TabListChange tab_list_change(std::span<const Tab> before, std::span<const Tab> after) {
  std::vector<std::size_t> old_index;
  return list_change(before, index_of_ids(before), after, nullptr, old_index);
}

Value next_ui_message(const UiInputs& in, ShellSent& sent) {
  static const std::vector<Tab> kNoTabs;
  const std::vector<Tab>& tabs = in.tabs ? in.tabs->tabs() : kNoTabs;
  Value rest = build_ui_state_rest(in);
  const std::uint64_t base = sent.seq;
  const std::uint64_t seq = ++sent.seq;

  if (!sent.known) {
    Value state = rest;
    Value list = Value::array();
    for (const auto& t : tabs) list.push_back(ui_tab_json(t));
    state["tabs"] = std::move(list);
    state["seq"] = seq;
    sent.known = true;
    sent.tabs = tabs;
    sent.at = index_of_ids(tabs);
    if (in.tabs) sent.mark = in.tabs->change_mark();
    sent.rest = std::move(rest);
    return state;
  }

  Value delta = Value{{"type", "stateDelta"}, {"seq", seq}, {"base", base}};
  const TabListChange c = take_change(in, tabs, sent);
  if (!c.changed.empty()) {
    Value list = Value::array();
    for (std::size_t j : c.changed) list.push_back(ui_tab_json(sent.tabs[j]));
    delta["tabs"] = std::move(list);
  }
  if (!c.gone.empty()) delta["gone"] = c.gone;
  if (!c.placed.empty()) {
    Value list = Value::array();
    for (const auto& [id, after] : c.placed) list.push_back(Value::array({Value(id), after ? Value(*after) : Value(nullptr)}));
    delta["place"] = std::move(list);
  }
  Value set = Value::object();
  for (auto& [key, value] : rest.items()) {
    auto was = sent.rest.find(key);
    if (was == sent.rest.end() || !same_for_shell(key, *was, value)) set[key] = value;
  }
  if (c.changed.empty() && c.gone.empty() && c.placed.empty() && set.empty()) {
    // Nothing to tell: no message, and the next one applies to the last sent. What the shell
    // holds is unchanged, so the values compared last stay the ones to compare with.
    sent.seq = base;
    return nullptr;
  }
  if (!set.empty()) delta["set"] = std::move(set);

  sent.rest = std::move(rest);
  return delta;
}

}  // namespace talvo_browser::win::app
