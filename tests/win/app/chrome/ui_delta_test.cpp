// What a push sends the shell: the whole state first and after `ready`, then only what changed,
// and tab list changes that, applied by the documented rules, give the new list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "core/clock.h"
#include "win/app/chrome/ui_delta.h"

namespace talvo_browser::win::app {
namespace {

using core::json::Value;
using core::tabs::Tab;

std::vector<Tab> tabs_of(std::initializer_list<std::uint64_t> ids) {
  std::vector<Tab> out;
  for (std::uint64_t id : ids) out.push_back(Tab{.id = id, .profile = "default", .url = "https://a.example/" + std::to_string(id)});
  return out;
}

// The order the shell ends with: "gone" taken out, then each place applied in turn.
std::vector<std::uint64_t> applied(const std::vector<Tab>& before, const TabListChange& c,
                                   const std::vector<Tab>& after) {
  std::vector<std::uint64_t> ids;
  for (const Tab& t : before) {
    if (std::ranges::find(c.gone, t.id) == c.gone.end()) ids.push_back(t.id);
  }
  for (const auto& [id, prev] : c.placed) {
    std::erase(ids, id);
    auto at = prev ? std::ranges::find(ids, *prev) + 1 : ids.begin();
    EXPECT_TRUE(!prev || at != ids.begin()) << "placed after a tab the shell does not hold";
    ids.insert(at, id);
  }
  for (std::size_t j : c.changed) EXPECT_LT(j, after.size());
  return ids;
}

std::vector<std::uint64_t> ids_of(const std::vector<Tab>& tabs) {
  std::vector<std::uint64_t> out;
  for (const Tab& t : tabs) out.push_back(t.id);
  return out;
}

TEST(UiDelta, TabListChanges) {
  struct Case {
    const char* what;
    std::vector<Tab> before, after;
    std::vector<std::size_t> changed;
    std::vector<std::uint64_t> gone;
    std::size_t placed;
  };
  auto retitled = tabs_of({1, 2, 3});
  retitled[1].title = "Mới";
  auto activated = tabs_of({1, 2, 3});
  activated[2].last_active = 99;  // not shown: no change
  std::vector<Case> cases = {
      {"nothing", tabs_of({1, 2, 3}), tabs_of({1, 2, 3}), {}, {}, 0},
      {"a title", tabs_of({1, 2, 3}), retitled, {1}, {}, 0},
      {"a field the shell never sees", tabs_of({1, 2, 3}), activated, {}, {}, 0},
      {"one opened in the middle", tabs_of({1, 2, 3}), tabs_of({1, 4, 2, 3}), {1}, {}, 1},
      {"one opened first", tabs_of({1, 2}), tabs_of({4, 1, 2}), {0}, {}, 1},
      {"one closed", tabs_of({1, 2, 3}), tabs_of({1, 3}), {}, {2}, 0},
      {"the last one closed", tabs_of({1}), tabs_of({}), {}, {1}, 0},
      {"one moved to the end", tabs_of({1, 2, 3, 4, 5}), tabs_of({2, 3, 4, 5, 1}), {}, {}, 1},
      {"one moved to the front", tabs_of({1, 2, 3, 4, 5}), tabs_of({5, 1, 2, 3, 4}), {}, {}, 1},
      {"two swapped", tabs_of({1, 2, 3, 4}), tabs_of({1, 3, 2, 4}), {}, {}, 1},
      {"all reversed", tabs_of({1, 2, 3, 4}), tabs_of({4, 3, 2, 1}), {}, {}, 3},
      {"closed, opened and moved at once", tabs_of({1, 2, 3, 4}), tabs_of({4, 5, 1, 3}), {1}, {2}, 2},
      {"a whole new list", tabs_of({1, 2}), tabs_of({3, 4}), {0, 1}, {1, 2}, 2},
  };
  for (const Case& c : cases) {
    const TabListChange got = tab_list_change(c.before, c.after);
    EXPECT_EQ(got.changed, c.changed) << c.what;
    EXPECT_EQ(got.gone, c.gone) << c.what;
    EXPECT_EQ(got.placed.size(), c.placed) << c.what;
    EXPECT_EQ(applied(c.before, got, c.after), ids_of(c.after)) << c.what;
  }
}

TEST(UiDelta, ShuffledListsComeOutRightWithFewMoves) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<Tab> before;
    const int n = 1 + round % 40;
    for (int i = 1; i <= n; ++i) before.push_back(Tab{.id = static_cast<std::uint64_t>(i)});
    std::vector<Tab> after = before;
    // A few moves, a close and an open, as a user makes them between two pushes.
    for (int m = 0; m < 1 + round % 3; ++m) {
      std::rotate(after.begin() + static_cast<long>(random() % after.size()), after.end() - 1, after.end());
    }
    if (after.size() > 1 && round % 2) after.erase(after.begin() + static_cast<long>(random() % after.size()));
    if (round % 5 == 0) after.insert(after.begin() + static_cast<long>(random() % (after.size() + 1)), Tab{.id = 1000});
    const TabListChange c = tab_list_change(before, after);
    ASSERT_EQ(applied(before, c, after), ids_of(after)) << "round " << round;
    EXPECT_LE(c.placed.size(), 4u) << "round " << round;
  }
}

