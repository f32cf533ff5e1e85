/*
 * Builds small engines from filter text and checks the verdict on made-up requests: the decision,
 * the filter that decided it, and the extras such as redirect, csp and removeparam. Most tests
 * hand a list and a table of cases to check(), which compares the decision and the filter's text.
 * Tests that look at the other parts of a verdict, or at the build's statistics, build their own
 * engine and mostly ask through match_one(). No engine is shared between tests, but filters within
 * one list do act on each other.
 */
#include "adblock/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace talvo_browser::adblock {
namespace {

using D = Decision;
using T = RequestType;

// One request and the verdict it must get. There is no field for the method, so a case that needs
// one builds its Request by hand.
struct Case {
  const char* url;
  const char* source;
  RequestType type;
  Decision decision;
  const char* filter;  // the deciding filter's text ("" for none)
};

// One engine serves the whole table, so a filter added for one case can change the result of
// another. The verdict holds a reference and not text, which is why the filter is compared through
// filter_text; with no deciding filter that gives "".
void check(std::string_view list, std::initializer_list<Case> cases) {
  Engine engine = Engine::build(list);
  for (const Case& c : cases) {
    Request r;
    r.url = c.url;
    r.source_url = c.source;
    r.type = c.type;
    Verdict v = engine.match(r);
    EXPECT_EQ(v.decision, c.decision) << c.url << " from " << c.source;
    EXPECT_EQ(engine.filter_text(v.filter), c.filter) << c.url << " from " << c.source;
  }
}

TEST(Engine, BlocksAllowsAndNamesTheFilter) {
  check(
      "||ads.example.com^\n"
      "||tracker.net^$third-party\n"
      "/banner/*\n"
      "@@||ads.example.com/ok/\n"
      "@@||tracker.net^$script\n",
      {
          {"https://ads.example.com/x.js", "https://site.org/", T::Script, D::Block, "||ads.example.com^"},
          {"https://cdn.ads.example.com/x.js", "https://site.org/", T::Script, D::Block, "||ads.example.com^"},
          {"https://ads.example.com/ok/x.js", "https://site.org/", T::Script, D::Allow, "@@||ads.example.com/ok/"},
          {"https://tracker.net/p.gif", "https://site.org/", T::Image, D::Block, "||tracker.net^$third-party"},
          {"https://a.tracker.net/p.gif", "https://tracker.net/", T::Image, D::None, ""},
          {"https://tracker.net/t.js", "https://site.org/", T::Script, D::Allow, "@@||tracker.net^$script"},
          {"https://site.org/banner/1.gif", "https://site.org/", T::Image, D::Block, "/banner/*"},
          {"https://site.org/banners/1.gif", "https://site.org/", T::Image, D::None, ""},
      });
}

// A filter without a type option covers ordinary page requests but neither top documents nor
// popups, which have to be named or taken in by $all. Naming one type leaves the rest out:
// "||d.com^$document" blocks the page d.com but not its script. "$~script" works the other way and
// keeps the other ordinary types, such as the stylesheet.
TEST(Engine, RequestTypes) {
  check(
      "||a.com^\n"
      "||b.com^$script,image\n"
      "||c.com^$~script\n"
      "||d.com^$document\n"
      "||e.com^$popup\n"
      "||f.com^$all\n",
      {
          {"https://a.com/", "https://s.org/", T::Subdocument, D::Block, "||a.com^"},
          {"https://a.com/", "", T::Document, D::None, ""},  // top documents need $document
          {"https://a.com/", "https://s.org/", T::Popup, D::None, ""},
          {"https://b.com/x", "https://s.org/", T::Image, D::Block, "||b.com^$script,image"},
          {"https://b.com/x", "https://s.org/", T::Font, D::None, ""},
          {"https://c.com/x", "https://s.org/", T::Script, D::None, ""},
          {"https://c.com/x", "https://s.org/", T::Stylesheet, D::Block, "||c.com^$~script"},
          {"https://d.com/", "", T::Document, D::Block, "||d.com^$document"},
          {"https://d.com/x.js", "https://s.org/", T::Script, D::None, ""},
          {"https://e.com/", "https://s.org/", T::Popup, D::Block, "||e.com^$popup"},
          {"https://f.com/", "", T::Document, D::Block, "||f.com^$all"},
          {"https://f.com/", "https://s.org/", T::Popup, D::Block, "||f.com^$all"},
      });
  // Several names can lead to one type; "fetch" reads as XmlHttpRequest, so filters for that type
  // also cover fetch requests.
  EXPECT_EQ(request_type_from_text("sub_frame"), T::Subdocument);
  EXPECT_EQ(request_type_from_text("main_frame"), T::Document);
  EXPECT_EQ(request_type_from_text("fetch"), T::XmlHttpRequest);
  EXPECT_EQ(request_type_from_text("beacon"), T::Ping);
  EXPECT_EQ(request_type_from_text("csp_report"), T::Other);
}

// Two hosts are one party when they share the registrable domain, not merely the ending.
// a.example.co.uk and b.example.co.uk both reduce to example.co.uk and are first party;
// other.co.uk shares just the public suffix co.uk and is third party.
TEST(Engine, PartyIsDecidedBySite) {
  check(
      "||cdn.net^$third-party\n"
      "/own.js$first-party\n",
      {
          {"https://x.cdn.net/a", "https://www.cdn.net/", T::Script, D::None, ""},
          {"https://x.cdn.net/a", "https://cdn.org/", T::Script, D::Block, "||cdn.net^$third-party"},
          {"https://x.cdn.net/a", "", T::Script, D::Block, "||cdn.net^$third-party"},  // no page: third party
          {"https://a.example.co.uk/own.js", "https://b.example.co.uk/", T::Script, D::Block, "/own.js$first-party"},
          {"https://a.example.co.uk/own.js", "https://other.co.uk/", T::Script, D::None, ""},
      });
}

// The closest named domain wins over a wider one, whatever the order: under "~a.com|x.a.com" the
// page y.x.a.com is blocked by its nearer entry, while a.com itself is not. A list with a positive
// entry needs a page to match, so an empty source gives nothing; a list of exclusions alone
// applies there too. $to looks at the address requested instead of the page, and denyallow spares
// requests to the hosts it names, with their subdomains.
TEST(Engine, DomainOptions) {
  check(
      "/ad.js$domain=a.com|~safe.a.com\n"
      "/shop.js$domain=shop.*\n"
      "/not.js$domain=~b.com\n"
      "/inc.js$domain=~a.com|x.a.com\n"
      "/to.js$to=cdn.com|~img.cdn.com\n"
      "/deny.js$domain=s.org,denyallow=ok.com\n"
      "/from.js$from=a.com\n",
      {
          {"https://t.net/ad.js", "https://a.com/", T::Script, D::Block, "/ad.js$domain=a.com|~safe.a.com"},
          {"https://t.net/ad.js", "https://www.a.com/", T::Script, D::Block, "/ad.js$domain=a.com|~safe.a.com"},
          {"https://t.net/ad.js", "https://safe.a.com/", T::Script, D::None, ""},
          {"https://t.net/ad.js", "https://z.safe.a.com/", T::Script, D::None, ""},
          {"https://t.net/ad.js", "https://b.com/", T::Script, D::None, ""},
          {"https://t.net/ad.js", "", T::Script, D::None, ""},
          {"https://t.net/shop.js", "https://www.shop.co.uk/", T::Script, D::Block, "/shop.js$domain=shop.*"},
          {"https://t.net/shop.js", "https://shop.de/", T::Script, D::Block, "/shop.js$domain=shop.*"},
          {"https://t.net/shop.js", "https://shop.example.de/", T::Script, D::None, ""},
          {"https://t.net/not.js", "https://c.com/", T::Script, D::Block, "/not.js$domain=~b.com"},
          {"https://t.net/not.js", "", T::Script, D::Block, "/not.js$domain=~b.com"},
          {"https://t.net/not.js", "https://m.b.com/", T::Script, D::None, ""},
          {"https://t.net/inc.js", "https://y.x.a.com/", T::Script, D::Block, "/inc.js$domain=~a.com|x.a.com"},
          {"https://t.net/inc.js", "https://a.com/", T::Script, D::None, ""},
          {"https://cdn.com/to.js", "https://s.org/", T::Script, D::Block, "/to.js$to=cdn.com|~img.cdn.com"},
          {"https://img.cdn.com/to.js", "https://s.org/", T::Script, D::None, ""},
          {"https://other.com/to.js", "https://s.org/", T::Script, D::None, ""},
          {"https://t.com/deny.js", "https://s.org/", T::Script, D::Block, "/deny.js$domain=s.org,denyallow=ok.com"},
          {"https://cdn.ok.com/deny.js", "https://s.org/", T::Script, D::None, ""},
          {"https://t.net/from.js", "https://m.a.com/", T::Script, D::Block, "/from.js$from=a.com"},
          {"https://t.net/from.js", "https://b.com/", T::Script, D::None, ""},
      });
}

// Shows the order of strength: an exception lifts a plain block, $important withstands that
// exception, and a $document exception for the page outranks both. That last one goes by the
// source, so opening trusted.org itself, with no source, gives None and not Allow. $genericblock
// switches off the filters without a domain on quiet.org, yet the one that names quiet.org still
// blocks.
TEST(Engine, ImportantPageExceptionsAndGenericBlock) {
  check(
      "||ads.com^$important\n"
      "@@||ads.com^\n"
      "||track.com^\n"
      "@@||track.com^\n"
      "@@||trusted.org^$document\n"
      "/generic-ad.\n"
      "/specific-ad.$domain=quiet.org\n"
      "@@||quiet.org^$genericblock\n",
      {
          {"https://ads.com/x", "https://s.org/", T::Script, D::Block, "||ads.com^$important"},
          {"https://track.com/x", "https://s.org/", T::Script, D::Allow, "@@||track.com^"},
          // A page allowed as a whole allows all its requests, important ones too.
          {"https://ads.com/x", "https://www.trusted.org/", T::Script, D::Allow, "@@||trusted.org^$document"},
          {"https://trusted.org/", "", T::Document, D::None, ""},
          {"https://c.net/generic-ad.js", "https://s.org/", T::Script, D::Block, "/generic-ad."},
          {"https://c.net/generic-ad.js", "https://quiet.org/", T::Script, D::None, ""},
          {"https://c.net/specific-ad.js", "https://quiet.org/", T::Script, D::Block, "/specific-ad.$domain=quiet.org"},
      });
}

// $badfilter cancels the filter with the same pattern and options, even when these are written in
// another order: "script,domain=a.com|b.com" is cancelled by "domain=b.com|a.com,script". Without
// $match-case, adframe.html would be blocked just like AdFrame.html.
TEST(Engine, BadfilterMatchCaseAndMethod) {
  check(
      "||gone.com^\n"
      "||gone.com^$badfilter\n"
      "/ads.js$script,domain=a.com|b.com\n"
      "/ads.js$domain=b.com|a.com,script,badfilter\n"
      "/AdFrame.$match-case\n"
      "/post-only$method=post\n"
      "/no-head$method=~head\n",
      {
          {"https://gone.com/x", "https://s.org/", T::Script, D::None, ""},
          {"https://t.net/ads.js", "https://a.com/", T::Script, D::None, ""},
          {"https://t.net/AdFrame.html", "https://s.org/", T::Subdocument, D::Block, "/AdFrame.$match-case"},
          {"https://t.net/adframe.html", "https://s.org/", T::Subdocument, D::None, ""},
          {"https://t.net/post-only", "https://s.org/", T::XmlHttpRequest, D::None, ""},  // method "get"
          {"https://t.net/no-head", "https://s.org/", T::XmlHttpRequest, D::Block, "/no-head$method=~head"},
      });
  // The table cannot set a method, so the positive half of $method=post is checked here. The
  // request says "POST" and the filter "post": case must not matter.
  Engine engine = Engine::build("/post-only$method=post\n");
  Request r{"https://t.net/post-only", "https://s.org/", T::XmlHttpRequest, "POST"};
  EXPECT_EQ(engine.match(r).decision, D::Block);
}

// Expressions ignore case unless $match-case is given, so the upper-case .XYZ address is blocked
// although the pattern says [a-z]. The host abc.xyz has three letters where eight are needed. For
// the back-reference, 77 repeats its digit and 78 does not. The broken last line must not keep the
// other expressions from working.
TEST(Engine, RegularExpressions) {
  check(
      "/^https?:\\/\\/[a-z]{8,}\\.xyz\\//$script\n"
      "/\\/pix(?=\\d)/\n"              // look-ahead: RE2 refuses it, PCRE2 takes it
      "/\\/(\\d)\\1\\.png/\n"            // a back-reference, the same
      "/MixedCase[0-9]/$match-case\n"
      "/([a-z/\n",                      // broken: inert
      {
          {"https://abcdefghij.xyz/a.js", "https://s.org/", T::Script, D::Block, "/^https?:\\/\\/[a-z]{8,}\\.xyz\\//$script"},
          {"https://ABCDEFGHIJ.XYZ/a.js", "https://s.org/", T::Script, D::Block, "/^https?:\\/\\/[a-z]{8,}\\.xyz\\//$script"},
          {"https://abc.xyz/a.js", "https://s.org/", T::Script, D::None, ""},
          {"https://t.net/pix7.gif", "https://s.org/", T::Image, D::Block, "/\\/pix(?=\\d)/"},
          {"https://t.net/pixa.gif", "https://s.org/", T::Image, D::None, ""},
          {"https://t.net/77.png", "https://s.org/", T::Image, D::Block, "/\\/(\\d)\\1\\.png/"},
          {"https://t.net/78.png", "https://s.org/", T::Image, D::None, ""},
          {"https://t.net/MixedCase1", "https://s.org/", T::Image, D::Block, "/MixedCase[0-9]/$match-case"},
          {"https://t.net/mixedcase1", "https://s.org/", T::Image, D::None, ""},
      });
}

// For tests that look beyond the decision and the filter, or that keep one engine across several
// requests so its counters can be followed.
Verdict match_one(const Engine& engine, const char* url, const char* source, RequestType type) {
  Request r;
  r.url = url;
  r.source_url = source;
  r.type = type;
  return engine.match(r);
}

TEST(Engine, ARunawayExpressionStopsAtItsLimitAndDoesNotMatch) {
  // Nested repeats that backtrack without end on a long run of "a" that is not followed by
  // the end; the look-ahead keeps RE2 from taking it.
  Engine engine = Engine::build("/(?=a)(a+)+$/\n/\\/pix(?=\\d)/\n");
  const std::string address = "https://t.net/?q=" + std::string(4096, 'a') + "!";
  // The second round hits the limit again; the count below must stay at one, because it counts
  // filters and not failed attempts.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(match_one(engine, address.c_str(), "https://s.org/", T::Image).decision, D::None);
  }
  EXPECT_EQ(engine.stats().regex_over_limit, 1u);  // one filter, counted once
  // The other expression is untouched by it.
  EXPECT_EQ(match_one(engine, "https://t.net/pix7.gif", "https://s.org/", T::Image).decision, D::Block);
  // Here the run of "a" reaches the end, so the same expression matches quickly. Hitting the limit
  // once must not switch the filter off for later addresses.
  EXPECT_EQ(match_one(engine, "https://t.net/?q=aaaa", "https://s.org/", T::Image).decision, D::Block);
  EXPECT_EQ(engine.stats().regex_over_limit, 1u);
}

