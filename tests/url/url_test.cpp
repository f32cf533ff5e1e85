#include "url/url.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "test_support.h"
#include "url/host_parser.h"

namespace talvo_browser::url {
namespace {

using nlohmann::json;
using namespace std::string_view_literals;

unsigned escape_value(const std::string& text, std::size_t i) {
  return static_cast<unsigned>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
}

// The suite feeds lone surrogates to the URL API, which reads them as U+FFFD (a URL is
// given as scalar values); a JSON reader refuses them, so they are replaced first.
std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    if (text[i + 1] != 'u') {
      out.append(text, i, 2);
      ++i;
      continue;
    }
    unsigned v = escape_value(text, i);
    bool high = v >= 0xD800 && v <= 0xDBFF, low = v >= 0xDC00 && v <= 0xDFFF;
    if (high && text.compare(i + 6, 2, "\\u") == 0) {
      unsigned next = escape_value(text, i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(text, i, 12);
        i += 11;
        continue;
      }
    }
    out.append(high || low ? "\\uFFFD" : text.substr(i, 6));
    i += 5;
  }
  return out;
}

std::optional<json> load_suite(const std::string& file) {
  auto dir = testing::testdata_dir("url");
  if (!dir || !std::filesystem::exists(*dir / file)) return std::nullopt;
  return json::parse(replace_lone_surrogates(testing::read_file(*dir / file)));
}

// The component getters of the URL API, by the names the conformance suite uses.
std::string component(const Url& u, const std::string& name) {
  if (name == "href") return u.href();
  if (name == "origin") return u.origin();
  if (name == "protocol") return std::string(u.protocol());
  if (name == "username") return std::string(u.username());
  if (name == "password") return std::string(u.password());
  if (name == "host") return std::string(u.host());
  if (name == "hostname") return std::string(u.hostname());
  if (name == "port") return std::string(u.port());
  if (name == "pathname") return std::string(u.pathname());
  if (name == "search") return std::string(u.search());
  if (name == "hash") return std::string(u.hash());
  return "?";
}

constexpr const char* kComponents[] = {"href",     "origin", "protocol", "username",
                                       "password", "host",   "hostname", "port",
                                       "pathname", "search", "hash"};

struct Case {
  std::string_view input;
  const char* base;  // nullptr: parsed on its own
  const char* href;  // nullptr: must fail
};

