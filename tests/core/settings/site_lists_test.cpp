#include "core/settings/site_lists.h"

#include <gtest/gtest.h>

namespace talvo_browser::core::settings {
namespace {

using Selectors = std::vector<std::string>;

TEST(HideElement, StoresTrimmedSelectorUnderTheHostKey) {
  Settings s;
  EXPECT_TRUE(hide_element(s, " www.Shop.A.B ", " div.ad "));
  // The same selector on the same host is not stored twice, and the result says that nothing was
  // added.
  EXPECT_FALSE(hide_element(s, " www.Shop.A.B ", " div.ad "));
  EXPECT_EQ(s.hidden_elements, (HostSelectors{{"shop.a.b", {"div.ad"}}}));

  // The prefix goes before the case changes, so only a small "www." is removed.
  EXPECT_TRUE(hide_element(s, "WWW.Shop.A.B", "p"));
  EXPECT_EQ(s.hidden_elements.count("www.shop.a.b"), 1u);
  // Full Unicode lower-casing.
  EXPECT_TRUE(hide_element(s, "ÀΣ.B", "p"));
  EXPECT_EQ(s.hidden_elements.count("àσ.b"), 1u);
}

TEST(HideElement, RefusesWithoutLeavingAnEmptyEntry) {
  Settings s;
  EXPECT_FALSE(hide_element(s, "a.b", std::string(1001, 'x')));
  EXPECT_FALSE(hide_element(s, "a.b", "   "));
  EXPECT_FALSE(hide_element(s, "www.", "div"));
  EXPECT_TRUE(s.hidden_elements.empty());
  EXPECT_TRUE(hide_element(s, "a.b", std::string(1000, 'x')));

  // The 1000-byte selector above is the first entry, so 199 more fill the host to its limit of
  // 200.
  for (int i = 1; i < 200; ++i) ASSERT_TRUE(hide_element(s, "a.b", "s" + std::to_string(i)));
  EXPECT_FALSE(hide_element(s, "a.b", "one-more"));
  EXPECT_EQ(s.hidden_elements["a.b"].size(), 200u);
}

TEST(HiddenSelectors, LooksUpWithoutChangingCase) {
  Settings s;
  s.hidden_elements["shop.a.b"] = {"div"};
  EXPECT_EQ(hidden_selectors(s, "www.shop.a.b"), Selectors{"div"});
  // The prefix is stripped as often as it occurs, not just once.
  EXPECT_EQ(hidden_selectors(s, "www.www.shop.a.b"), Selectors{"div"});
  EXPECT_TRUE(hidden_selectors(s, "Shop.a.b").empty());
}

TEST(UnhideElement, RemovesExactSelectorAndEmptyHost) {
  Settings s;
  s.hidden_elements["a.b"] = {"div", "p", "div"};
  // The host is normalised but the selector is not trimmed, so " div " matches nothing. The exact
  // "div" then removes both copies.
  unhide_element(s, "www.A.B", " div ");
  EXPECT_EQ(s.hidden_elements["a.b"], (Selectors{"div", "p", "div"}));
  unhide_element(s, "www.A.B", "div");
  EXPECT_EQ(s.hidden_elements["a.b"], Selectors{"p"});
  unhide_element(s, "a.b", "p");
  EXPECT_TRUE(s.hidden_elements.empty());
  unhide_element(s, "nothing.here", "p");
}

TEST(PopupsAllowed, MatchesWithoutLeadingWww) {
  Settings s;
  s.popup_allow = {"a.b"};
  EXPECT_TRUE(popups_allowed(s, "www.a.b"));
  s.popup_allow = {"www.a.b"};
  EXPECT_TRUE(popups_allowed(s, "www.a.b"));
  EXPECT_TRUE(popups_allowed(s, "a.b"));
  EXPECT_FALSE(popups_allowed(s, "A.b"));
  s.popup_allow = {"www.", ""};
  EXPECT_FALSE(popups_allowed(s, ""));
  EXPECT_FALSE(popups_allowed(s, "www."));
}

}  // namespace
}  // namespace talvo_browser::core::settings