// Keeps blocking and redirecting apart. A $redirect filter does both, while a $redirect-rule only
// names the replacement for a request that something else blocks. For b.js the rule with priority
// 10 would beat the one with 5, but an exception names better.js, so noop.js is left. For e.js a
// bare $redirect exception takes away the redirect and leaves the block.
TEST(Engine, Redirects) {
  Engine engine = Engine::build(
      "||ads.com/a.js$script,redirect=noop.js\n"
      "||ads.com/b.js$script\n"
      "||ads.com/b.js$script,redirect-rule=noop.js:5\n"
      "||ads.com/b.js$script,redirect-rule=better.js:10\n"
      "||ads.com/c.js$redirect-rule=noop.js\n"
      "||ads.com/d.js$rewrite=abp-resource:blank-js\n"
      "||ads.com/e.js$redirect=noop.js\n"
      "@@||ads.com/e.js$redirect\n"
      "@@||ads.com/b.js$redirect-rule=better.js\n");
  struct Case {
    const char* url;
    Decision decision;
    const char* redirect;
  } cases[] = {
      {"https://ads.com/a.js", D::Block, "noop.js"},
      {"https://ads.com/b.js", D::Block, "noop.js"},  // better.js is lifted
      {"https://ads.com/c.js", D::None, ""},          // nothing blocks it
      {"https://ads.com/d.js", D::Block, "blank-js"},
      {"https://ads.com/e.js", D::Block, ""},         // blocked, but not redirected
  };
  for (const Case& c : cases) {
    Verdict v = match_one(engine, c.url, "https://s.org/", T::Script);
    EXPECT_EQ(v.decision, c.decision) << c.url;
    EXPECT_EQ(v.redirect, c.redirect) << c.url;
  }
}

