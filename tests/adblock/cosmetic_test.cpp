/*
 * Builds an engine from one shared list and asks it the two questions of element hiding.
 * cosmetic() takes a page address and gives the selectors, procedural selectors and scriptlets for
 * that page; generic_selectors() takes class and id names as well and gives the general selectors
 * that hang on them. A general selector such as .ad-banner is therefore expected from the second
 * call and not from the first, while one without a class or id name to look up, such as
 * [id^="div-gpt-ad"], comes from the first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "adblock/engine.h"

namespace talvo_browser::adblock {
namespace {

// Both calls are compared without regard to the order of their results, so the expected lists must
// be written in byte order: ".promo" comes before "[id^=".
std::vector<std::string> sorted(const std::vector<std::string_view>& in) {
  std::vector<std::string> out(in.begin(), in.end());
  std::sort(out.begin(), out.end());
  return out;
}

using Texts = std::vector<std::string>;

// Both tests share this text, so a line added here can change the expected results of either. The
// pair "##.lifted" and "#@#.lifted" cancels out on every page tried.
const char* kList =
    "##.ad-banner\n"
    "##[id^=\"div-gpt-ad\"]\n"
    "##div.sponsor > span\n"
    "~quiet.org##.loud\n"
    "##.lifted\n"
    "#@#.lifted\n"
    "news.com,~m.news.com##.news-ad\n"
    "news.com#@#[id^=\"div-gpt-ad\"]\n"
    "news.com#@#.ad-banner\n"
    "shop.*##.promo\n"
    "news.com#?#.card:-abp-contains(Sponsored)\n"
    "news.com##.box:has(> .ad)\n"
    "news.com##+js(set, ads.enabled, false)\n"
    "news.com##+js(aopr, adblock)\n"
    "m.news.com#@#+js(aopr, adblock)\n"
    "video.news.com#@#+js()\n"
    "@@||plain.org^$generichide\n"
    "@@||bare.org^$ehide\n"
    "@@||whole.org^$document\n"
    "plain.org##.own\n"
    "bare.org##+js(set, x, 1)\n";

TEST(Cosmetic, PageRules) {
  Engine engine = Engine::build(kList);
  struct Case {
    const char* page;
    Texts hide;
    Texts procedural;
    Texts scriptlets;  // names
    bool generichide;
  } cases[] = {
      {"https://example.com/", {"[id^=\"div-gpt-ad\"]"}, {}, {}, false},
      {"https://www.news.com/a",
       {".news-ad"},
       {".box:has(> .ad)", ".card:-abp-contains(Sponsored)"},
       {"aopr", "set"},
       false},
      {"https://m.news.com/a", {}, {".box:has(> .ad)", ".card:-abp-contains(Sponsored)"}, {"set"}, false},
      {"https://video.news.com/a", {".news-ad"}, {".box:has(> .ad)", ".card:-abp-contains(Sponsored)"}, {}, false},
      {"https://www.shop.co.uk/", {".promo", "[id^=\"div-gpt-ad\"]"}, {}, {}, false},
      {"https://plain.org/", {".own"}, {}, {}, true},
      {"https://bare.org/", {}, {}, {"set"}, true},
      {"https://whole.org/", {}, {}, {}, true},
      {"about:blank", {"[id^=\"div-gpt-ad\"]"}, {}, {}, false},
  };
  for (const Case& c : cases) {
    CosmeticRules r = engine.cosmetic(c.page);
    EXPECT_EQ(sorted(r.hide), c.hide) << c.page;
    EXPECT_EQ(sorted(r.procedural), c.procedural) << c.page;
    Texts names;
    for (const Scriptlet& s : r.scriptlets) names.push_back(s.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.scriptlets) << c.page;
    EXPECT_EQ(r.generichide, c.generichide) << c.page;
  }
  // The table compares scriptlet names only, so the arguments are checked here: the name is split
  // off and the spaces after the commas are gone.
  CosmeticRules news = engine.cosmetic("https://news.com/");
  ASSERT_FALSE(news.scriptlets.empty());
  auto set = std::find_if(news.scriptlets.begin(), news.scriptlets.end(), [](const Scriptlet& s) { return s.name == "set"; });
  ASSERT_NE(set, news.scriptlets.end());
  EXPECT_EQ(set->args, (std::vector<std::string>{"ads.enabled", "false"}));
}

// The name "sponsor" has to find the longer selector "div.sponsor > span", and "nothing" has no
// rule. On quiet.org .loud drops out because its rule excludes that site.
TEST(Cosmetic, GenericSelectorsForNames) {
  Engine engine = Engine::build(kList);
  std::vector<std::string_view> classes = {"ad-banner", "sponsor", "loud", "lifted", "nothing"};
  std::vector<std::string_view> ids = {"x"};
  struct Case {
    const char* page;
    Texts selectors;
  } cases[] = {
      {"https://example.com/", {".ad-banner", ".loud", "div.sponsor > span"}},
      {"https://news.com/", {".loud", "div.sponsor > span"}},    // its own exception lifts .ad-banner
      {"https://quiet.org/", {".ad-banner", "div.sponsor > span"}},
      {"https://plain.org/", {}},  // generic hiding is off there
      {"https://bare.org/", {}},
      {"https://whole.org/", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sorted(engine.generic_selectors(c.page, classes, ids)), c.selectors) << c.page;
  }
  // Names are case-sensitive, as in the page.
  std::vector<std::string_view> upper = {"AD-BANNER"};
  EXPECT_TRUE(engine.generic_selectors("https://example.com/", upper, {}).empty());
}

}  // namespace
}  // namespace talvo_browser::adblock