struct Window {
  core::ManualClock clock{1767603600000};
  core::tabs::TabList tabs{clock, 1, 1};
  core::profiles::ProfileStore profiles = core::profiles::ProfileStore::make_default();
  core::settings::Settings settings;
  UiInputs in;
  ShellSent sent;

  Window() {
    in.tabs = &tabs;
    in.profiles = &profiles;
    in.settings = &settings;
  }
  Value push() { return next_ui_message(in, sent); }
};

TEST(UiDelta, WholeStateFirstThenOnlyWhatChangedThenWholeAgainAfterReady) {
  Window w;
  const std::uint64_t a = w.tabs.open("default", false, "https://a.example/", std::nullopt, true);
  const std::uint64_t b = w.tabs.open("default", false, "https://b.example/", std::nullopt, false);

  Value first = w.push();
  Value whole = build_ui_state(w.in);
  whole["seq"] = 1;
  EXPECT_EQ(first, whole) << "the builder's message and its number";

  // Nothing changed, or nothing but the clock the media object is dated with, or a field
  // the shell never sees: no message, and the next is numbered on from the last sent.
  EXPECT_TRUE(w.push().is_null());
  w.in.media = Value{{"sources", Value::array()}, {"current", nullptr}, {"mini", false}, {"now", 5}};
  EXPECT_FALSE(w.push().is_null()) << "the media object itself is new";
  w.in.media["now"] = 6;
  w.tabs.update_tab(a, [](Tab& t) { t.last_active = 99; });
  EXPECT_TRUE(w.push().is_null());

  // A title: that tab alone.
  w.tabs.update_tab(b, [](Tab& t) { t.title = "B"; });
  Value d = w.push();
  EXPECT_EQ(d, (Value{{"type", "stateDelta"}, {"seq", 3}, {"base", 2}, {"tabs", Value::array({ui_tab_json(*w.tabs.find(b))})}}));
  // The media with news goes whole, its clock with it.
  w.in.media["mini"] = true;
  w.in.media["now"] = 7;
  d = w.push();
  EXPECT_EQ(d["set"]["media"], w.in.media);
  EXPECT_EQ(d["seq"], Value(4));

  // The active tab: its id, its page and the keys that follow it; both records' activation
  // times are not shown.
  w.tabs.activate(b);
  d = w.push();
  ASSERT_TRUE(d.contains("set"));
  EXPECT_EQ(d["set"]["active"], Value(b));
  EXPECT_EQ(d["set"]["page"]["raw"], Value("https://b.example/"));
  EXPECT_FALSE(d.contains("tabs"));
  EXPECT_FALSE(d["set"].contains("tabs"));
  EXPECT_FALSE(d["set"].contains("settings"));

  // A setting: the whole settings object.
  w.settings.compact = true;
  d = w.push();
  EXPECT_EQ(d["set"].size(), 1u);
  EXPECT_TRUE(d["set"].contains("settings"));

  // Closing and opening.
  w.tabs.close(a);
  const std::uint64_t c = w.tabs.open("default", false, "https://c.example/", std::nullopt, false);
  d = w.push();
  EXPECT_EQ(d["gone"], Value::array({a}));
  EXPECT_EQ(d["tabs"].size(), 1u);
  EXPECT_EQ(d["tabs"][0]["id"], Value(c));
  EXPECT_EQ(d["place"], Value::array({Value::array({c, b})}));

  // A shell that says ready again gets the whole state, numbered on.
  w.sent.forget();
  Value again = w.push();
  EXPECT_EQ(again["type"], Value("state"));
  EXPECT_EQ(again["seq"], Value(d["seq"].get<std::uint64_t>() + 1));
  EXPECT_EQ(again["tabs"].size(), 2u);
}

// The shell's side of the documented rules: the state it holds after each message.
struct ShellModel {
  Value rest;
  std::vector<std::uint64_t> order;
  std::map<std::uint64_t, Value> tabs;

