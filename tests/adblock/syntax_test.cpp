/*
 * Covers the text side of filter lists, from raw lines to parsed filters, without building an
 * engine. The preprocessor tests decide which lines of a list count as rules at all. The network
 * tests then take a line apart into pattern, flags and option text, and parse that option text in
 * a second step. The cosmetic tests first look for the separator that marks such a line, then
 * parse around it, and finish with scriptlet arguments and selector keys. Most are tables in which
 * refused input sits beside accepted input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adblock/engine.h"
#include "adblock/syntax/cosmetic.h"
#include "adblock/syntax/list.h"
#include "adblock/syntax/network.h"
#include "adblock/syntax/preprocessor.h"

namespace talvo_browser::adblock::syntax {
namespace {

constexpr uint32_t bit(RequestType t) { return 1u << static_cast<unsigned>(t); }
// Shifting by the type count and subtracting one sets one low bit per request type; with 3 types
// it would give binary 111. The types must number fewer than 32 for the shift to be valid.
constexpr uint32_t kAll = (1u << kRequestTypeCount) - 1;
// What a filter applies to when it names no type: everything except popups and page documents,
// which have to be asked for.
constexpr uint32_t kDefault = kAll & ~bit(RequestType::Popup) & ~bit(RequestType::Document);

TEST(Preprocessor, Conditions) {
  std::vector<std::string> env = {"env_chromium", "ext_a"};
  // Conditions combine names from the environment with !, &&, || and parentheses; a name that is
  // not listed is false. Malformed text also gives false, so "(env_chromium" is false although the
  // name itself is set.
  struct Case {
    const char* condition;
    bool value;
  } cases[] = {
      {"env_chromium", true},
      {"env_firefox", false},
      {"!env_firefox", true},
      {"env_chromium && ext_a", true},
      {"env_chromium && !ext_a", false},
      {"env_firefox || ext_a", true},
      {"(env_firefox || ext_a) && !false", true},
      {" ! ( env_chromium ) ", false},
      {"env_chromium &&", false},  // does not parse: false
      {"(env_chromium", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(evaluate_condition(c.condition, env), c.value) << c.condition;
}

TEST(Preprocessor, BlocksNestAndElseFlips) {
  std::vector<std::string> env = {"yes"};
  // "b" is kept under yes, "c" dropped under no and "d" kept by the inner else. The outer else
  // drops "e". In the second block "f" stays out although its own condition is true, because the
  // block around it is false, and "g" goes with it. "h" follows after all blocks are closed.
  std::string list =
      "a\n!#if yes\nb\n!#if no\nc\n!#else\nd\n!#endif\n!#else\ne\n!#endif\n!#if no\n!#if yes\nf\n!#endif\ng\n!#endif\nh\n"
      "!#endif\ni\n";  // a stray endif changes nothing
  std::vector<std::string> seen;
  size_t skipped = 0;
  for_each_rule_line(list, env, [&](std::string_view line) { seen.emplace_back(line); }, skipped);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "d", "h", "i"}));
  // Lines left out by a false condition and the directives themselves are not counted as skipped.
  EXPECT_EQ(skipped, 0u);
}

TEST(ListLines, CommentsHeadersAndIncludes) {
  // The text opens with a UTF-8 byte order mark, which has to be dropped for the header line to be
  // recognised. Carriage returns and outer spaces are trimmed. "# a comment" is dropped, but
  // "##.ad" is a rule, so a leading '#' alone does not decide.
  std::string list =
      "\xef\xbb\xbf[Adblock Plus 2.0]\r\n! Title: x\r\n# a comment\r\n  ||a.com^  \r\n\r\n!#include other.txt\r\n##.ad\n";
  std::vector<std::string> seen;
  size_t skipped = 0;
  for_each_rule_line(list, {}, [&](std::string_view line) { seen.emplace_back(line); }, skipped);
  EXPECT_EQ(seen, (std::vector<std::string>{"||a.com^", "##.ad"}));
  EXPECT_EQ(skipped, 1u);  // the include that cannot be followed
}

TEST(NetworkFilter, Patterns) {
  struct Case {
    const char* line;
    bool ok;
    const char* pattern;
    uint32_t flags;
    const char* options;
    bool exception;
  } cases[] = {
      {"||ads.example.com^", true, "ads.example.com^", kHostAnchor | kSinglePart, "", false},
      {"@@||example.com/x$script", true, "example.com/x", kHostAnchor | kPlain | kSinglePart, "script", true},
      {"|https://a.com/|", true, "https://a.com/", kStartAnchor | kEndAnchor | kPlain | kSinglePart, "", false},
      {"/banner/*/img", true, "/banner/*/img", 0, "", false},
      {"*ad*", true, "ad", kPlain | kSinglePart, "", false},
      {"|*ad", true, "ad", kPlain | kSinglePart, "", false},  // a leading '*' lifts the anchor
      {"ad*|", true, "ad", kPlain | kSinglePart, "", false},
      {"/ads[0-9]+\\.js/$script", true, "ads[0-9]+\\.js", kRegex, "script", false},
      {"/ad$/", true, "ad$", kRegex, "", false},  // the '$' of the expression is no option
      {"||a.com^$removeparam=/^x$/", true, "a.com^", kHostAnchor | kSinglePart, "removeparam=/^x$/", false},
      {"$popup,third-party", true, "", kPlain | kSinglePart, "popup,third-party", false},
      {"@@", false, "", 0, "", false},
      {"*", false, "", 0, "", false},
      {"a b", false, "", 0, "", false},
      {"a|b", false, "", 0, "", false},
  };
  for (const Case& c : cases) {
    NetworkFilter f;
    ASSERT_EQ(parse_network_filter(c.line, f), c.ok) << c.line;
    // A refused line has no fields worth comparing, so the case ends here.
    if (!c.ok) continue;
    EXPECT_EQ(f.pattern, c.pattern) << c.line;
    EXPECT_EQ(f.pattern_flags, c.flags) << c.line;
    EXPECT_EQ(f.options, c.options) << c.line;
    EXPECT_EQ(f.exception, c.exception) << c.line;
  }
}

TEST(NetworkFilter, OptionTypesAndParty) {
  // The first named type replaces the default set, while "~script" takes one type away from it.
  // Some options set types themselves: csp narrows them to document and subdocument, and
  // removeparam adds document to the default. "elemhide" on an exception leaves no request types
  // and is still valid, since it acts through its page flag, whereas "script,~script" leaves
  // nothing and is refused.
  struct Case {
    const char* options;
    bool exception;
    bool ok;
    uint32_t types;
    uint32_t flags;
  } cases[] = {
      {"", false, true, kDefault, 0},
      {"script,image", false, true, bit(RequestType::Script) | bit(RequestType::Image), 0},
      {"~script", false, true, kDefault & ~bit(RequestType::Script), 0},
      {"xhr,css,frame,doc", false, true,
       bit(RequestType::XmlHttpRequest) | bit(RequestType::Stylesheet) | bit(RequestType::Subdocument) |
           bit(RequestType::Document),
       0},
      {"all", false, true, kAll, 0},
      {"popup", false, true, bit(RequestType::Popup), 0},
      {"3p", false, true, kDefault, kThirdParty},
      {"~third-party", false, true, kDefault, kFirstParty},
      {"1p", false, true, kDefault, kFirstParty},
      {"~first-party", false, true, kDefault, kThirdParty},
      {"Script,THIRD-PARTY", false, true, bit(RequestType::Script), kThirdParty},
      {"document", true, true, bit(RequestType::Document), kPageDocument},
      {"elemhide", true, true, 0, kPageElemHide},
      {"ghide", true, true, 0, kPageGenericHide},
      {"genericblock,script", true, true, bit(RequestType::Script), kPageGenericBlock},
      {"elemhide", false, false, 0, 0},  // page options belong to exceptions
      {"csp=script-src 'none'", false, true, bit(RequestType::Document) | bit(RequestType::Subdocument), kCsp},
      {"csp", false, false, 0, 0},
      {"csp", true, true, bit(RequestType::Document) | bit(RequestType::Subdocument), kCsp},
      {"script,redirect=noop.js:5", false, true, bit(RequestType::Script), kRedirect},
      {"redirect-rule=noop.js", false, true, kDefault, kRedirectRule},
      {"rewrite=abp-resource:blank-js", false, true, kDefault, kRedirect},
      {"rewrite=https://x", false, false, 0, 0},
      {"removeparam", false, true, kDefault | bit(RequestType::Document), kRemoveParam},
      {"important,match-case,badfilter", false, true, kDefault, kImportant | kMatchCase | kBadFilter},
      {"webrtc", false, false, 0, 0},
      {"~important", false, false, 0, 0},
      {"script,~script", false, false, 0, 0},  // nothing left
      {"domain=", false, false, 0, 0},
      {"domain=a.com||b.com", false, false, 0, 0},
      {"csp=a,redirect=b", false, false, 0, 0},
  };
  // Each case parses into a fresh object, so flags from one row cannot hide a missing flag in the
  // next.
  for (const Case& c : cases) {
    NetworkOptions o;
    ASSERT_EQ(parse_network_options(c.options, c.exception, o), c.ok) << c.options;
    if (!c.ok) continue;
    EXPECT_EQ(o.types, c.types) << c.options;
    EXPECT_EQ(o.flags, c.flags) << c.options;
  }
}

TEST(NetworkFilter, OptionValues) {
  // One object goes through all the calls in this test, so each parse must clear what the one
  // before it left behind; the exact type check after removeparam depends on that.
  NetworkOptions o;
  // '|' separates the entries and '~' sends one to the matching not_ list without the sign. Order
  // within each list is kept, and "to" may begin with an excluded entry.
  ASSERT_TRUE(parse_network_options("domain=a.com|~b.a.com|shop.*,to=~x.org|y.org,denyallow=z.net|w.net", false, o));
  EXPECT_EQ(o.domains, (std::vector<std::string_view>{"a.com", "shop.*"}));
  EXPECT_EQ(o.not_domains, (std::vector<std::string_view>{"b.a.com"}));
  EXPECT_EQ(o.to, (std::vector<std::string_view>{"y.org"}));
  EXPECT_EQ(o.not_to, (std::vector<std::string_view>{"x.org"}));
  EXPECT_EQ(o.denyallow, (std::vector<std::string_view>{"z.net", "w.net"}));
  EXPECT_TRUE(o.flags & kIncludesDomains);

  ASSERT_TRUE(parse_network_options("redirect=noop.js:10", false, o));
  // The number after the colon is split off as the priority, so "noop.js:10" leaves the resource
  // name "noop.js" and 10.
  EXPECT_EQ(o.value, "noop.js");
  EXPECT_EQ(o.priority, 10);
  // A comma inside a value does not start an option.
  ASSERT_TRUE(parse_network_options("removeparam=/^utm_[a-z]{1,3}$/,xhr", false, o));
  // The comma in {1,3} and the '$' before the closing slash stay in the value; only the comma
  // after that slash starts the next option, xhr.
  EXPECT_EQ(o.value, "/^utm_[a-z]{1,3}$/");
  EXPECT_EQ(o.types, bit(RequestType::XmlHttpRequest));
  ASSERT_TRUE(parse_network_options("method=get|post", false, o));
  // method_bit takes names in either case: "post" in the filter and "POST" here give the same bit.
  EXPECT_EQ(o.methods, method_bit("get") | method_bit("POST"));
  ASSERT_TRUE(parse_network_options("method=~get", false, o));
  // With only an excluded method given, the others are let through, so head is set although it was
  // not named.
  EXPECT_FALSE(o.methods & method_bit("get"));
  EXPECT_TRUE(o.methods & method_bit("head"));
  EXPECT_FALSE(parse_network_options("method=fly", false, o));
}

TEST(CosmeticFilter, Lines) {
  // The separator alone does not settle the kind: "div:has(> .ad)" after a plain "##" is still
  // procedural because of its body. An empty "+js()" is valid on an exception and refused
  // elsewhere. A lone "~" in the host list makes the line invalid; it is not passed over as an
  // empty host.
  struct Case {
    const char* line;
    bool ok;
    CosmeticKind kind;
    bool exception;
    const char* body;
    std::vector<std::string_view> hosts, not_hosts;
  } cases[] = {
      {"##.ad", true, CosmeticKind::Hide, false, ".ad", {}, {}},
      {"a.com,~b.a.com##div.ad > span", true, CosmeticKind::Hide, false, "div.ad > span", {"a.com"}, {"b.a.com"}},
      {"~a.com##.ad", true, CosmeticKind::Hide, false, ".ad", {}, {"a.com"}},
      {"shop.*#@#.promo", true, CosmeticKind::Hide, true, ".promo", {"shop.*"}, {}},
      {"a.com#?#div:-abp-contains(Ad)", true, CosmeticKind::Procedural, false, "div:-abp-contains(Ad)", {"a.com"}, {}},
      {"a.com#@?#div:has-text(x)", true, CosmeticKind::Procedural, true, "div:has-text(x)", {"a.com"}, {}},
      {"a.com##div:has(> .ad)", true, CosmeticKind::Procedural, false, "div:has(> .ad)", {"a.com"}, {}},
      {"a.com##+js(set, x, 1)", true, CosmeticKind::Scriptlet, false, "set, x, 1", {"a.com"}, {}},
      {"a.com#@#+js()", true, CosmeticKind::Scriptlet, true, "", {"a.com"}, {}},
      {"a.com##+js()", false, CosmeticKind::Hide, false, "", {}, {}},
      {"a.com##^script:has-text(x)", false, CosmeticKind::Hide, false, "", {}, {}},
      {"a.com#$#abort-on-property-read x", false, CosmeticKind::Hide, false, "", {}, {}},
      {"a.com#%#window.x=1", false, CosmeticKind::Hide, false, "", {}, {}},
      {"##.a{color:red}", false, CosmeticKind::Hide, false, "", {}, {}},  // would break out of a style rule
      {"a.com##", false, CosmeticKind::Hide, false, "", {}, {}},
      {"a.com,~##.x", false, CosmeticKind::Hide, false, "", {}, {}},
  };
  for (const Case& c : cases) {
    std::string_view line = c.line;
    size_t sep = find_cosmetic_separator(line);
    // The separator must be found even in lines that are refused later, so their refusal comes
    // from parse_cosmetic_filter and not from the search.
    ASSERT_NE(sep, std::string_view::npos) << c.line;
    CosmeticFilter f;
    ASSERT_EQ(parse_cosmetic_filter(line, sep, f), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(f.kind, c.kind) << c.line;
    EXPECT_EQ(f.exception, c.exception) << c.line;
    EXPECT_EQ(f.body, c.body) << c.line;
    EXPECT_EQ(f.hosts, c.hosts) << c.line;
    EXPECT_EQ(f.not_hosts, c.not_hosts) << c.line;
  }
  // A '#' after something that cannot be a host list belongs to a network filter.
  for (const char* line : {"||a.com/#ads", "/page#@#x", "&ad=##"}) {
    EXPECT_EQ(find_cosmetic_separator(line), std::string_view::npos) << line;
  }
}

TEST(CosmeticFilter, ScriptletArguments) {
  EXPECT_EQ(scriptlet_arguments("set, x.y, true"), (std::vector<std::string>{"set", "x.y", "true"}));
  // The outer single quotes are removed and the double quotes inside them stay, as they are part
  // of the argument.
  EXPECT_EQ(scriptlet_arguments("rmnt, script, '\"v4ac1eiZr0\"'"),
            (std::vector<std::string>{"rmnt", "script", "\"v4ac1eiZr0\""}));
  // An escaped comma belongs to the argument and loses its backslash, giving "a, b" as one entry.
  EXPECT_EQ(scriptlet_arguments("aost, a\\, b, c"), (std::vector<std::string>{"aost", "a, b", "c"}));
  // The blank between two commas is kept as an empty argument; dropping it would move "reload" one
  // position forward.
  EXPECT_EQ(scriptlet_arguments("set-cookie, GPC, 1, , reload"),
            (std::vector<std::string>{"set-cookie", "GPC", "1", "", "reload"}));
  // Empty text gives no arguments at all, not a single empty one.
  EXPECT_TRUE(scriptlet_arguments("").empty());
}

TEST(CosmeticFilter, SelectorKeys) {
  // The key is a class or id that an element must have for the selector to match, taken from the
  // first compound; a leading tag name is passed over, so "div.sponsored[data-x]" gives
  // "sponsored". Kind 0 with an empty key means no such name could be relied on. The dot in
  // [href*=".x"] is inside an attribute value and names no class.
  struct Case {
    const char* selector;
    char kind;
    const char* key;
  } cases[] = {
      {".ad-banner", '.', "ad-banner"},
      {"#ad_top > div", '#', "ad_top"},
      {"div.sponsored[data-x]", '.', "sponsored"},
      {"ins.adsbygoogle[data-ad-client]", '.', "adsbygoogle"},
      {"a[href*=\".x\"]", 0, ""},
      {"div > .ad", 0, ""},          // the first compound has no class
      {".a, .b", 0, ""},             // either part may match
      {"div:not(.x)", 0, ""},
      {".\\31 23", 0, ""},           // escaped names stay generic
  };
  for (const Case& c : cases) {
    // Starts at a value that is no valid result, so selector_key has to write the 0 itself when it
    // finds no key.
    char kind = 1;
    EXPECT_EQ(selector_key(c.selector, kind), c.key) << c.selector;
    EXPECT_EQ(kind, c.kind) << c.selector;
  }
}

}  // namespace
}  // namespace talvo_browser::adblock::syntax
