#include "win/app/chrome/ui_delta.h"

#include <algorithm>
#include <unordered_map>

namespace talvo_browser::win::app {
namespace {

using core::json::Value;
using core::tabs::Tab;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Fields the shell never sees (the last activation, the opener) change a record without
// changing its entry.
bool shown_differently(const Tab& a, const Tab& b) { return !(a == b) && ui_tab_json(a) != ui_tab_json(b); }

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

}  // namespace

TabListChange tab_list_change(std::span<const Tab> before, std::span<const Tab> after) {
  TabListChange c;
  if (std::ranges::equal(before, after, {}, &Tab::id, &Tab::id)) {
    for (std::size_t j = 0; j < after.size(); ++j) {
      if (shown_differently(before[j], after[j])) c.changed.push_back(j);
    }
    return c;
  }
  std::unordered_map<std::uint64_t, std::size_t> old_at;
  old_at.reserve(before.size());
  for (std::size_t i = 0; i < before.size(); ++i) old_at.emplace(before[i].id, i);
  std::vector<bool> kept(before.size(), false);
  std::vector<std::size_t> old_index(after.size(), kNone);
  std::vector<std::size_t> kept_order;  // old indexes of the kept tabs, in the new order
  std::vector<std::size_t> kept_at;     // and where they stand in the new list
  for (std::size_t j = 0; j < after.size(); ++j) {
    auto it = old_at.find(after[j].id);
    if (it == old_at.end()) {
      c.changed.push_back(j);
      continue;
    }
    kept[it->second] = true;
    old_index[j] = it->second;
    kept_order.push_back(it->second);
    kept_at.push_back(j);
    if (shown_differently(before[it->second], after[j])) c.changed.push_back(j);
  }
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
    sent.rest = std::move(rest);
    return state;
  }

  Value delta = Value{{"type", "stateDelta"}, {"seq", seq}, {"base", base}};
  const TabListChange c = tab_list_change(sent.tabs, tabs);
  if (!c.changed.empty()) {
    Value list = Value::array();
    for (std::size_t j : c.changed) list.push_back(ui_tab_json(tabs[j]));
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
    if (was == sent.rest.end() || *was != value) set[key] = value;
  }
  if (!set.empty()) delta["set"] = std::move(set);

  if (c.gone.empty() && c.placed.empty() && sent.tabs.size() == tabs.size()) {
    // Every record that differs is copied, shown or not, so the next push compares equal ones.
    for (std::size_t j = 0; j < tabs.size(); ++j) {
      if (!(sent.tabs[j] == tabs[j])) sent.tabs[j] = tabs[j];
    }
  } else {
    sent.tabs = tabs;
  }
  sent.rest = std::move(rest);
  return delta;
}

}  // namespace talvo_browser::win::app