  void take(const Value& m) {
    if (m.at("type") == Value("state")) {
      rest = m;
      order.clear();
      tabs.clear();
      for (const Value& t : m.at("tabs")) {
        order.push_back(t.at("id").get<std::uint64_t>());
        tabs[order.back()] = t;
      }
      rest.erase("tabs");
      return;
    }
    ASSERT_EQ(m.at("base"), rest["seq"]) << "a delta for another message";
    rest["seq"] = m.at("seq");
    if (m.contains("gone")) {
      for (const Value& id : m.at("gone")) {
        std::erase(order, id.get<std::uint64_t>());
        tabs.erase(id.get<std::uint64_t>());
      }
    }
    if (m.contains("tabs")) {
      for (const Value& t : m.at("tabs")) tabs[t.at("id").get<std::uint64_t>()] = t;
    }
    if (m.contains("place")) {
      for (const Value& p : m.at("place")) {
        const std::uint64_t id = p[0].get<std::uint64_t>();
        std::erase(order, id);
        auto at = order.begin();
        if (!p[1].is_null()) {
          at = std::ranges::find(order, p[1].get<std::uint64_t>());
          ASSERT_NE(at, order.end()) << "placed after a tab the shell does not hold";
          ++at;
        }
        order.insert(at, id);
      }
    }
    if (m.contains("set")) {
      for (const auto& [key, value] : m.at("set").items()) rest[key] = value;
    }
  }
  Value whole() const {
    Value state = rest;
    Value list = Value::array();
    for (std::uint64_t id : order) list.push_back(tabs.at(id));
    state["tabs"] = std::move(list);
    return state;
  }
};

// A chain of operations, with a push after every `every` of them: the shell that applies the
// deltas holds what a whole rebuild gives, whether the push went by the tab list's log of
// changes or compared every tab (a list replaced, copied, or a log that nobody read for long).
TEST(UiDelta, PushesAfterAChainOfOperationsGiveTheWholeState) {
  using Op = std::function<void(Window&)>;
  auto nth = [](Window& w, std::size_t k) { return w.tabs.tabs()[k % w.tabs.tabs().size()].id; };
  auto group_of = [](Window& w) -> std::optional<std::uint64_t> {
    if (w.tabs.groups().empty()) return std::nullopt;
    return w.tabs.groups().front().id;
  };
  const std::vector<std::pair<const char*, Op>> ops = {
      {"open", [](Window& w) { w.tabs.open("default", false, "https://n.example/", std::nullopt, false); }},
      {"open from a tab", [&](Window& w) { w.tabs.open("default", false, "https://c.example/", nth(w, 1), false); }},
      {"open private", [](Window& w) { w.tabs.open("default", true, "https://p.example/", std::nullopt, false); }},
      {"title", [&](Window& w) { w.tabs.update_tab(nth(w, 2), [](Tab& t) { t.title += "+"; }); }},
      {"the same tab again", [&](Window& w) { w.tabs.update_tab(nth(w, 2), [](Tab& t) { t.audible = !t.audible; }); }},
      {"loading", [&](Window& w) { w.tabs.update_tab(nth(w, 0), [](Tab& t) { t.loading = !t.loading; }); }},
      {"pin", [&](Window& w) { w.tabs.set_pinned(nth(w, 3), true); }},
      {"move", [&](Window& w) { w.tabs.move_tab(nth(w, 0), nth(w, w.tabs.tabs().size() - 1), true); }},
      {"group", [&](Window& w) { w.tabs.create_group(std::vector{nth(w, 1), nth(w, 4)}, "Nhóm", std::nullopt); }},
      {"into the group", [&](Window& w) { if (auto g = group_of(w)) w.tabs.set_tab_group(nth(w, 5), g); }},
      {"rename the group", [&](Window& w) { if (auto g = group_of(w)) w.tabs.update_group(*g, "Khác", "red", true); }},
      {"move the group", [&](Window& w) { if (auto g = group_of(w)) w.tabs.move_group(*g, nth(w, 0), false); }},
      {"out of the group", [&](Window& w) { w.tabs.set_tab_group(nth(w, 4), std::nullopt); }},
      {"unpin", [&](Window& w) { w.tabs.set_pinned(nth(w, 0), false); }},
      {"space", [&](Window& w) { w.tabs.set_space(nth(w, 2), 3); }},
      {"ungroup", [&](Window& w) { if (auto g = group_of(w)) w.tabs.ungroup(*g); }},
      {"split", [&](Window& w) { w.tabs.split_with(nth(w, 1), nth(w, 6)); }},
      {"activate", [&](Window& w) { w.tabs.activate(nth(w, 5)); }},
      {"collapse a profile", [](Window& w) { w.tabs.toggle_profile_collapsed("default"); }},
      {"default space", [&](Window& w) { w.tabs.clear_space(nth(w, 2)); }},
      {"close the active", [](Window& w) { w.tabs.close(*w.tabs.active()); }},
      {"close another", [&](Window& w) { w.tabs.close(nth(w, 3)); }},
      {"adopt", [](Window& w) {
         w.tabs.adopt(Tab::create(500 + w.tabs.next_tab_id(), "default", false, "https://m.example/", w.clock), false);
       }},
      {"restore", [](Window& w) {
         w.tabs = core::tabs::TabList::restore(w.tabs.capture(), std::vector<std::string>{"default"}, false, 0, w.clock);
       }},
      {"copy", [](Window& w) {
         const core::tabs::TabList copy = w.tabs;
         w.tabs = copy;
         w.tabs.update_tab(w.tabs.tabs().front().id, [](Tab& t) { t.title = "Sao"; });
       }},
      {"long unread", [&](Window& w) {
         for (int i = 0; i < 10000; ++i) w.tabs.update_tab(nth(w, static_cast<std::size_t>(i)), [&](Tab& t) { t.memory_mb = static_cast<std::uint32_t>(i); });
       }},
  };
  for (std::size_t every : {1u, 3u}) {
    Window w;
    for (int i = 0; i < 8; ++i) w.tabs.open("default", false, "https://t" + std::to_string(i) + ".example/", std::nullopt, i == 0);
    ShellModel shell;
    shell.take(w.push());
    for (int lap = 0; lap < 2; ++lap) {
      for (std::size_t k = 0; k < ops.size(); ++k) {
        ops[k].second(w);
        if ((k + 1) % every != 0) continue;
        // No message when nothing the shell shows changed: what it holds must still be right.
        if (const Value m = w.push(); !m.is_null()) shell.take(m);
        Value whole = build_ui_state(w.in);
        whole["seq"] = shell.rest["seq"];
        ASSERT_EQ(shell.whole(), whole) << "after " << ops[k].first << ", a push every " << every;
      }
    }
  }
}

