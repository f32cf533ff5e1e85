#include "url/hosts.h"

#include <gtest/gtest.h>

namespace talvo_browser::url {
namespace {

TEST(Hosts, HostOfAnAddress) {
  struct Case {
    const char* address;
    std::optional<std::string> host;
  };
  const Case table[] = {
      {"https://WWW.Example.COM:8443/a?b#c", "www.example.com"},
      {"http://user:pw@[::1]:81/", "[::1]"},
      {"http://0x7f.1/", "127.0.0.1"},
      {"https://m\u00fcnchen.de/", "xn--mnchen-3ya.de"},
      {"sc://MiXed/x", "mixed"},
      {"  https://padded.example/ \n", "padded.example"},
      {"file:///etc/passwd", std::nullopt},
      {"file://localhost/x", std::nullopt},
      {"mailto:a@b.example", std::nullopt},
      {"about:blank", std::nullopt},
      {"example.com/no-scheme", std::nullopt},
      {"http://bad host/", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : table) EXPECT_EQ(host_of(c.address), c.host) << c.address;
}

TEST(Hosts, RegistrableDomainFromTheSuffixList) {
  struct Case {
    const char* host;
    std::optional<std::string> domain;
  };
  const Case table[] = {
      {"www.example.com", "example.com"},
      {"example.com", "example.com"},
      {"a.b.example.co.uk", "example.co.uk"},
      {"WWW.Example.COM", "example.com"},
      {"user.github.io", "user.github.io"},
      {"a.b.xn--p1ai", "b.xn--p1ai"},
      {"www.example.co.uk.", "example.co.uk."},
      {"host.unlisted", "host.unlisted"},
      {"co.uk", std::nullopt},
      {"com", std::nullopt},
      {"localhost", std::nullopt},
      {"127.0.0.1", std::nullopt},
      {"[::1]", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
  };
  for (const Case& c : table) EXPECT_EQ(registrable_domain(c.host), c.domain) << c.host;
  std::string long_host(300, 'a');
  EXPECT_EQ(registrable_domain(long_host + ".example.com"), "example.com");
}

TEST(Hosts, SameSite) {
  EXPECT_TRUE(same_site("www.example.com", "cdn.example.com"));
  EXPECT_TRUE(same_site("example.co.uk", "a.example.co.uk"));
  EXPECT_TRUE(same_site("localhost", "LOCALHOST"));
  EXPECT_TRUE(same_site("10.0.0.1", "10.0.0.1"));
  EXPECT_FALSE(same_site("a.github.io", "b.github.io"));
  EXPECT_FALSE(same_site("example.com", "example.org"));
  EXPECT_FALSE(same_site("example.co.uk", "other.co.uk"));
  EXPECT_FALSE(same_site("10.0.0.1", "10.0.0.2"));
  EXPECT_FALSE(same_site("co.uk", "example.co.uk"));
  EXPECT_FALSE(same_site("example.com", "example.com."));
}

TEST(Hosts, KnownPublicSuffix) {
  for (const char* host :
       {"example.com", "www.example.co.uk", "a.github.io", "example.xn--p1ai", "com"}) {
    EXPECT_TRUE(has_known_public_suffix(host)) << host;
  }
  for (const char* host : {"printer.lan", "intranet", "127.0.0.1", "[::1]", ""}) {
    EXPECT_FALSE(has_known_public_suffix(host)) << host;
  }
}

TEST(Hosts, LookAlikesReadTheSame) {
  struct Case {
    const char* a;
    const char* b;
    bool alike;
  };
  const Case cases[] = {
      {"talvo.localhost", "talvo.localhost", true},
      {"xn--tlvo-53d.localhost", "talvo.localhost", true},  // a Cyrillic "а"
      {"ta1vo.localhost", "talvo.localhost", true},
      {"xn--tlv-6cd6e.localhost", "talvo.localhost", true},  // a Cyrillic "а" and "о"
      {"xn--l-7sba6dbr.com", "paypal.com", true},            // Cyrillic but for the "l"
      {"talvo.localhost", "talvo.localhost.evil", false},
      {"lavto.localhost", "talvo.localhost", false},
      {"xn--zz.localhost", "talvo.localhost", false},  // does not decode
  };
  for (const Case& c : cases) EXPECT_EQ(looks_alike(c.a, c.b), c.alike) << c.a << " " << c.b;
}

}  // namespace
}  // namespace talvo_browser::url
