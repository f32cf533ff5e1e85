// Capture of a live tab list into its saved form and restore back.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/tabs/tabs.h"
#include "tab_list_harness.h"

namespace talvo_browser::core::tabs {
namespace {

using testing::Harness;
using testing::TabListAccess;
using testing::violations;

// Profiles that exist at restore time. The name gone, used in tests below, is not among them, so
// its tabs and groups are dropped.
const std::vector<std::string> kKnown = {"default", "work"};

// The title is built before the url is moved from; in the other order it could be made from an
// emptied string.
SavedTab saved(std::string profile, std::string url, bool pinned = false, std::optional<std::uint64_t> group = {},
               std::uint32_t space = 0) {
  std::string title = "t:" + url;
  return SavedTab{std::move(profile), std::move(url), std::move(title), pinned, group, space};
}

std::vector<std::string> urls(const TabList& list) {
  std::vector<std::string> out;
  for (const Tab& t : list.tabs()) out.push_back(t.url);
  return out;
}

TEST(Capture, LeavesPrivateTabsAndTheirGroupsOut) {
  Harness h;
  h.open("i1", "default", true);
  h.open("i2", "default", true);
  h.list.split_with(h.id("i1"), h.id("i2"));
  // Put in directly, since create_group refuses private tabs; the capture has to leave it out.
  TabListAccess::groups(h.list).push_back({40, "incognito", "odd", "#5291DE"});
  SavedSession only_private = h.list.capture();
  EXPECT_TRUE(only_private.tabs.empty());
  EXPECT_FALSE(only_private.active);
  EXPECT_FALSE(only_private.split);
  EXPECT_TRUE(only_private.groups.empty());

  h.open("a", "default");
  h.open("b", "work");
  h.list.create_group(h.ids({"a"}), "G", {});
  h.list.toggle_profile_collapsed("work");
  h.list.set_space(h.id("b"), 4);
  h.list.split_with(h.id("a"), h.id("i1"));  // refused: other keys; the private split stays
  h.list.activate(h.id("i1"));
  SavedSession s = h.list.capture();
  ASSERT_EQ(s.tabs.size(), 2u);
  EXPECT_EQ(s.tabs[0], (SavedTab{"default", "https://a.test/", "a", false, 1, 0}));
  EXPECT_EQ(s.tabs[1], (SavedTab{"work", "https://b.test/", "b", false, {}, 4}));
  EXPECT_FALSE(s.active);  // the active tab is private
  EXPECT_FALSE(s.split);
  EXPECT_EQ(s.groups.size(), 1u);
  EXPECT_EQ(s.collapsed_profiles, std::vector<std::string>{"work"});
  EXPECT_TRUE(s.windows.empty());

  h.list.activate(h.id("b"));
  h.list.split_with(h.id("b"), h.id("b"));
  // The index counts saved tabs: b is fourth in the strip, after i1, i2 and a, but second in the
  // file, which gives 1.
  EXPECT_EQ(h.list.capture().active, 1u);
}

TEST(Restore, KeepsOnlyWhatCanComeBack) {
  ManualClock clock(77'000);
  SavedSession s;
  s.tabs = {
      saved("default", "about:blank"),       saved("default", "talvo://settings"), saved("default", "file:///x.html"),
      saved("default", "HTTPS://caps.test/"), saved("gone", "https://gone.test/", false, 2),
      saved("default", "htt"),               saved("default", "http"),              saved("work", "https://w.test/"),
  };
  s.groups = {{2, "gone", "g", "#5291DE"}};
  s.active = 0;  // dropped: the first restored tab becomes active
  const TabList list = TabList::restore(s, kKnown, false, 0, clock);
  EXPECT_EQ(violations(list), "");
  EXPECT_EQ(urls(list), (std::vector<std::string>{"talvo://settings", "file:///x.html", "http", "https://w.test/"}));
  EXPECT_TRUE(list.groups().empty());
  // The dropped group 2 does not count, so numbering starts at 1.
  EXPECT_EQ(list.next_group_id(), 1u);
  EXPECT_EQ(list.next_tab_id(), 5u);
  EXPECT_EQ(list.active(), 1u);
  EXPECT_EQ(list.history(), std::vector<std::uint64_t>{1});
  // Restored tabs are all asleep, the active one included; that one gets the clock's time and the
  // others 0.
  for (const Tab& t : list.tabs()) {
    EXPECT_TRUE(t.sleeping);
    EXPECT_EQ(t.last_active, t.id == 1 ? 77'000u : 0u);
    EXPECT_EQ(t.title, "t:" + t.url);
  }
}

// Finite ratios are held between 0.05 and 0.95: 0.01 becomes 0.05 and 2.0 becomes 0.95. NaN and
// infinity become 0.5, not a limit. The pair must be two different restored tabs of one profile:
// index 2 is in another, and 9 is past the end. The pair 1, 0 keeps its order.
TEST(Restore, SplitRatioAndPairRules) {
  ManualClock clock;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::uint64_t a, b;
    double ratio;
    std::optional<double> want;  // none: no split
  };
  const std::vector<Case> cases = {
      {0, 1, 0.01, 0.05}, {0, 1, 2.0, 0.95}, {1, 0, 0.4, 0.4}, {0, 1, nan, 0.5}, {0, 1, inf, 0.5},
      {0, 0, 0.5, {}},    {0, 2, 0.5, {}},   {0, 9, 0.5, {}},  {0, 3, 0.5, {}},  // 3 is not restored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + "," + std::to_string(c.b) + " ratio " + std::to_string(c.ratio));
    SavedSession s;
    s.tabs = {saved("default", "https://a.test/"), saved("default", "https://b.test/"),
              saved("work", "https://w.test/"), saved("default", "about:x")};
    s.split = SavedSplit{c.a, c.b, c.ratio};
    const TabList list = TabList::restore(s, kKnown, false, 0, clock);
    if (!c.want) {
      EXPECT_FALSE(list.split());
      continue;
    }
    ASSERT_TRUE(list.split());
    // Saved indexes become ids: with base 0 and the first two tabs both restored, index 1 is id 2.
    EXPECT_EQ(list.split()->a, c.a + 1);
    EXPECT_EQ(list.split()->b, c.b + 1);
    EXPECT_EQ(list.split()->ratio, *c.want);
  }
}

// The true passed to restore keeps pinned tabs only. Group 1 loses both its tabs and goes; group 3
// stays, so the next group id is 3 + 1. Saved tab 0 was not pinned, so the first kept tab becomes
// active.
TEST(Restore, PinnedOnly) {
  ManualClock clock;
  SavedSession s;
  s.tabs = {saved("default", "https://a.test/", false, 1), saved("default", "https://p.test/", true),
            saved("default", "https://b.test/", false, 1), saved("default", "https://q.test/", true, 3)};
  s.groups = {{1, "default", "g1", "#5291DE"}, {3, "default", "g3", "#4DA6A1"}};
  s.active = 0;
  const TabList list = TabList::restore(s, kKnown, true, 0, clock);
  EXPECT_EQ(urls(list), (std::vector<std::string>{"https://p.test/", "https://q.test/"}));
  // A group that only a pinned tab names stays, as the file says.
  ASSERT_EQ(list.groups().size(), 1u);
  EXPECT_EQ(list.groups()[0].id, 3u);
  EXPECT_EQ(list.next_group_id(), 4u);
  EXPECT_EQ(list.active(), list.tabs().front().id);
}

TEST(Restore, GroupsThatDidNotSurviveAreNotNamed) {
  ManualClock clock;
  SavedSession s;
  s.tabs = {saved("default", "https://a.test/", false, 5),   // group of a deleted profile
            saved("default", "https://b.test/", false, 6),   // group of another profile
            saved("default", "https://c.test/", false, 8),   // no such group
            saved("default", "https://d.test/", false, 7),   // id given twice: the first group holds
            saved("work", "https://e.test/", false, 7),
            saved("work", "https://f.test/", false, 6)};
  s.groups = {{5, "gone", "g5", "#5291DE"}, {6, "work", "g6", "#5291DE"},
              {7, "default", "first", "#5291DE"}, {7, "work", "second", "#5291DE"}};
  const TabList list = TabList::restore(s, kKnown, false, 0, clock);
  EXPECT_EQ(violations(list), "");
  std::vector<std::optional<std::uint64_t>> groups;
  for (const Tab& t : list.tabs()) groups.push_back(t.group);
  // In order of the tabs a to f: d keeps 7 through the first group of that id, while e, in work,
  // would need the second one and loses it.
  EXPECT_EQ(groups, (std::vector<std::optional<std::uint64_t>>{{}, {}, {}, 7, {}, 6}));
  ASSERT_EQ(list.groups().size(), 2u);
  EXPECT_EQ(list.groups()[0].name, "g6");
  EXPECT_EQ(list.groups()[1].name, "first");
  EXPECT_EQ(list.next_group_id(), 8u);
}

// The base is past the signed 32-bit range. Saved index 2 becomes id base + 3, and three tabs
// leave base + 4 as the next one. The two work tabs are brought together, so v.test moves ahead of
// a.test.
TEST(Restore, IdsComeFromTheBaseAndRepeat) {
  ManualClock clock(9);
  SavedSession s;
  s.tabs = {saved("work", "https://w.test/"), saved("default", "https://a.test/", true), saved("work", "https://v.test/")};
  s.active = 2;
  const TabList one = TabList::restore(s, kKnown, false, 3'000'000'000, clock);
  EXPECT_EQ(one.tabs().front().id, 3'000'000'001u);
  EXPECT_EQ(one.next_tab_id(), 3'000'000'004u);
  EXPECT_EQ(one.active(), 3'000'000'003u);
  EXPECT_EQ(urls(one), (std::vector<std::string>{"https://w.test/", "https://v.test/", "https://a.test/"}));
  EXPECT_EQ(TabList::restore(s, kKnown, false, 3'000'000'000, clock), one);

  // Without tabs the id counter still starts just above the base, and nothing is active.
  const TabList empty = TabList::restore(SavedSession{}, kKnown, false, 2'000'000'000, clock);
  EXPECT_TRUE(empty.tabs().empty());
  EXPECT_EQ(empty.next_tab_id(), 2'000'000'001u);
  EXPECT_EQ(empty.next_group_id(), 1u);
  EXPECT_FALSE(empty.active());
}

// Saved forms are compared, not lists, since a restored tab is asleep and an opened one need not
// be. The list holds a pin, a group, a space, a split with its own ratio and a collapsed key, but
// no private tab, which capture would leave out.
TEST(Restore, CaptureOfARestoredListIsTheSavedSession) {
  Harness h;
  for (const char* n : {"a", "b", "c", "d"}) h.open(n, "default");
  h.open("w", "work");
  h.list.set_pinned(h.id("a"), true);
  h.list.create_group(h.ids({"c", "d"}), "cd", "#E3A008");
  h.list.set_space(h.id("b"), 2);
  h.list.split_with(h.id("c"), h.id("d"));
  h.list.set_split_ratio(0.25);
  h.list.activate(h.id("d"));
  // No private tab is open, yet the collapsed name must survive the round trip.
  h.list.toggle_profile_collapsed("incognito");
  const SavedSession first = h.list.capture();
  const TabList restored = TabList::restore(first, kKnown, false, 0, h.clock);
  EXPECT_EQ(violations(restored), "");
  EXPECT_EQ(restored.capture(), first);
}

}  // namespace
}  // namespace talvo_browser::core::tabs