// Tabs that come by the hundred reach the shell a part at a time, in list order, the active tab
// in the first part wherever it stands; the pushes that follow bring the rest, and the shell
// then holds the whole state.
TEST(UiDelta, ManyTabsAtOnceGoInPartsUntilTheShellHoldsThemAll) {
  Window w;
  w.tabs.open("default", false, "https://first.example/", std::nullopt, true);
  ShellModel shell;
  shell.take(w.push());
  const std::size_t many = 2 * kTabsAddedPerMessage + 50;
  std::uint64_t last = 0;
  for (std::size_t i = 0; i < many; ++i) last = w.tabs.open("default", false, "https://m.example/" + std::to_string(i), std::nullopt, false);
  w.tabs.activate(last);
  std::vector<std::size_t> parts;
  do {
    const std::size_t held = shell.order.size();
    shell.take(w.push());
    parts.push_back(shell.order.size() - held);
    if (parts.size() == 1) {
      EXPECT_NE(std::ranges::find(shell.order, last), shell.order.end()) << "the active tab comes first";
    }
    ASSERT_LE(parts.size(), 4u);
  } while (w.sent.behind);
  EXPECT_EQ(parts, (std::vector<std::size_t>{kTabsAddedPerMessage + 1, kTabsAddedPerMessage, 49}));
  Value whole = build_ui_state(w.in);
  whole["seq"] = shell.rest["seq"];
  EXPECT_EQ(shell.whole(), whole);
}

// A change to one tab is found from the list's log: the push neither sends nor compares the
// others, even when their records changed in ways only a whole comparison would see.
TEST(UiDelta, APushComparesOnlyTheTabsTheLogNames) {
  Window w;
  for (int i = 0; i < 4; ++i) w.tabs.open("default", false, "https://t" + std::to_string(i) + ".example/", std::nullopt, i == 0);
  w.push();
  const std::uint64_t one = w.tabs.tabs()[1].id;
  w.tabs.update_tab(one, [](Tab& t) { t.title = "Một"; });
  // What was sent for another tab is made to differ: a push that compared it would resend it.
  w.sent.tabs[2].title = "cũ";
  Value d = w.push();
  ASSERT_TRUE(d.contains("tabs"));
  ASSERT_EQ(d["tabs"].size(), 1u);
  EXPECT_EQ(d["tabs"][0]["id"], Value(one));
  // A list the log cannot speak for (made anew) is compared whole, and the stale copy mended.
  w.tabs = core::tabs::TabList::restore(w.tabs.capture(), std::vector<std::string>{"default"}, false, 0, w.clock);
  w.sent.tabs[2].title = "cũ";
  d = w.push();
  ASSERT_TRUE(d.contains("tabs"));
  const Value& resent = d["tabs"];
  EXPECT_TRUE(std::any_of(resent.begin(), resent.end(), [&](const Value& t) { return t.at("id") == Value(w.tabs.tabs()[2].id); }));
}

}  // namespace
}  // namespace talvo_browser::win::app