// Both options add to a verdict without deciding it, so the decision stays None. An exception with
// a value lifts that value alone, and one without a value lifts them all: /free loses just the
// worker-src policy, /open loses both.
TEST(Engine, CspAndRemoveParam) {
  Engine engine = Engine::build(
      "||a.com^$csp=script-src 'self'\n"
      "||a.com^$csp=worker-src 'none'\n"
      "@@||a.com/free^$csp=worker-src 'none'\n"
      "@@||a.com/open^$csp\n"
      "$removeparam=utm_source\n"
      "||b.com^$removeparam\n"
      "@@||b.com/keep^$removeparam\n");
  Verdict v = match_one(engine, "https://a.com/", "", T::Document);
  EXPECT_EQ(v.decision, D::None);
  // Policies that apply together are joined with a comma and a space, and the comparison also
  // fixes their order.
  EXPECT_EQ(v.csp, "script-src 'self', worker-src 'none'");
  EXPECT_EQ(match_one(engine, "https://a.com/free", "", T::Document).csp, "script-src 'self'");
  EXPECT_EQ(match_one(engine, "https://a.com/open", "", T::Document).csp, "");
  EXPECT_EQ(match_one(engine, "https://a.com/x.js", "https://a.com/", T::Script).csp, "");  // documents only

  EXPECT_EQ(match_one(engine, "https://s.org/?utm_source=x", "", T::Document).removeparam,
            (std::vector<std::string_view>{"utm_source"}));
  // The empty string stands for the bare $removeparam, which names no parameter. It comes
  // alongside "utm_source" because the general filter applies on b.com too; the list is sorted
  // first so that the engine's order does not matter.
  std::vector<std::string_view> both = match_one(engine, "https://b.com/?q=1", "", T::Document).removeparam;
  std::sort(both.begin(), both.end());
  EXPECT_EQ(both, (std::vector<std::string_view>{"", "utm_source"}));
  // The bare exception clears both entries, the general "utm_source" included.
  EXPECT_TRUE(match_one(engine, "https://b.com/keep?q=1", "", T::Document).removeparam.empty());
}

