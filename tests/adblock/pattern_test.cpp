/*
 * Exercises the step from filter text and address to a match, and the tokens that let a filter be
 * looked up without trying it on every address. Filters are parsed by the syntax code and
 * addresses split by split_address, then both go to the matcher. The full search is checked
 * against a table and then serves as the reference for matching at a token. Splitting is compared
 * with the URL parser, and token extraction with hand-written lists. The tie between them is that
 * a filter may only be filed under tokens that a matching address must contain.
 */
#include "adblock/pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "adblock/context.h"
#include "adblock/hash.h"
#include "adblock/syntax/network.h"
#include "test_support.h"
#include "url/url.h"

#include <nlohmann/json.hpp>

namespace talvo_browser::adblock {
namespace {

// Pattern matching through the filter syntax, on the lower-cased address.
bool matches(std::string_view filter, std::string_view url) {
  // A filter that does not parse counts as no match. The host offsets from split_address go along
  // with the address, because a host anchor may only match inside that range.
  syntax::NetworkFilter f;
  if (!syntax::parse_network_filter(filter, f)) return false;
  std::string lower;
  Address a;
  split_address(url, lower, a);
  return match_pattern(f.pattern, f.pattern_flags, a.lower, a.host_begin, a.host_end);
}

TEST(Pattern, AnchorsWildcardsAndSeparators) {
  // For "||a.com^" on a.com.evil.org the text fits as far as "a.com", but the next character is
  // '.', which is no separator, so the match fails. With :8080 the next character is ':', which is
  // one.
  struct Case {
    const char* filter;
    const char* url;
    bool match;
  } cases[] = {
      {"/banner/*", "https://a.com/img/banner/1.gif", true},
      {"/banner/*", "https://a.com/img/banners/1.gif", false},
      {"|https://a.com", "https://a.com/x", true},
      {"|https://a.com", "http://x.org/?u=https://a.com", false},
      {".gif|", "https://a.com/x.gif", true},
      {".gif|", "https://a.com/x.gif?y", false},
      {"||a.com^", "https://a.com/", true},
      {"||a.com^", "https://sub.a.com:8080/x", true},
      {"||a.com^", "https://a.com", true},         // '^' stands for the end too
      {"||a.com^", "https://ba.com/", false},       // not at a label start
      {"||a.com^", "https://a.com.evil.org/", false},
      {"||a.com^", "https://x.org/?r=https://a.com/", false},  // only in the host
      {"||a.com/ads/*.js", "https://cdn.a.com/ads/x/y.js", true},
      {"||a.com/ads/*.js", "https://cdn.a.com/ad/x/y.js", false},
      {"ad^", "https://a.com/ad?x", true},
      {"ad^", "https://a.com/ad-x", false},         // '-' is no separator
      {"ad^", "https://a.com/ad", true},
      {"^ad^", "https://a.com/x/ad/y", true},
      {"a*b*c", "https://x.org/aXbYc", true},
      {"a*b*c", "https://x.org/aXcYb", false},
      {"/x*.js|", "https://a.com/x1.js", true},
      {"/x*.js|", "https://a.com/x1.js.map", false},
      {"|https://*.js^|", "https://a.com/a.js", true},
      {"||a.com^|", "https://a.com/", true},
      {"||a.com^|", "https://a.com/x", false},
      {"AD.GIF", "https://a.com/ad.gif", true},      // patterns are read without case
      {"&ad_type=", "https://a.com/?x=1&ad_type=2", true},
      {"||1.2.3.4^", "http://1.2.3.4:81/", true},
  };
  for (const Case& c : cases) {
    // The builder lower-cases patterns; do the same here.
    std::string filter = c.filter;
    // split_address lower-cases the address, so "AD.GIF" could never be found in it unless the
    // pattern were folded as well. The failure message still prints the filter as written.
    std::transform(filter.begin(), filter.end(), filter.begin(), [](char ch) { return to_lower_ascii(ch); });
    EXPECT_EQ(matches(filter, c.url), c.match) << c.filter << " on " << c.url;
  }
}

// Matching in place at a token gives the search's answer: for each token the pattern
// may be filed under, some occurrence of it in the address matches exactly when the
// pattern does.
TEST(Pattern, MatchingAtATokenAgreesWithTheSearch) {
  const char* filters[] = {"||a.com^", "||a.com/ads/*.js", "/x*.js|", "ad^", "^ad^", "|https://a.com", ".gif|",
                           "&ad_type=", "/ad/*/banner^", "a*b*c", "||1.2.3.4^", "/ad|"};
  const char* urls[] = {"https://a.com/", "https://sub.a.com:8080/x", "https://ba.com/", "https://cdn.a.com/ads/x/y.js",
                        "https://a.com/x1.js", "https://a.com/ad?x", "https://a.com/x/ad/y", "https://a.com/x.gif",
                        "https://a.com/?x=1&ad_type=2", "https://t.net/ad/1/banner", "https://t.net/ad/ad/ad",
                        "https://x.org/aXbYc", "http://1.2.3.4:81/", "https://a.com/x/ad"};
  for (const char* filter : filters) {
    syntax::NetworkFilter f;
    ASSERT_TRUE(syntax::parse_network_filter(filter, f));
    std::vector<PatternToken> tokens;
    // Each token carries its hash and its offset in the pattern, and the offset is what later
    // lines the pattern up with the address. "a*b*c" yields no token, since its runs all touch a
    // wildcard or an open end, so the inner loop has nothing to compare for it.
    pattern_tokens(f.pattern, f.pattern_flags, tokens);
    for (const char* url : urls) {
      std::string lower;
      Address a;
      split_address(url, lower, a);
      // The plain search over the whole address is the reference answer.
      bool want = match_pattern(f.pattern, f.pattern_flags, a.lower, a.host_begin, a.host_end);
      TokenList list;
      address_tokens(a.lower, list);
      for (const PatternToken& t : tokens) {
        bool got = false;
        for (size_t i = 0; i < list.count; ++i) {
          if (list.hash[i] == t.hash) {
            // t.offset is the token's place in the pattern and list.start[i] its place in the
            // address; together they fix one alignment, so no search is needed.
            got |= match_pattern_at_token(f.pattern, f.pattern_flags, t.offset, a.lower, a.host_begin, a.host_end,
                                          list.start[i]);
          }
        }
        EXPECT_EQ(got, want) << filter << " on " << url << " at token offset " << t.offset;
      }
    }
  }
}

TEST(Pattern, SplitAddress) {
  // The host comes out without user info, port or a trailing dot, while the brackets of an IPv6
  // literal stay. Addresses without a host give an empty string, not an error.
  struct Case {
    const char* url;
    const char* host;
  } cases[] = {
      {"https://WWW.Example.COM/Path?Q", "www.example.com"},
      {"http://user:pw@a.com:8080/x", "a.com"},
      {"https://a.com./x", "a.com"},
      {"http://[::1]:81/", "[::1]"},
      {"https://a.com?x", "a.com"},
      {"about:blank", ""},
      {"https://", ""},
      {"data:text/html,x", ""},
  };
  for (const Case& c : cases) {
    std::string lower;
    Address a;
    split_address(c.url, lower, a);
    EXPECT_EQ(a.host(), c.host) << c.url;
    // The lower-cased copy keeps the length of the original, so an offset found in one is valid in
    // the other.
    EXPECT_EQ(a.lower.size(), std::string_view(c.url).size());
  }
  // Lower-casing goes eight bytes at a time; compare with the plain rule on every byte.
  std::string all;
  // The 255 bytes make 31 blocks of eight with 7 left over, so both the block path and the
  // remainder are covered. Values from 0x80 up are included, where a trick on whole words could
  // carry into a neighbouring byte.
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  std::string lower;
  Address a;
  split_address(all, lower, a);
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(lower[i], to_lower_ascii(all[i])) << i;
}

// The matcher splits addresses itself (a third of what a full parse costs); on the
// canonical addresses the browser engine hands it, it finds the host the URL parser finds.
TEST(Pattern, SplitAddressFindsTheParsersHost) {
  auto dir = testing::testdata_dir("adblock");
  if (!dir) TALVO_MISSING_SUITE("the adblock test data is not there (TALVO_TESTDATA_DIR)");
  auto requests = nlohmann::json::parse(testing::read_file(*dir / "matching-test-requests.json"));
  size_t compared = 0;
  for (const auto& r : requests) {
    for (const char* key : {"url", "sourceUrl"}) {
      std::string address = r[key];
      auto parsed = url::Url::parse(address);
      // Addresses the URL parser turns down have no host to compare with and are not counted.
      if (!parsed) continue;
      std::string lower;
      Address a;
      split_address(address, lower, a);
      EXPECT_EQ(a.host(), parsed->hostname()) << address;
      ++compared;
    }
  }
  // Makes sure the loop did real work: if parsing failed throughout, nothing would be compared and
  // the test would pass without checking anything.
  EXPECT_GT(compared, 10000u);
}

TEST(Pattern, TokensAreWholeRuns) {
  auto tokens_of = [](std::string_view filter) {
    syntax::NetworkFilter f;
    EXPECT_TRUE(syntax::parse_network_filter(filter, f));
    std::vector<PatternToken> found;
    // Expressions need their own extraction, because characters such as '?', '|' and parentheses
    // decide there whether a run of letters is certain to appear.
    if (f.pattern_flags & syntax::kRegex) {
      regex_tokens(f.pattern, found);
    } else {
      pattern_tokens(f.pattern, f.pattern_flags, found);
    }
    std::vector<uint64_t> out;
    for (const PatternToken& t : found) out.push_back(t.hash);
    return out;
  };
  auto h = [](std::string_view t) { return hash_token(t); };
  EXPECT_EQ(tokens_of("/banner/ad"), (std::vector<uint64_t>{h("banner")}));  // "ad" may go on
  // The end anchor settles where "ad" stops, so it becomes a whole run and may be used.
  EXPECT_EQ(tokens_of("/banner/ad|"), (std::vector<uint64_t>{h("banner"), h("ad")}));
  EXPECT_EQ(tokens_of("||ads.a.com^"), (std::vector<uint64_t>{h("ads"), h("a"), h("com")}));
  // Both runs have an open side: text may come before "foo" and at the '*', and likewise around
  // "bar".
  EXPECT_EQ(tokens_of("foo*bar"), (std::vector<uint64_t>{}));
  // '%' ends a run, so "2fevent" is a token, folded to lower case. The closing "3F" is dropped
  // because more letters or digits could follow it in the address.
  EXPECT_EQ(tokens_of("%2Fevent.gif%3F"), (std::vector<uint64_t>{h("2fevent"), h("gif")}));
  EXPECT_EQ(tokens_of("/^https?:\\/\\/104\\.154\\..{100,}/"), (std::vector<uint64_t>{h("104"), h("154")}));
  // With the group in front, "104" is no longer taken, while "154" still stands between two
  // escaped dots. In the case above, an escaped slash comes before "104". "https?" gives nothing
  // in either, as its last letter is optional.
  EXPECT_EQ(tokens_of("/(https?:\\/\\/)104\\.154\\..{100,}/"), (std::vector<uint64_t>{h("154")}));
  EXPECT_EQ(tokens_of("/\\/ads\\/(x|y)\\.js/"), (std::vector<uint64_t>{h("ads")}));
  EXPECT_EQ(tokens_of("/a|b/"), (std::vector<uint64_t>{}));  // either side may match alone
  // The 'v' is optional, so the address may hold "ad" or "adv" and neither run is certain.
  EXPECT_EQ(tokens_of("/\\/adv?\\//"), (std::vector<uint64_t>{}));

  // Every token a filter is filed under is one the matching address holds.
  TokenList list;
  address_tokens("https://cdn.ads.a.com/banner/ad?x=%2fevent.gif%3f", list);
  // Only the first count entries of the hash array are filled, so the copy stops there.
  std::vector<uint64_t> url(list.hash.begin(), list.hash.begin() + static_cast<ptrdiff_t>(list.count));
  for (uint64_t t : tokens_of("||ads.a.com^")) EXPECT_NE(std::find(url.begin(), url.end(), t), url.end());
  for (uint64_t t : tokens_of("%2Fevent.gif%3F")) EXPECT_NE(std::find(url.begin(), url.end(), t), url.end());
}

}  // namespace
}  // namespace talvo_browser::adblock