// Cases the shared suite does not hold (file URLs above all), from the standard's rules.
constexpr Case kCases[] = {
    // file: drive letters, hosts, and what is taken from a file base
    {"file:c:\\foo\\bar.html", "file:///tmp/mock/path", "file:///c:/foo/bar.html"},
    {"  File:c|////foo\\bar.html", "file:///tmp/mock/path", "file:///c:////foo/bar.html"},
    {"C|/foo/bar", "file:///tmp/mock/path", "file:///C:/foo/bar"},
    {"/C|\\foo\\bar", "file:///tmp/mock/path", "file:///C:/foo/bar"},
    {"//C|/foo/bar", "file:///tmp/mock/path", "file:///C:/foo/bar"},
    {"\\\\server\\file", "file:///tmp/mock/path", "file://server/file"},
    {"///test", "file:///tmp/mock/path", "file:///test"},
    {"test", "file:///tmp/mock/path", "file:///tmp/mock/test"},
    {"file:test", "file:///tmp/mock/path", "file:///tmp/mock/test"},
    {"file://LOCALHOST/test", nullptr, "file:///test"},
    {"file://test", nullptr, "file://test/"},
    {"file:///C:/../..", nullptr, "file:///C:/"},
    {"file://example.net/C:/", nullptr, "file://example.net/C:/"},
    {"file://[1::8]/C:/", nullptr, "file://[1::8]/C:/"},
    {"file://C|/", nullptr, "file:///C:/"},
    {"file://host/C|/", nullptr, "file://host/C:/"},
    {"file:///C%3A/", nullptr, "file:///C%3A/"},
    {"file:", nullptr, "file:///"},
    {"file:?q=v", nullptr, "file:///?q=v"},
    {"file:..", "http://www.example.com/test", "file:///"},
    {"file:\\\\//", nullptr, "file:////"},
    {"/..//localhost//pig", "file://lion/", "file://lion//localhost//pig"},
    {"/c|/foo/bar", "file:///c:/baz/qux", "file:///c:/foo/bar"},
    {"/c:/foo/bar", "file://host/path", "file://host/c:/foo/bar"},
    {"../../../x", "file:///C:/a/b/", "file:///C:/x"},
    {"file:/x", "file:///C:/a", "file:///C:/x"},
    {"file:C|x", "file:///D:/a", "file:///D:/C|x"},
    {"file:#x", "file:///a/b?y", "file:///a/b?y#x"},
    {"file://a:1/", nullptr, nullptr},
    // dot segments, plain and percent-encoded
    {"http://example.com/foo/%2e./%2e%2e/.%2e/%2e.bar", nullptr, "http://example.com/%2e.bar"},
    {"http://example.com////../..", nullptr, "http://example.com//"},
    {"http://example.com/a/%2E", nullptr, "http://example.com/a/"},
    {"http://example.com/foo/%2e%2", nullptr, "http://example.com/foo/%2e%2"},
    // IPv6: compression of the first longest zero run, embedded IPv4, refusals
    {"http://[1:0::]", nullptr, "http://[1::]/"},
    {"http://[0:0:0:0:0:0:13.1.68.3]", nullptr, "http://[::d01:4403]/"},
    {"http://[1:2:0:0:5:0:0:0]", nullptr, "http://[1:2:0:0:5::]/"},
    {"http://[1:0:0:2:3:0:0:4]", nullptr, "http://[1::2:3:0:0:4]/"},
    {"http://[0:1:0:1:0:1:0:1]", nullptr, "http://[0:1:0:1:0:1:0:1]/"},
    {"http://[FFFF::1]", nullptr, "http://[ffff::1]/"},
    {"http://[1::2::3]", nullptr, nullptr},
    {"http://[1:2:3:4:5:6:7:8:9]", nullptr, nullptr},
    {"http://[1:2:3:4:5:6:7]", nullptr, nullptr},
    {"http://[::1.2.3]", nullptr, nullptr},
    {"http://[::1.2.3.04]", nullptr, nullptr},
    // IPv4 in its number forms
    {"http://0x7f.1/", nullptr, "http://127.0.0.1/"},
    {"http://2130706433/", nullptr, "http://127.0.0.1/"},
    {"http://0300.0250.0.1", nullptr, "http://192.168.0.1/"},
    {"http://1.256", nullptr, "http://1.0.1.0/"},
    {"http://4294967295", nullptr, "http://255.255.255.255/"},
    {"http://0x", nullptr, "http://0.0.0.0/"},
    {"http://1.2.3.4.", nullptr, "http://1.2.3.4/"},
    {"http://00000000000000000000000000000177.1", nullptr, "http://127.0.0.1/"},
    {"http://4294967296", nullptr, nullptr},
    {"http://999999999999999999999999", nullptr, nullptr},
    {"http://1.2.3.4.5", nullptr, nullptr},
    {"http://1.2.3.256", nullptr, nullptr},
    {"http://foo.0x4", nullptr, nullptr},
    {"http://1.2.3.09", nullptr, nullptr},
    {"sc://1.2.3.4/", nullptr, "sc://1.2.3.4/"},
    // domains: case, percent-decoding, IDNA, forbidden code points
    {"http://ex%41mple.COM", nullptr, "http://example.com/"},
    {"http://m\u00fcnchen.de", nullptr, "http://xn--mnchen-3ya.de/"},
    {"http://%C3%BC.de", nullptr, "http://xn--tda.de/"},
    {"http://XN--MNCHEN-3YA.DE", nullptr, "http://xn--mnchen-3ya.de/"},
    {"http://a\u3002b", nullptr, "http://a.b/"},
    {"http://-x-.com", nullptr, "http://-x-.com/"},
    {"http://xn--a.com", nullptr, nullptr},
    {"http://\u00ad", nullptr, nullptr},
    {"http://ex%2fample", nullptr, nullptr},
    {"http://%zz", nullptr, nullptr},
    {"sc://\u00fc/", nullptr, "sc://%C3%BC/"},
    {"sc://a\\b/c", nullptr, nullptr},
    // credentials and ports
    {"http://user:pa:ss@h@ost/", nullptr, "http://user:pa%3Ass%40h@ost/"},
    {"http://:@host/", nullptr, "http://host/"},
    {"http://:pass@host", nullptr, "http://:pass@host/"},
    {"http://user@/", nullptr, nullptr},
    {"http://h:000000000000000000000080/", nullptr, "http://h/"},
    {"wss://h:443", nullptr, "wss://h/"},
    {"ws://h:443", nullptr, "ws://h:443/"},
    {"ftp://h:21", nullptr, "ftp://h/"},
    {"sc://h:80/", nullptr, "sc://h:80/"},
    {"http://h:65536", nullptr, nullptr},
    {"sc://:1/", nullptr, nullptr},
    // percent-encode sets per component; opaque paths
    {"http://h/'`{}?'`#'`", nullptr, "http://h/'%60%7B%7D?%27`#'%60"},
    {"sc://h/?'", nullptr, "sc://h/?'"},
    {"sc://h/a\\b", nullptr, "sc://h/a\\b"},
    {"a:b ?c", nullptr, "a:b%20?c"},
    {"a:b  #c", nullptr, "a:b %20#c"},
    {"a:\x01z", nullptr, "a:%01z"},
    {"http://x/\0z"sv, nullptr, "http://x/%00z"},
    // bytes that are not UTF-8 read as U+FFFD
    {"http://h/\xFF\xE2\x82?\xC0#\xF4\x90", nullptr,
     "http://h/%EF%BF%BD%EF%BF%BD?%EF%BF%BD#%EF%BF%BD%EF%BF%BD"},
    {"sc://\xFF/", nullptr, "sc://%EF%BF%BD/"},
    {"http://\xFF/", nullptr, nullptr},
    // a host-less path that would read back as a host keeps "/." in front
    {"web+demo:/..//not-a-host/", nullptr, "web+demo:/.//not-a-host/"},
    {"..//x?q#f", "web+demo:/a/b", "web+demo:/.//x?q#f"},
    // relative references
    {"../c", "http://a/b/d/e", "http://a/b/c"},
    {"#f", "http://a/b?y#z", "http://a/b?y#f"},
    {"", "http://a/b?y#z", "http://a/b?y"},
    {"\\\\other\\x", "http://a/b", "http://other/x"},
    {"http:foo", "http://a/b/c", "http://a/b/foo"},
    {"https:foo", "http://a/b", "https://foo/"},
    {"#x", "sc:opaque?q", "sc:opaque?q#x"},
    {"x", "sc:opaque", nullptr},
    {"1a:b", nullptr, nullptr},
};

