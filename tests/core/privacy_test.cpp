// Privacy rules: the shield made from the settings, local hosts and the HTTPS upgrade, the
// brand hints, and the counters' record.
#include "core/privacy.h"

#include <gtest/gtest.h>

#include "core/json/writer.h"
#include "core/settings/settings.h"

namespace talvo_browser::core::privacy {
namespace {

TEST(Privacy, ShieldExceptionsAreKeptWithoutWww) {
  settings::Settings s = settings::Settings::defaults();
  s.shield_exceptions = {"www.news.example", "www.www.blog.example", "shop.example", "www."};
  s.adblock = false;
  s.cosmetic_filtering = false;
  ShieldConfig c = shield_config(s);
  EXPECT_EQ(c.exceptions, (std::unordered_set<std::string>{"news.example", "blog.example", "shop.example"}));
  EXPECT_FALSE(c.adblock);
  EXPECT_FALSE(c.cosmetic);
  // This setting was not changed above, so it shows the default being carried over.
  EXPECT_TRUE(c.block_third_party_cookies);
  struct Case {
    const char* host;
    bool applies;
  };
  const Case cases[] = {{"news.example", false}, {"www.news.example", false}, {"www.shop.example", false},
                        {"m.news.example", true}, {"example", true},         {"", true}};
  // The shared form must give the same answers as the plain configuration it was built from.
  SharedShield shared(c);
  for (const Case& k : cases) {
    EXPECT_EQ(c.applies(k.host), k.applies) << k.host;
    EXPECT_EQ(shared.applies(k.host), k.applies) << k.host;
  }
  // set replaces the whole configuration; the exception for news.example goes with the old one.
  shared.set(ShieldConfig{});
  EXPECT_TRUE(shared.applies("news.example"));
}

TEST(Privacy, LocalHostsAndTheHttpsUpgrade) {
  // A host in this set stays on http, whatever the path of the address.
  const std::unordered_set<std::string> failed{"legacy.example"};
  struct Case {
    const char* url;
    const char* upgraded;  // nullptr: left alone
  };
  const Case cases[] = {
      {"http://news.example/a?b#c", "https://news.example/a?b#c"},
      {"http://NEWS.example/", "https://NEWS.example/"},
      {"https://news.example/", nullptr},
      {"ftp://news.example/", nullptr},
      {"http://legacy.example/x", nullptr},
      {"http://news.example:8080/", nullptr},
      {"http://localhost/", nullptr},
      {"http://app.localhost/", nullptr},
      {"http://printer.local/", nullptr},
      {"http://router/", nullptr},
      {"http://127.0.0.1/", nullptr},
      {"http://127.9.9.9/", nullptr},
      {"http://10.1.2.3/", nullptr},
      {"http://172.16.0.1/", nullptr},
      {"http://172.32.0.1/", "https://172.32.0.1/"},
      {"http://192.168.1.1/", nullptr},
      {"http://169.254.1.1/", nullptr},
      {"http://[::1]/", nullptr},
      {"http://[fd00::1]/", nullptr},
      {"http://[fe80::1]/", nullptr},
      {"http://[::ffff:192.168.0.1]/", nullptr},
      {"http://[2001:db8::1]/", "https://[2001:db8::1]/"},
      {"http://8.8.8.8/", "https://8.8.8.8/"},
      {"http://", nullptr},
  };
  for (const Case& c : cases) {
    auto got = https_upgrade(c.url, failed);
    if (c.upgraded == nullptr) {
      EXPECT_FALSE(got) << c.url;
    } else {
      EXPECT_EQ(got, std::optional<std::string>(c.upgraded)) << c.url;
    }
  }
}

TEST(Privacy, BrandHeadersNameTheBrowserAndTheEngine) {
  auto h = brand_headers("102");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].first, "Sec-CH-UA");
  // The version passed in appears for both the browser and the engine; the third entry carries a
  // number of its own. The comparison is exact, including order and spacing.
  EXPECT_EQ(h[0].second, R"("Talvo";v="102", "Chromium";v="102", "Not_A Brand";v="24")");
}

TEST(Privacy, StatsRecord) {
  auto full = read_stats(
      R"({"totalBlocked":1,"totalCookiesBlocked":2,"totalHttpsUpgrades":3,"day":4,"todayBlocked":5,"todayCookiesBlocked":6})");
  ASSERT_TRUE(full);
  EXPECT_EQ(*full, (PrivacyStats{1, 2, 3, 4, 5, 6}));
  // This form writes the keys in alphabetical order, not in the order of the struct's fields.
  EXPECT_EQ(json::to_compact(full->serialize()).value(),
            R"({"day":4,"todayBlocked":5,"todayCookiesBlocked":6,"totalBlocked":1,"totalCookiesBlocked":2,"totalHttpsUpgrades":3})");

  // Missing counters read as 0 and unknown keys are skipped, so a record with fewer or additional
  // keys still loads.
  auto partial = read_stats(R"({"totalBlocked":7,"unknown":true})");
  ASSERT_TRUE(partial);
  EXPECT_EQ(*partial, (PrivacyStats{7, 0, 0, 0, 0, 0}));
  EXPECT_EQ(read_stats("{}").value(), PrivacyStats{});

  // A repeated key is an error; neither of the two values is chosen.
  auto twice = read_stats(R"({"totalBlocked":1,"totalBlocked":2})");
  ASSERT_FALSE(twice);
  EXPECT_NE(twice.error().message().find("duplicate field `totalBlocked`"), std::string::npos);
  // The counters are unsigned, so a negative number is refused and does not wrap around to a huge
  // count.
  EXPECT_FALSE(read_stats(R"({"totalBlocked":-1})"));
  EXPECT_FALSE(read_stats(R"({"totalBlocked":1} x)"));
}

}  // namespace
}  // namespace talvo_browser::core::privacy
