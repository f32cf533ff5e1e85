/*
 * Drives the tab list through scripted steps and random operations and compares the result with a
 * short text picture of the tab strip and with a set of invariants. Scripted sequences share one
 * harness from step to step, so every expected strip builds on the one before it. Direct access to
 * the list's inner state is used where a test needs a condition that ordinary calls would not
 * leave behind, such as an empty history with tabs open. Operations that may be refused must also
 * leave the list equal to a copy taken beforehand. The remaining tests fix how ids are handed out,
 * how look-ups fall back, and the exact JSON a tab turns into.
 */
#include "core/tabs/tabs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "tab_list_harness.h"

namespace talvo_browser::core::tabs {
namespace {

using testing::Harness;
using testing::TabListAccess;
using testing::keys_of;
using testing::violations;

// One operation and the picture it must leave. The function may hold expectations of its own for
// things the strip does not show, such as the split or the group count.
struct Step {
  const char* what;
  std::function<void(Harness&)> run;
  // Names in display order, each followed by its marks: ^ for pinned, :n for group n, @n for a
  // space other than 0, and * for the active tab. "a2:2 b1*" is a2 in group 2 and an active,
  // ungrouped b1.
  const char* strip;  // the tab strip afterwards
};

// Steps run in order on the same list, and ids keep counting across them. Removing or moving one
// changes the strips and group numbers that later steps expect.
struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

void run_sequence(const Sequence& seq) {
  SCOPED_TRACE(seq.name);
  Harness h;
  for (const Step& step : seq.steps) {
    SCOPED_TRACE(step.what);
    // Read before the step runs, because the check after it needs the keys as they stood before
    // the change.
    const auto keys_before = keys_of(h.list);
    step.run(h);
    EXPECT_EQ(violations(h.list, keys_before), "");
    EXPECT_EQ(h.strip(), step.strip);
    // Look-ups by id stay right whatever the step moved, opened or closed.
    const std::vector<Tab>& tabs = h.list.tabs();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      // Compares addresses, so the look-up must point at the element inside the list itself and
      // not at an equal copy.
      EXPECT_EQ(h.list.find(tabs[i].id), &tabs[i]);
      EXPECT_EQ(h.list.index_of(tabs[i].id), i);
    }
    EXPECT_EQ(h.list.find(h.list.next_tab_id() + 1), nullptr);
    // Covers the ids the list can have given out so far. Whether a tab is still held is found by a
    // plain scan, independent of the look-up being tested, so a closed tab that can still be found
    // shows up here.
    for (std::uint64_t id = 1; id < h.list.next_tab_id(); ++id) {
      const bool held = std::ranges::any_of(tabs, [&](const Tab& t) { return t.id == id; });
      EXPECT_EQ(h.list.find(id) != nullptr, held) << id;
    }
  }
}

// A refused operation must leave the list exactly as it was.
template <class Op>
void expect_refused(Harness& h, Op op) {
  // Must be copied before the call: the operation works on the harness's own list, and nothing
  // else would remember the earlier state.
  const TabList before = h.list;
  EXPECT_FALSE(op());
  EXPECT_EQ(h.list, before);
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// In the first sequence, L2 opened from T lands behind L1 and not directly beside T, while M
// opened from L1 goes right after L1 and before L2.
const std::vector<Sequence>& sequences() {
  static const std::vector<Sequence> all = {
      {"links opened from one tab keep their order",
       {
           {"open T", [](Harness& h) { h.open("T", "default"); }, "T*"},
           {"open U", [](Harness& h) { h.open("U", "default"); }, "T U*"},
           {"activate T", [](Harness& h) { EXPECT_TRUE(h.list.activate(h.id("T"))); }, "T* U"},
           {"first link", [](Harness& h) { h.open("L1", "default", false, "T", false); }, "T* L1 U"},
           {"second link", [](Harness& h) { h.open("L2", "default", false, "T", false); }, "T* L1 L2 U"},
           {"link of a link", [](Harness& h) { h.open("M", "default", false, "L1", false); }, "T* L1 M L2 U"},
       }},
      {"a link from a pinned tab goes first among the unpinned tabs, without a group",
       {
           {"open P1", [](Harness& h) { h.open("P1", "default"); }, "P1*"},
           {"open P2", [](Harness& h) { h.open("P2", "default"); }, "P1 P2*"},
           {"open A", [](Harness& h) { h.open("A", "default"); }, "P1 P2 A*"},
           {"pin P1, P2",
            [](Harness& h) {
              // The second pin goes behind the first, giving P1^ P2^. In the last step a link from
              // P1 can't stand beside its opener, so it takes the first unpinned place, ahead of
              // A, and does not join A's group.
              EXPECT_TRUE(h.list.set_pinned(h.id("P1"), true));
              EXPECT_TRUE(h.list.set_pinned(h.id("P2"), true));
            },
            "P1^ P2^ A*"},
           {"group A", [](Harness& h) { h.list.create_group(h.ids({"A"}), "g", {}); }, "P1^ P2^ A:1*"},
           {"link from P1", [](Harness& h) { h.open("L", "default", false, "P1"); }, "P1^ P2^ L* A:1"},
       }},
      {"private tabs form one key of their own and refuse pins and groups",
       {
           {"open A", [](Harness& h) { h.open("A", "default"); }, "A*"},
           {"open I1", [](Harness& h) { h.open("I1", "default", true); }, "A I1*"},
           {"open B", [](Harness& h) { h.open("B", "work"); }, "A I1 B*"},
           {"open I2 of another profile", [](Harness& h) { h.open("I2", "work", true); }, "A I1 I2* B"},
           {"refusals",
            [](Harness& h) {
              // I1 and I2 were opened under different profiles yet sit together, since private
              // tabs share one key. Each call here would pin a private tab, give it a space, or
              // tie it to a group or to an ordinary tab, and must change nothing.
              expect_refused(h, [&] { return h.list.set_pinned(h.id("I1"), true); });
              expect_refused(h, [&] { return h.list.create_group(h.ids({"I1", "A"}), "x", {}).has_value(); });
              expect_refused(h, [&] { return h.list.set_space(h.id("I1"), 2); });
              expect_refused(h, [&] { return h.list.move_tab(h.id("A"), h.id("I1"), false); });
              expect_refused(h, [&] { return h.list.split_with(h.id("A"), h.id("I2")); });
            },
            "A I1 I2* B"},
           {"link from a private tab stays private-keyed",
            [](Harness& h) { h.open("I3", "default", true, "I1", false); }, "A I1 I3 I2* B"},
       }},
      {"closing picks the next tab by history, space and neighbours",
       {
           {"open A B C",
            [](Harness& h) {
              h.open("A", "default");
              h.open("B", "default");
              h.open("C", "default");
            },
            "A B C*"},
           {"split B|C", [](Harness& h) { EXPECT_TRUE(h.list.split_with(h.id("B"), h.id("C"))); }, "A B C*"},
           {"activate B", [](Harness& h) { h.list.activate(h.id("B")); }, "A B* C"},
           {"close B: its split partner takes over",
            [](Harness& h) {
              // The close has to succeed before the split is looked at. With one half gone the
              // pair ends, and the remaining half, C, becomes active.
              ASSERT_TRUE(h.list.close(h.id("B")));
              EXPECT_FALSE(h.list.split());
            },
            "A C*"},
           {"close C", [](Harness& h) { h.list.close(h.id("C")); }, "A*"},
           {"close an unknown id",
            [](Harness& h) {
              // Closing an id the list does not hold returns no tab and leaves the list equal to
              // the copy, history included in the strip's active mark.
              const TabList before = h.list;
              EXPECT_FALSE(h.list.close(424242));
              EXPECT_EQ(h.list, before);
            },
            "A*"},
           {"close the only tab",
            [](Harness& h) {
              // An empty list has no active tab, and the closed id must not linger in the history,
              // where a later close could pick it.
              h.list.close(h.id("A"));
              EXPECT_FALSE(h.list.active());
              EXPECT_TRUE(h.list.history().empty());
            },
            ""},
       }},
      {"without history, closing activates the right neighbour, or the left one at the end",
       {
           {"open A B C",
            [](Harness& h) {
              h.open("A", "default");
              h.open("B", "default");
              h.open("C", "default");
              h.list.activate(h.id("B"));
              // Emptying the history takes away the choice by recency and leaves the neighbours to
              // decide. B has C on its right, so C is next; C is then the last in the strip, so
              // the choice falls to A on its left.
              TabListAccess::history(h.list).clear();
            },
            "A B* C"},
           {"close B", [](Harness& h) { h.list.close(h.id("B")); }, "A C*"},
           {"close C (last)", [](Harness& h) { h.list.close(h.id("C")); }, "A*"},
       }},
      {"closing prefers a tab of the same space",
       {
           {"open A B; B to space 2",
            [](Harness& h) {
              h.open("A", "default");
              h.open("B", "default");
              // B stays active while it changes space. The tab opened in the next step therefore
              // starts in space 2 without being told to.
              EXPECT_TRUE(h.list.set_space(h.id("B"), 2));
            },
            "A B@2*"},
           {"a new tab joins the space of the last active tab", [](Harness& h) { h.open("C", "default"); },
            "A B@2 C@2*"},
           {"activate A then C",
            [](Harness& h) {
              // Leaves the history as B, A, C from oldest to newest. By recency alone A would
              // follow C, so B becoming active after the close shows that the shared space weighs
              // more.
              h.list.activate(h.id("A"));
              h.list.activate(h.id("C"));
            },
            "A B@2 C@2*"},
           {"close C: B (same space) wins over the more recent A", [](Harness& h) { h.list.close(h.id("C")); },
            "A B@2*"},
           {"close B: A of another space", [](Harness& h) { h.list.close(h.id("B")); }, "A*"},
       }},
      {"groups: create, move, join, leave, pin",
       {
           {"open a1 a2 a3 b1",
            [](Harness& h) {
              // Three tabs of one profile and one of another, so that the steps below can try both
              // allowed and refused group changes across the profile border.
              for (const char* n : {"a1", "a2", "a3"}) h.open(n, "default");
              h.open("b1", "work");
            },
            "a1 a2 a3 b1*"},
           {"group a3, b1, a1: only the first tab's profile joins",
            [](Harness& h) {
              // The first id, a3, fixes the profile, so b1 is left out. The members then stand in
              // the order they were asked for, a3 before a1, although a1 came first in the strip.
              // Blanks around the name are trimmed, and with no colour given the first of the
              // palette is used.
              EXPECT_EQ(h.list.create_group(h.ids({"a3", "b1", "a1"}), "  Work stuff  ", {}), 1u);
              EXPECT_EQ(h.list.groups().at(0).name, "Work stuff");
              EXPECT_EQ(h.list.groups().at(0).color, "#5291DE");
            },
            "a2 a3:1 a1:1 b1*"},
           {"an id given twice counts once",
            [](Harness& h) { EXPECT_EQ(h.list.create_group(h.ids({"a2", "a2", "a3", "a2"}), "two", {}), 2u); },
            "a2:2 a3:2 a1:1 b1*"},
           {"move group 1 before group 2",
            [](Harness& h) { EXPECT_TRUE(h.list.move_group(1, h.id("a3"), false)); }, "a1:1 a2:2 a3:2 b1*"},
           {"move group onto its own tab is refused",
            [](Harness& h) { expect_refused(h, [&] { return h.list.move_group(2, h.id("a3"), true); }); },
            "a1:1 a2:2 a3:2 b1*"},
           {"move group to another profile's tab is refused",
            [](Harness& h) { expect_refused(h, [&] { return h.list.move_group(2, h.id("b1"), true); }); },
            "a1:1 a2:2 a3:2 b1*"},
           {"move a3 after a1: joins group 1",
            [](Harness& h) { EXPECT_TRUE(h.list.move_tab(h.id("a3"), h.id("a1"), true)); },
            "a1:1 a3:1 a2:2 b1*"},
           {"a2 joins group 1; group 2 disappears",
            [](Harness& h) {
              // The step before took a3 out of group 2 and left a2 as its only member. When a2
              // leaves too, the empty group is removed, and a2 takes the last place in group 1.
              EXPECT_TRUE(h.list.set_tab_group(h.id("a2"), 1));
              EXPECT_EQ(h.list.groups().size(), 1u);
            },
            "a1:1 a3:1 a2:1 b1*"},
           {"another profile cannot join",
            [](Harness& h) {
              // Two different refusals: the group exists but belongs to another profile, and the
              // tab is fine but group 77 does not exist.
              expect_refused(h, [&] { return h.list.set_tab_group(h.id("b1"), 1); });
              expect_refused(h, [&] { return h.list.set_tab_group(h.id("a1"), 77); });
            },
            "a1:1 a3:1 a2:1 b1*"},
           {"pinning a grouped tab takes it out of the group",
            [](Harness& h) { EXPECT_TRUE(h.list.set_pinned(h.id("a3"), true)); }, "a3^ a1:1 a2:1 b1*"},
           {"moving onto a pinned tab pins",
            [](Harness& h) { EXPECT_TRUE(h.list.move_tab(h.id("a2"), h.id("a3"), false)); }, "a2^ a3^ a1:1 b1*"},
           {"the last member leaves: the group goes",
            [](Harness& h) {
              // Passing no group means leaving the current one. No groups remain now, yet the next
              // one made gets id 3: the ids 1 and 2 are not handed out again.
              EXPECT_TRUE(h.list.set_tab_group(h.id("a1"), std::nullopt));
              EXPECT_TRUE(h.list.groups().empty());
            },
            "a2^ a3^ a1 b1*"},
           {"grouping unpins; ids keep counting",
            [](Harness& h) { EXPECT_EQ(h.list.create_group(h.ids({"a2"}), "", "#5bAA6F"), 3u); },
            "a3^ a2:3 a1 b1*"},
           {"ungroup", [](Harness& h) { h.list.ungroup(3); }, "a3^ a2 a1 b1*"},
           {"unpin goes first among the unpinned",
            [](Harness& h) { EXPECT_TRUE(h.list.set_pinned(h.id("a3"), false)); }, "a3 a2 a1 b1*"},
       }},
      {"split view makes the pair neighbours and keeps the ratio",
       {
           {"open a b c",
            [](Harness& h) {
              for (const char* n : {"a", "b", "c"}) h.open(n, "default");
            },
            "a b c*"},
           {"split c|a", [](Harness& h) { EXPECT_TRUE(h.list.split_with(h.id("c"), h.id("a"))); }, "c* a b"},
           {"split b|c keeps the ratio",
            [](Harness& h) {
              // The ratio is set while c and a are the pair. Splitting b with c replaces that pair
              // but carries 0.3 over. The first tab of the call moves to the left of the second,
              // so "c a b" turns into "b c a".
              h.list.set_split_ratio(0.3);
              EXPECT_TRUE(h.list.split_with(h.id("b"), h.id("c")));
              EXPECT_EQ(h.list.split(), (SplitPair{h.id("b"), h.id("c"), 0.3}));
            },
            "b c* a"},
           {"same space is refused and keeps the split",
            [](Harness& h) { expect_refused(h, [&] { return h.list.set_space(h.id("c"), 0); }); }, "b c* a"},
           {"another space ends the split",
            [](Harness& h) {
              // Both halves of a split must share a space. The refused step before this one asked
              // for the space c was already in, so the split survived it.
              EXPECT_TRUE(h.list.set_space(h.id("c"), 1));
              EXPECT_FALSE(h.list.split());
            },
            "b c@1* a"},
           {"pin a; split with a pinned tab moves nothing",
            [](Harness& h) {
              // Pinning sends a to the front. The split is then accepted, but b can't move to the
              // left of a pinned tab, so the order stays as it is.
              h.list.set_pinned(h.id("a"), true);
              EXPECT_TRUE(h.list.split_with(h.id("b"), h.id("a")));
            },
            "a^ b c@1*"},
       }},
  };
  return all;
}

TEST(TabList, Sequences) {
  for (const Sequence& seq : sequences()) run_sequence(seq);
}

// Fills the list's inner vectors by hand in an order that breaks the grouping rules, then lets a
// single normalize call sort it out.
TEST(TabList, NormalizeOrdersByFirstAppearancePinsAndGroups) {
  ManualClock clock;
  TabList list(clock);
  auto add = [&](const char* title, const char* profile, bool incognito, bool pinned, std::optional<std::uint64_t> group) {
    // Ids follow the order of adding, 1 for A1 up to 7 for B2, so the active id 4 set below is A3.
    Tab t = Tab::create(list.tabs().size() + 1, profile, incognito, "https://x.test/", clock);
    t.title = title;
    t.pinned = pinned;
    t.group = group;
    TabListAccess::tabs(list).push_back(t);
  };
  add("A1", "default", false, false, {});
  add("P1", "default", true, false, {});
  add("A2", "default", false, false, 7);
  add("A3", "default", false, false, {});
  add("A4", "default", false, false, 7);
  add("B1", "work", false, true, {});
  add("B2", "work", false, true, 9);  // a group that only a pinned tab names is kept
  // Group 8 has no tab at all and must go. Group 7 has two tabs that stand apart, and group 9 has
  // just the pinned B2.
  TabListAccess::groups(list) = {{7, "default", "g", "#5291DE"}, {8, "default", "gone", "#5291DE"}, {9, "work", "p", "#5291DE"}};
  TabListAccess::active(list) = 4;
  TabListAccess::history(list) = {4, 1};
  list.normalize();
  std::vector<std::string> titles;
  for (const Tab& t : list.tabs()) titles.push_back(t.title);
  // Keys are ordered by first appearance: default, then private, then work. Within default, A4 is
  // pulled up to A2 because both are in group 7, which puts it ahead of A3.
  EXPECT_EQ(titles, (std::vector<std::string>{"A1", "A2", "A4", "A3", "P1", "B1", "B2"}));
  ASSERT_EQ(list.groups().size(), 2u);
  EXPECT_EQ(list.groups()[0].id, 7u);
  EXPECT_EQ(list.groups()[1].id, 9u);
  // The active tab and the history are held as ids, so A3 moving to another place changes neither.
  EXPECT_EQ(list.active(), 4u);
  EXPECT_EQ(list.history(), (std::vector<std::uint64_t>{4, 1}));

  TabListAccess::tabs(list).clear();
  list.normalize();
  EXPECT_TRUE(list.groups().empty());
}

TEST(TabList, GroupColoursCycleAndNamesAreCut) {
  Harness h;
  h.open("a", "default");
  std::vector<std::string> colours;
  // Groups the same single tab nine times to walk through the palette and past its end. Group ids
  // run from 1 to 9, one more than the loop counter.
  for (int i = 0; i < 9; ++i) {
    const std::optional<std::uint64_t> id = h.list.create_group(h.ids({"a"}), "", {});
    ASSERT_EQ(id, static_cast<std::uint64_t>(i + 1));
    colours.push_back(h.list.groups().back().color);
    // The ninth group is kept, because the updates below work on it.
    if (i < 8) h.list.ungroup(*id);
  }
  EXPECT_EQ(colours.at(7), "#8A94A6");  // group 8
  EXPECT_EQ(colours.at(8), "#5291DE");  // group 9, as group 1
  EXPECT_EQ(colours.at(0), "#5291DE");
  EXPECT_EQ(h.list.next_group_id(), 10u);

  const std::vector<TabGroup>& groups = h.list.groups();
  const std::uint64_t id = groups.back().id;
  // A 40-letter name is cut to 32. The colour is not accepted, but that does not fail the call:
  // the name and the collapsed state are still applied and the old colour stays.
  EXPECT_TRUE(h.list.update_group(id, std::string(40, 'n'), "#e8668f", true));
  EXPECT_EQ(groups.back().name, std::string(32, 'n'));
  EXPECT_EQ(groups.back().color, "#5291DE");  // small letters are not a palette colour
  EXPECT_TRUE(groups.back().collapsed);
  // A name of blanks becomes empty. Unlike the call above, this colour is written in capitals and
  // is taken.
  EXPECT_TRUE(h.list.update_group(id, "   ", "#E8668F", {}));
  EXPECT_EQ(groups.back().name, "");
  EXPECT_EQ(groups.back().color, "#E8668F");
  const std::string vietnamese = "Nhóm công việc của tôi ở văn phòng mới";  // 38 characters
  // The wide space U+3000 is trimmed like an ordinary one, and trimming comes before cutting, or
  // it would use up one of the 32 places. The cut counts characters and not bytes, so the accented
  // letters are neither split nor counted twice.
  EXPECT_TRUE(h.list.update_group(id, "\u3000" + vietnamese + " ", {}, {}));
  EXPECT_EQ(groups.back().name, "Nhóm công việc của tôi ở văn phò");
  // An update that changes nothing still succeeds as long as the group exists; an unknown group id
  // is what makes the call return false.
  EXPECT_TRUE(h.list.update_group(id, {}, {}, {}));
  EXPECT_FALSE(h.list.update_group(4242, "x", {}, {}));
}

TEST(TabList, PageStateWritesCannotMoveATab) {
  Harness h;
  h.open("a", "default");
  h.open("b", "work");
  const std::vector<std::string> keys = keys_of(h.list);
  const std::uint64_t id = h.id("a");
  // The callback gets a tab it may write to freely, but only page state such as the title and
  // loading flag is kept. The id, profile, private flag, pin, group and space decide where a tab
  // stands, so changes to them made here must not come through.
  EXPECT_TRUE(h.list.update_tab(id, [](Tab& t) {
    t.title = "Trang mới";
    t.loading = true;
    t.id = 77;
    t.profile = "work";
    t.incognito = true;
    t.pinned = true;
    t.group = 9;
    t.space = 4;
  }));
  const Tab& a = h.list.tabs().front();
  EXPECT_EQ(a.title, "Trang mới");
  EXPECT_TRUE(a.loading);
  EXPECT_EQ(a.id, id);
  EXPECT_EQ(a.profile, "default");
  // One expectation covers five fields: it holds only if the tab is still ordinary, unpinned,
  // ungrouped and in space 0.
  EXPECT_FALSE(a.incognito || a.pinned || a.group || a.space != 0);
  EXPECT_EQ(violations(h.list, keys), "");
  EXPECT_FALSE(h.list.update_tab(4242, [](Tab& t) { t.title = "x"; }));
}

TEST(TabList, FailedCreateGroupTakesNoId) {
  Harness h;
  h.open("a", "default");
  h.open("i", "default", true);
  // Three refusals: an empty selection, a private tab in first place and an id that names no tab.
  // In the last two the ordinary tab "a" must not end up in a group by itself, although the final
  // call shows that it could be grouped.
  EXPECT_FALSE(h.list.create_group({}, "x", {}));
  EXPECT_FALSE(h.list.create_group(h.ids({"i", "a"}), "x", {}));
  EXPECT_FALSE(h.list.create_group(h.ids({"nobody", "a"}), "x", {}));
  // The counter has not moved from its starting 0. The first group still gets id 1, so 0 is not
  // used as a group id.
  EXPECT_EQ(h.list.next_group_id(), 0u);
  EXPECT_EQ(h.list.create_group(h.ids({"a"}), "x", {}), 1u);
}

TEST(TabList, AdoptKeepsTheIdAndDropsGroupPinAndOpener) {
  ManualClock clock(5'000);
  // Starts its tab ids far above those of the receiving list, so the id brought over can't match
  // one already in use there.
  TabList source(clock, 2'000'000'001, 0);
  const std::uint64_t parent = source.open("work", false, "https://a.test/", {}, true);
  const std::uint64_t moving = source.open("work", false, "https://b.test/", parent, true);
  source.create_group(std::vector<std::uint64_t>{moving}, "g", {});
  // Closing hands the tab back as a value, still carrying its group and opener. Both mean
  // something only in the source list.
  std::optional<Tab> tab = source.close(moving);
  ASSERT_TRUE(tab);

  Harness h;
  h.open("a", "default");
  h.open("w", "work");
  h.open("b", "default", false, "", true);
  clock.advance(10);
  // Passing false keeps b active, which is checked below. The tab keeps the id it had in the
  // source list, and that id is the return value.
  EXPECT_EQ(h.list.adopt(std::move(*tab), false), moving);
  EXPECT_EQ(violations(h.list), "");
  const Tab* adopted = h.list.find(moving);
  ASSERT_NE(adopted, nullptr);
  EXPECT_FALSE(adopted->group || adopted->pinned || adopted->opener);
  EXPECT_EQ(h.list.tabs().back().id, moving);  // end of its profile key
  EXPECT_EQ(h.list.active(), h.id("b"));
  // Three tabs were opened here under ids 1 to 3. Adopting a tab with a much larger id must not
  // push the counter up to it.
  EXPECT_EQ(h.list.next_tab_id(), 4u);
}

// A view made ahead of its tab carries an id that nothing else is given; the tab opened with it
// takes its place as open would, and an id that was not reserved (or was used) is never reused.
TEST(TabList, AReservedIdGoesOnlyToTheTabOpenedWithIt) {
  ManualClock clock(5'000);
  TabList list(clock, 11, 0);
  const std::uint64_t first = list.open("default", false, "https://a.test/", {}, true);
  // Reserving uses up 12 at once, so the tab opened next gets 13 even though no tab has id 12 yet.
  const std::uint64_t reserved = list.reserve_id();
  const std::uint64_t other = list.open("default", false, "https://b.test/", first, false);
  EXPECT_EQ(first, 11u);
  EXPECT_EQ(reserved, 12u);
  EXPECT_EQ(other, 13u);
  EXPECT_EQ(list.open_reserved(reserved, "default", false, "https://talvo.localhost/newtab", {}, true), reserved);
  EXPECT_EQ(list.active(), reserved);
  // The place depends on when the tab is opened, not on its id: 12 stands behind 13.
  EXPECT_EQ(list.tabs().back().id, reserved);
  EXPECT_EQ(violations(list), "");

  // Asking with an unusable id is not an error: the tab opens under the next free id. Here 12 is
  // already held by a tab, so 14 is used; then 11 was never reserved, so 15 is.
  EXPECT_EQ(list.open_reserved(reserved, "default", false, "https://c.test/", {}, false), 14u) << "used already";
  EXPECT_EQ(list.open_reserved(first, "default", false, "https://d.test/", {}, false), 15u) << "never reserved";
  // Takes 16 and gives it up again. The number is spent all the same: opening with it yields 17,
  // and 16 is not used by a tab.
  const std::uint64_t given_up = list.reserve_id();
  list.release_id(given_up);
  EXPECT_EQ(list.open_reserved(given_up, "default", false, "https://e.test/", {}, false), 17u);
  EXPECT_EQ(list.tabs().size(), 6u);
}

TEST(TabList, ToggleProfileCollapsed) {
  Harness h;
  // Each call flips one entry, so the second call for "work" removes it and leaves the other
  // alone. Private tabs are addressed by the word "incognito" in place of a profile name.
  h.list.toggle_profile_collapsed("work");
  h.list.toggle_profile_collapsed("incognito");
  EXPECT_EQ(h.list.collapsed_profiles(), (std::vector<std::string>{"work", "incognito"}));
  h.list.toggle_profile_collapsed("work");
  EXPECT_EQ(h.list.collapsed_profiles(), (std::vector<std::string>{"incognito"}));
}

TEST(TabList, Lookups) {
  Harness h;
  h.open("d1", "default");
  h.open("w1", "work");
  h.open("i1", "default", true);
  h.open("d2", "default");
  h.open("x1", "extra");
  h.list.set_space(h.id("d2"), 3);
  h.list.set_space(h.id("w1"), 5);
  // History, oldest first: d1 w1 i1 d2 x1 (each open activated its tab).
  EXPECT_EQ(h.list.current_spaces(), (SpaceMap{{"default", 3}, {"extra", 0}, {"work", 5}}));
  // The space of a profile is that of its most recently active tab. It was 3 while d2 was the
  // latest of the default profile; activating d1 brings it back to 0. The private tab i1 adds no
  // entry, though it was opened under the same profile.
  h.list.activate(h.id("d1"));
  EXPECT_EQ(h.list.current_spaces().at("default"), 0u);
  TabListAccess::history(h.list).clear();  // falls back to the first tab of each profile
  EXPECT_EQ(h.list.current_spaces(), (SpaceMap{{"default", 0}, {"extra", 0}, {"work", 5}}));
  // Rebuilds the history as x1, i1, d2, d1 from oldest to newest. The tab w1 is left out, so the
  // look-ups for "work" below have to do without history.
  h.list.activate(h.id("x1"));
  h.list.activate(h.id("i1"));
  h.list.activate(h.id("d2"));
  h.list.activate(h.id("d1"));

  const std::vector<std::string> order = {"work", "default"};
  auto names = [&](const std::vector<std::uint64_t>& ids) {
    std::string out;
    for (std::uint64_t id : ids) out += h.name_of(id) + " ";
    return out;
  };
  // Profiles named in the order come first, and the others follow, here i1 and then x1. Without an
  // order the private tab leads and the rest keep their display order. The helper adds a blank
  // after each name, hence the one at the end.
  EXPECT_EQ(names(h.list.ids_in_profile_order(std::span<const std::string>(order))), "w1 d1 d2 i1 x1 ");
  EXPECT_EQ(names(h.list.ids_in_profile_order(std::nullopt)), "i1 d1 d2 w1 x1 ");

  EXPECT_EQ(h.name_of(h.list.recent_in_space("default", 3)), "d2");
  EXPECT_EQ(h.name_of(h.list.recent_in_space("default", 0)), "d1");
  EXPECT_EQ(h.name_of(h.list.recent_in_space("work", 5)), "w1");  // not in history: display order
  // The profile has a tab, but in space 5. The fall-back to display order still respects the space
  // that was asked for.
  EXPECT_EQ(h.name_of(h.list.recent_in_space("work", 0)), "none");
  EXPECT_EQ(h.name_of(h.list.recent_in_profile("default")), "d1");
  EXPECT_EQ(h.name_of(h.list.recent_in_profile("incognito")), "i1");
  EXPECT_EQ(h.name_of(h.list.recent_in_profile("work")), "w1");
  EXPECT_EQ(h.name_of(h.list.recent_in_profile("nobody")), "none");
  // The tab passed in is itself left out: d1 is the most recent of its profile, so the answer is
  // d2.
  EXPECT_EQ(h.name_of(h.list.recent_other_in_profile(h.id("d1"))), "d2");
  EXPECT_EQ(h.name_of(h.list.recent_other_in_profile(h.id("w1"))), "none");  // no display-order fall-back
  EXPECT_EQ(h.name_of(h.list.recent_other_in_profile(4242)), "none");
  EXPECT_EQ(group_members(h.list, 1), std::vector<std::uint64_t>{});
}

TEST(Tab, SecurityLevelOfANewTab) {
  // The internal address counts only where the host ends, at the end of the text or at /, ? or #;
  // with an "x" added it is an ordinary https address. Schemes are matched in small letters, so
  // HTTPS and FILE in capitals come out as unknown.
  const std::vector<std::pair<const char*, SecurityLevel>> cases = {
      {"https://talvo.localhost", SecurityLevel::Internal},
      {"https://talvo.localhost/newtab", SecurityLevel::Internal},
      {"https://talvo.localhost?x", SecurityLevel::Internal},
      {"https://talvo.localhost#x", SecurityLevel::Internal},
      {"https://talvo.localhostx/", SecurityLevel::Secure},
      {"https://a.test/", SecurityLevel::Secure},
      {"http://", SecurityLevel::Insecure},
      {"file:", SecurityLevel::Local},
      {"HTTPS://a.test/", SecurityLevel::Unknown},
      {"FILE:///x", SecurityLevel::Unknown},
      {"talvo://settings", SecurityLevel::Unknown},
      {"about:blank", SecurityLevel::Unknown},
      {"", SecurityLevel::Unknown},
  };
  for (const auto& [url, level] : cases) EXPECT_EQ(security_of_address(url), level) << url;
  const std::vector<std::string> words = {"unknown", "internal", "local", "secure", "warning", "insecure", "dangerous"};
  // Turns positions into enum values, so the words must be listed in the order the levels are
  // declared. A level inserted in the middle shifts every word after it.
  for (std::size_t i = 0; i < words.size(); ++i)
    EXPECT_EQ(as_str(static_cast<SecurityLevel>(i)), words[i]);
}

TEST(Tab, ANewTabBeforeTheEpochWasActiveAtZero) {
  ManualClock clock(-5);
  // The field is unsigned. A clock at -5 has to be held at 0, since a plain conversion would wrap
  // to a huge number and make the tab look newer than any other.
  EXPECT_EQ(Tab::create(1, "default", false, "", clock).last_active, 0u);
}

TEST(Tab, ViewOfANewTab) {
  ManualClock clock(123);
  Tab tab = Tab::create(7, "p2", true, "https://a.test/", clock);
  tab.opener = 3;
  // Compares the whole text, so a field added, dropped or renamed shows up here. The opener set
  // above does not appear in the view, and group and theme are written as null when they are not
  // set.
  EXPECT_EQ(json::to_compact(tab.serialize()).value(),
            R"({"audible":false,"blocked":0,"canBack":false,"canForward":false,"cookiesBlocked":0,"crashed":false,)"
            R"("favicon":0,"group":null,"httpsFailed":"","id":7,"incognito":true,"loading":false,"mediaFiles":[],)"
            R"("mediaTitle":"","memoryMb":0,"muted":false,"pinned":false,"popups":[],"profile":"p2","reader":false,)"
            R"("readerOpen":false,"security":"secure","sleeping":false,"space":0,"theme":null,"thumb":0,"title":"",)"
            R"("unresponsive":false,"url":"https://a.test/","zoom":1.0})");
}

TEST(Tab, ViewOfABusyTab) {
  ManualClock clock;
  Tab tab = Tab::create(9, "default", false, "http://b.test/", clock);
  tab.group = 4;
  tab.theme = "#112233";
  // JSON has no way to write infinity or NaN. The zoom here and the media duration below must both
  // come out as null, leaving the text valid for its reader.
  tab.zoom = std::numeric_limits<double>::infinity();
  tab.popups = {"https://pop.test/1", "https://pop.test/2"};
  tab.media_files = {{"https://m.test/a.mp4", "video", "a.mp4", std::nan(""),
                      {{"https://m.test/a.mp4", "720p", 720}, {"https://m.test/b.mp4", "", 0}}}};
  const json::Value view = tab.serialize();
  // The same 30 fields as in the view of a new tab: setting a group or a theme replaces a null and
  // adds no key.
  EXPECT_EQ(view.size(), 30u);
  EXPECT_EQ(view["zoom"], nullptr);
  EXPECT_EQ(view["group"], 4);
  EXPECT_EQ(view["theme"], "#112233");
  EXPECT_EQ(view["security"], "insecure");
  EXPECT_EQ(json::to_compact(view["popups"]).value(), R"(["https://pop.test/1","https://pop.test/2"])");
  EXPECT_EQ(json::to_compact(view["mediaFiles"]).value(),
            R"([{"duration":null,"kind":"video","name":"a.mp4","url":"https://m.test/a.mp4","variants":[)"
            R"({"height":720,"label":"720p","url":"https://m.test/a.mp4"},{"height":0,"label":"","url":"https://m.test/b.mp4"}]}])");
  EXPECT_EQ(json::to_compact(tab_group_to_json({3, "work", "G", "#5291DE", true})).value(),
            R"({"collapsed":true,"color":"#5291DE","id":3,"name":"G","profile":"work"})");
}

// Random operations over a few profiles; after each one every invariant must hold, and a
// refused operation must change nothing.
TEST(TabList, RandomOperationsKeepEveryInvariant) {
  // A fixed seed makes the run repeatable, so a step number from a failure leads back to the same
  // state.
  std::mt19937 rng(20240611);
  Harness h;
  const std::vector<std::string> profiles = {"default", "p1", "p2"};
  // Gives an index from 0 to n - 1. The argument must be at least 1, because 0 would wrap around
  // to the largest value; the two helpers below test for an empty list before they call it.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  auto any_id = [&]() -> std::uint64_t {
    // This id can't belong to a tab: the loop opens at most 4000, and adopted tabs have ids above
    // ten million. About one call in twenty returns it even when there are tabs to choose from.
    if (h.list.tabs().empty() || pick(20) == 0) return 987'654;  // now and then an unknown id
    return h.list.tabs()[pick(h.list.tabs().size())].id;
  };
  auto any_group = [&]() -> std::uint64_t {
    if (h.list.groups().empty() || pick(10) == 0) return 55'555;
    return h.list.groups()[pick(h.list.groups().size())].id;
  };
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE(step);
    auto keys_before = keys_of(h.list);
    const TabList before = h.list;
    // Stays true for the operations that report no refusal, which are opening, ungrouping and the
    // close-and-adopt pair. For those only the invariants are checked.
    bool changed = true;
    // With fewer than four tabs the step always opens one, so the list does not run dry and the
    // other operations have something to work on. The 12 must match the number of cases below.
    const std::size_t op = h.list.tabs().size() < 4 ? 0 : pick(12);
    // The strip is written out before the operation runs, so a failure shows the state it started
    // from.
    SCOPED_TRACE("operation " + std::to_string(op) + " on " + h.strip());
    switch (op) {
      case 0: {
        const std::optional<std::uint64_t> opener = pick(2) ? std::optional(any_id()) : std::nullopt;
        const std::uint64_t id = h.list.open(profiles[pick(3)], pick(5) == 0, "https://x.test/", opener, pick(2));
        // Names each tab after its key and id, which makes the strips in failure messages
        // readable: tab 5 is "de5" in the default profile and "i5" if it is private.
        h.list.update_tab(id, [&](Tab& tab) {
          tab.title = (tab.incognito ? "i" : tab.profile.substr(0, 2)) + std::to_string(id);
        });
        break;
      }
      case 1: changed = h.list.close(any_id()).has_value(); break;
      case 2: changed = h.list.activate(any_id()); break;
      case 3: changed = h.list.set_pinned(any_id(), pick(2)); break;
      case 4: changed = h.list.move_tab(any_id(), any_id(), pick(2)); break;
      case 5: changed = h.list.move_group(any_group(), any_id(), pick(2)); break;
      case 6: {
        std::vector<std::uint64_t> ids;
        // One to four ids, which may be unknown or mixed across profiles. One time in three the
        // first is added again, so that duplicates are sure to occur.
        for (std::size_t n = pick(4) + 1; n > 0; --n) ids.push_back(any_id());
        if (pick(3) == 0) ids.push_back(ids.front());
        changed = h.list.create_group(ids, "g", {}).has_value();
        break;
      }
      case 7:
        // Two times in three the tab is sent to a group, otherwise it is taken out of the one it
        // has.
        changed = h.list.set_tab_group(any_id(), pick(3) ? std::optional(any_group()) : std::nullopt);
        break;
      case 8: h.list.ungroup(any_group()); break;
      case 9: changed = h.list.set_space(any_id(), static_cast<std::uint32_t>(pick(3))); break;
      case 10: changed = h.list.split_with(any_id(), any_id()); break;
      case 11: {
        const std::uint64_t id = any_id();
        // Plays a tab leaving one window and arriving in another. The list is checked in between
        // and the keys are read anew, because closing and adopting are two changes and the final
        // check must cover just the second.
        if (std::optional<Tab> tab = h.list.close(id)) {
          ASSERT_EQ(violations(h.list, keys_before), "");
          keys_before = keys_of(h.list);
          tab->id += 10'000'000;  // as if it came from another window
          h.list.adopt(std::move(*tab), pick(2));
        }
        break;
      }
    }
    ASSERT_EQ(violations(h.list, keys_before), "") << h.strip();
    if (!changed) {
      // Ends the test at the first difference. Later steps would start from a list that is already
      // wrong, and their messages would hide the one that matters.
      ASSERT_EQ(h.list, before);
    }
  }
}

}  // namespace
}  // namespace talvo_browser::core::tabs