// The engine is built from two texts, and the statistics cover both together. The header, the
// comment and the lines inside "!#if false" count neither as rules nor as skipped. A repeated
// filter counts once, and a filter cancelled by $badfilter is left out along with the line that
// cancels it. So two network rules and one cosmetic rule make three.
TEST(Engine, CountsRulesAndSkippedLines) {
  Engine engine = Engine::build(std::vector<std::string_view>{
      "[Adblock Plus 2.0]\n! comment\n||a.com^\n||a.com^\n##.ad\nbad option$nonsense\n||b.com^$frobnicate\n"
      "a.com#$#snippet\n||c.com^\n||c.com^$badfilter\n",
      "!#if false\n||hidden.com^\n!#endif\n@@||d.com^\n"});
  BuildStats s = engine.stats();
  EXPECT_EQ(s.network, 2u);   // ||a.com^ once, @@||d.com^; ||c.com^ is cancelled
  EXPECT_EQ(s.cosmetic, 1u);
  EXPECT_EQ(s.rules, 3u);
  EXPECT_EQ(s.skipped, 3u);   // the space, the unknown option, the foreign snippet
  EXPECT_EQ(match_one(engine, "https://hidden.com/", "https://s.org/", T::Script).decision, D::None);

  // An engine that was never built from a list must still answer: zero statistics and no decision.
  Engine empty;
  EXPECT_EQ(empty.stats(), BuildStats{});
  EXPECT_EQ(match_one(empty, "https://a.com/", "https://s.org/", T::Script).decision, D::None);
}

// The malformed addresses serve as both request and page, so both ways through the address
// handling are tried: empty, without a scheme, without a host, with a port out of range, with an
// unclosed bracket, and with bytes that are not valid UTF-8. The loop checks no verdict; it passes
// if each call returns.
TEST(Engine, OddAddressesAreHandled) {
  Engine engine = Engine::build("||a.com^\n/x\n|about:\n");
  for (const char* url : {"", "a.com", "https://", "about:blank", "://a.com", "https://a.com:99999999/",
                          "https://[::1/", "https://a.com/\xff\xfe"}) {
    Verdict v = match_one(engine, url, url, T::Other);
    (void)v;  // no crash; a few of these do match, which is fine
  }
  // "|about:" is anchored to the start of the address, so it can match one that has no host.
  EXPECT_EQ(match_one(engine, "about:blank", "", T::Other).decision, D::Block);
  // The index is far beyond the three filters in the list; the lookup has to give empty text
  // instead of reading past its end.
  EXPECT_EQ(engine.filter_text(FilterRef{FilterRef::Kind::Filter, 12345}), "");  // a ref from elsewhere
}

}  // namespace
}  // namespace talvo_browser::adblock