TEST(Url, ParsesTheStandardsCases) {
  for (const Case& c : kCases) {
    std::optional<Url> base;
    if (c.base != nullptr) {
      base = Url::parse(c.base);
      ASSERT_TRUE(base) << c.base;
    }
    auto parsed = Url::parse(c.input, base ? &*base : nullptr);
    if (c.href == nullptr) {
      EXPECT_FALSE(parsed) << json(c.input).dump() << " gave " << parsed->href();
      continue;
    }
    ASSERT_TRUE(parsed) << json(c.input).dump() << " failed";
    EXPECT_EQ(parsed->href(), c.href) << json(c.input).dump();
    auto again = Url::parse(parsed->href());
    ASSERT_TRUE(again) << c.href;
    EXPECT_EQ(again->href(), c.href) << "read back";
  }
}

TEST(Url, GettersGiveEachComponent) {
  struct Want {
    const char* input;
    const char *protocol, *username, *password, *host, *hostname, *port, *pathname, *search, *hash,
        *origin;
  };
  const Want table[] = {
      {"https://user:pa%20ss@Example.com:8443/p/a?q=1#frag", "https:", "user", "pa%20ss",
       "example.com:8443", "example.com", "8443", "/p/a", "?q=1", "#frag",
       "https://example.com:8443"},
      {"http://h/?#", "http:", "", "", "h", "h", "", "/", "", "", "http://h"},
      {"http://:pw@[::1]:81/", "http:", "", "pw", "[::1]:81", "[::1]", "81", "/", "", "",
       "http://[::1]:81"},
      {"mailto:a@b?subject=x", "mailto:", "", "", "", "", "", "a@b", "?subject=x", "", "null"},
      {"sc://u@h", "sc:", "u", "", "h", "h", "", "", "", "", "null"},
      {"web+demo:/.//x#", "web+demo:", "", "", "", "", "", "//x", "", "", "null"},
      {"blob:https://a.com:443/x", "blob:", "", "", "", "", "", "https://a.com:443/x", "", "",
       "https://a.com"},
      {"blob:ftp://a/", "blob:", "", "", "", "", "", "ftp://a/", "", "", "null"},
      {"file://h/x", "file:", "", "", "h", "h", "", "/x", "", "", "null"},
  };
  for (const Want& w : table) {
    auto u = Url::parse(w.input);
    ASSERT_TRUE(u) << w.input;
    SCOPED_TRACE(w.input);
    EXPECT_EQ(u->protocol(), w.protocol);
    EXPECT_EQ(u->username(), w.username);
    EXPECT_EQ(u->password(), w.password);
    EXPECT_EQ(u->host(), w.host);
    EXPECT_EQ(u->hostname(), w.hostname);
    EXPECT_EQ(u->port(), w.port);
    EXPECT_EQ(u->pathname(), w.pathname);
    EXPECT_EQ(u->search(), w.search);
    EXPECT_EQ(u->hash(), w.hash);
    EXPECT_EQ(u->origin(), w.origin);
  }
}

