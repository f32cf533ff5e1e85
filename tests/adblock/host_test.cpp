/*
 * Checks how a host is cut into its public suffix, its registrable part and the hashed keys used
 * for lookups, with the suffix rules that a built image carries. Each test builds an image from no
 * filter lists, takes its suffix rules and runs HostKeys over a host. The results are held against
 * a fixed table, against libpsl on the hosts of a large request file, and against a tiny rule text
 * given through the build options. An empty string stands for a host with no registrable part.
 */
#include "adblock/host.h"

#include <gtest/gtest.h>
#include <libpsl.h>

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "adblock/builder.h"
#include "adblock/context.h"
#include "adblock/hash.h"
#include "test_support.h"

namespace talvo_browser::adblock {
namespace {

std::unique_ptr<Image> image_with(const BuildOptions& options) {
  std::string error;
  return Image::open(build_image({}, options), false, error);
}

std::unique_ptr<Image> empty_image() { return image_with(BuildOptions{}); }

// compute_suffixes runs before compute_split, on the same host. registrable_begin is an offset
// into that host, so the answer is the tail from there on; npos, as for "co.uk", becomes an empty
// string.
std::string registrable(const IndexView& rules, std::string_view host) {
  HostKeys keys;
  keys.compute_suffixes(host);
  keys.compute_split(host, rules);
  return keys.registrable_begin == std::string_view::npos ? "" : std::string(host.substr(keys.registrable_begin));
}

// libpsl returns null for a host that is itself a public suffix. Turning that into an empty string
// gives it the same form as registrable(), so the two can be compared directly.
std::string libpsl_registrable(const std::string& host) {
  const char* r = psl_registrable_domain(psl_builtin(), host.c_str());
  return r ? r : "";
}

TEST(Host, RegistrableDomains) {
  auto image = empty_image();
  // Without this guard a list that failed to load would show up only as a scatter of wrong sites
  // below.
  ASSERT_GT(image->suffix_rules().count, 1000u) << "the public suffix list was not read";
  struct Case {
    const char* host;
    const char* site;
  } cases[] = {
      {"www.example.com", "example.com"},
      {"a.b.example.co.uk", "example.co.uk"},
      {"co.uk", ""},
      {"foo.blogspot.com", "foo.blogspot.com"},      // a private-section suffix
      {"x.y.kawasaki.jp", "x.y.kawasaki.jp"},         // "*.kawasaki.jp"
      {"a.city.kawasaki.jp", "city.kawasaki.jp"},     // "!city.kawasaki.jp"
      {"localhost", ""},
      {"xn--p1ai", ""},
      {"test.xn--p1ai", "test.xn--p1ai"},
      {"192.168.0.1", "192.168.0.1"},
      {"[::1]", "[::1]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(registrable(image->suffix_rules(), c.host), c.site) << c.host;
  }
}

// The image's own copy of the rules gives what libpsl gives, host by host.
TEST(Host, AgreesWithLibpslOnTheLabelledRequests) {
  auto dir = testing::testdata_dir("adblock");
  if (!dir) TALVO_MISSING_SUITE("the adblock test data is not there (TALVO_TESTDATA_DIR)");
  std::string text = testing::read_file(*dir / "matching-test-requests.json");
  auto requests = nlohmann::json::parse(text);
  auto image = empty_image();
  std::set<std::string> hosts;
  for (const auto& r : requests) {
    for (const char* key : {"url", "sourceUrl"}) {
      std::string lower;
      Address a;
      split_address(r[key].get<std::string>(), lower, a);
      if (!a.host().empty()) hosts.emplace(a.host());
    }
  }
  ASSERT_GT(hosts.size(), 1000u);
  size_t differ = 0;
  for (const std::string& host : hosts) {
    bool literal = host.front() == '[' || host.find_first_not_of("0123456789.") == std::string::npos;
    if (literal) continue;  // libpsl has no rule for address literals; the engine uses the address
    if (registrable(image->suffix_rules(), host) != libpsl_registrable(host)) {
      ADD_FAILURE() << host << ": " << registrable(image->suffix_rules(), host) << " vs " << libpsl_registrable(host);
      // Gives up at the 21st differing host, which keeps the log readable when the rules are wrong
      // as a whole.
      if (++differ > 20) break;
    }
  }
}

TEST(Host, EntityKeys) {
  auto image = empty_image();
  HostKeys keys;
  std::string_view host = "a.shop.co.uk";
  keys.compute_suffixes(host);
  keys.compute_split(host, image->suffix_rules());
  ASSERT_EQ(keys.suffix_labels, 2);
  ASSERT_EQ(keys.entity_count, 2);
  // The suffix co.uk has two labels, so they are replaced by "*" and the two labels left give two
  // keys, the shorter first. The suffix array also grows from the right: index 0 is uk and index 3
  // the whole host.
  EXPECT_EQ(keys.entity[0], hash_domain("shop.*"));
  EXPECT_EQ(keys.entity[1], hash_domain("a.shop.*"));
  EXPECT_EQ(keys.suffix[0], hash_domain("uk"));
  EXPECT_EQ(keys.suffix[3], hash_domain("a.shop.co.uk"));
}

TEST(Host, OwnListText) {
  BuildOptions options;
  options.public_suffix_list = "// a list of one\nexample\n*.wild\n!keep.wild\n";
  auto image = image_with(options);
  EXPECT_EQ(registrable(image->suffix_rules(), "a.b.example"), "b.example");
  // "*.wild" makes b.wild a suffix, so one more label gives the full host. "!keep.wild" lifts that
  // for keep.wild, which is then registrable itself.
  EXPECT_EQ(registrable(image->suffix_rules(), "a.b.wild"), "a.b.wild");
  EXPECT_EQ(registrable(image->suffix_rules(), "a.keep.wild"), "keep.wild");
  EXPECT_EQ(registrable(image->suffix_rules(), "a.b.com"), "b.com");  // the implicit "*" rule
}

}  // namespace
}  // namespace talvo_browser::adblock