TEST(Url, TellsWhatKindOfUrlItIs) {
  auto web = Url::parse("HTTPS://[::1]:8443/a#f").value();
  EXPECT_EQ(web.scheme(), "https");
  EXPECT_EQ(web.port_number(), 8443);
  EXPECT_EQ(web.host_type(), HostType::Ipv6);
  EXPECT_TRUE(web.is_special());
  EXPECT_FALSE(web.has_opaque_path());
  EXPECT_FALSE(web.has_credentials());
  EXPECT_EQ(web.href_without_fragment(), "https://[::1]:8443/a");
  EXPECT_EQ(Url::parse("http://h:80/").value().port_number(), std::nullopt);

  auto mail = Url::parse("mailto:x@y").value();
  EXPECT_EQ(mail.host_type(), HostType::None);
  EXPECT_TRUE(mail.has_opaque_path());
  EXPECT_FALSE(mail.is_special());
  EXPECT_EQ(Url::parse("file:///x").value().host_type(), HostType::Empty);
  EXPECT_EQ(Url::parse("http://0x7f.1").value().host_type(), HostType::Ipv4);
  EXPECT_EQ(Url::parse("sc://H").value().host_type(), HostType::Opaque);
  EXPECT_TRUE(Url::parse("http://u@h").value().has_credentials());

  EXPECT_EQ(Url::parse("b", "http://h/a/").value().href(), "http://h/a/b");
  EXPECT_FALSE(Url::parse("b", "not a base"));
}

TEST(Url, RefusesInputPastTheSizeLimit) {
  std::string huge = "http://h/" + std::string(Url::kMaxInputSize, 'a');
  EXPECT_FALSE(Url::parse(huge));
  EXPECT_TRUE(Url::parse(std::string_view(huge).substr(0, 1000)));
}

// Runs `check` over every case object of a suite file: it returns what went wrong, empty
// when the case passes, or nullopt for a case that cannot be run. Returns {run, passed}.
template <class Check>
std::pair<int, int> run_suite(const json& suite, Check check) {
  int run = 0, passed = 0;
  for (const auto& t : suite) {
    if (!t.is_object()) continue;
    std::optional<std::string> problem = check(t);
    if (!problem) continue;
    ++run;
    if (problem->empty()) {
      ++passed;
    } else {
      ADD_FAILURE() << t.dump() << ":" << *problem;
    }
  }
  return {run, passed};
}

TEST(UrlConformance, EveryCaseOfTheParsingSuite) {
  auto suite = load_suite("urltestdata.json");
  if (!suite) TALVO_MISSING_SUITE("urltestdata.json not found (TALVO_TESTDATA_DIR)");
  auto [run, passed] = run_suite(*suite, [](const json& t) -> std::optional<std::string> {
    std::optional<Url> base;
    if (t["base"].is_string()) {
      base = Url::parse(t["base"].get<std::string>());
      if (!base) return " base failed";
    }
    auto parsed = Url::parse(t["input"].get<std::string>(), base ? &*base : nullptr);
    if (t.value("failure", false)) {
      return parsed ? " parsed as " + parsed->href() + " but must fail" : "";
    }
    if (!parsed) return " failed";
    std::string problems;
    for (const char* name : kComponents) {
      if (!t.contains(name)) continue;
      std::string got = component(*parsed, name);
      if (got != t[name].get<std::string>())
        problems += std::string(" ") + name + "=" + json(got).dump();
    }
    return problems;
  });
  EXPECT_EQ(passed, run);
  EXPECT_GT(run, 500);
}

// Domain to ASCII, as a step and, where the input holds nothing that ends a host or is
// percent-decoded, as the host of "https://<input>/x".
TEST(UrlConformance, EveryIdnaCase) {
  auto suite = load_suite("IdnaTestV2.json");
  if (!suite) TALVO_MISSING_SUITE("IdnaTestV2.json not found (TALVO_TESTDATA_DIR)");
  auto [run, passed] = run_suite(*suite, [](const json& t) -> std::optional<std::string> {
    const std::string input = t["input"];
    // The empty input cannot be told apart from a missing host through a URL.
    if (input.empty()) return std::nullopt;
    std::optional<std::string> want;
    if (t["output"].is_string()) want = t["output"].get<std::string>();
    std::string step;
    bool ok = detail::domain_to_ascii(input, step);
    std::string problem;
    if (ok != want.has_value() || (ok && step != *want))
      problem = " step gave " + (ok ? step : "failure");
    if (input.find_first_of("/\\?#%@:[") == std::string::npos) {
      auto parsed = Url::parse("https://" + input + "/x");
      if (parsed.has_value() != want.has_value() ||
          (parsed && parsed->href() != "https://" + *want + "/x")) {
        problem += " URL gave " + (parsed ? parsed->href() : "failure");
      }
    }
    return problem;
  });
  EXPECT_EQ(passed, run);
  EXPECT_GT(run, 2000);
}

}  // namespace
}  // namespace talvo_browser::url
