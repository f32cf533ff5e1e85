/*
 * Checks the rules that turn text into an address to open and that keep the program's own pages
 * apart from web pages. Typed text, a program argument and dropped text each have their own
 * function, because the same text may be welcome from one and refused from another: a file path
 * opens when typed but not when dropped. The remaining tests cover the parts around them, such as
 * search addresses, page names, the displayed form and host names. Where a result is optional,
 * nullopt means there is no address to open.
 */
#include "core/omnibox.h"

#include <gtest/gtest.h>

namespace talvo_browser::core::omnibox {
namespace {

TEST(NormalizeWebUrl, Table) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"example.com", "https://example.com/"},
      {"  HTTP://Example.COM:80/a/../b  ", "http://example.com/b"},
      {"https://localhost:8080/x", "https://localhost:8080/x"},
      {"localhost", "https://localhost/"},
      {"intranet", std::nullopt},
      {"ftp://example.com/", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"a b.example", std::nullopt},
      {"a\u00a0b.example", std::nullopt},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {"https://", std::nullopt},
      {"https://bad host/", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_web_url(in), out) << in;
}

// The two origin tests apart: trust needs the exact origin, refusal catches every spelling.
TEST(InternalOrigin, TrustAndRefusal) {
  struct Case {
    const char* url;
    // Trust looks at the parsed address, so spellings that parsing evens out still count:
    // capitals, the default port 443, or %2E for the dot. User info, another port, another scheme
    // or a trailing dot breaks it.
    bool trusted;
    // Refusal is wider and holds for every trusted row as well. It ignores port, user info and
    // trailing dots, takes in http and the web socket schemes, and adds the talvo: scheme and
    // look-alike names under localhost, such as one with a digit 1 or a Cyrillic letter. A host
    // that only contains the name, like talvo.localhost.evil.example, is not refused.
    bool refused;
  };
  const Case cases[] = {
      {"https://talvo.localhost", true, true},
      {"https://talvo.localhost/settings", true, true},
      {"https://talvo.localhost?x", true, true},
      {"https://talvo.localhost#x", true, true},
      {"https://talvo.localhost:443/", true, true},
      {"HTTPS://TALVO.localhost/", true, true},
      {"https://talvo.localhost:8443/", false, true},
      {"https://talvo.localhost./settings", false, true},
      {"https://talvo.localhost../", false, true},
      {"https://user:pw@talvo.localhost/", false, true},
      {"https://user@talvo.localhost/", false, true},
      {"http://talvo.localhost/", false, true},
      {"https://talvo%2Elocalhost/", true, true},
      {"talvo://settings", false, true},
      {"TALVO:settings", false, true},
      {"https://talvo.localhost.evil.example/", false, false},
      {"https://evil.example/?https://talvo.localhost", false, false},
      {"https://eviltalvo.localhost/", false, false},
      {"https://t\xd0\xb0lvo.localhost/", false, true},  // a Cyrillic "а"
      {"https://xn--tlvo-53d.localhost/", false, true},
      {"https://ta1vo.localhost/", false, true},
      {"https://talvo.localhost\xe3\x80\x82/", false, true},  // an ideographic full stop
      {"wss://talvo.localhost/", false, true},
      {"ws://talvo.localhost:9/", false, true},
      {"https://t\xd0\xb0lvo.example/", false, false},
      {"https://talvo.evil.localhost/", false, false},
      {"file:///talvo.localhost", false, false},
      {"not a url", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_internal_url(c.url), c.trusted) << c.url;
    EXPECT_EQ(leads_to_internal(c.url), c.refused) << c.url;
  }
}

TEST(SearchUrl, EncodesTheQueryIntoTheEngineTemplate) {
  // Spaces become plus signs, and "&" and "=" are escaped; left as they are, they would start
  // another parameter of the search address.
  EXPECT_EQ(search_url("google", "a b&c=d"), "https://www.google.com/search?q=a+b%26c%3Dd");
  // Non-ASCII letters are escaped byte by byte from their UTF-8 form.
  EXPECT_EQ(search_url("coccoc", "phở"), "https://coccoc.com/search?query=ph%E1%BB%9F");
  EXPECT_EQ(search_url("duckduckgo", "x+y/z"), "https://duckduckgo.com/?q=x%2By%2Fz");
  // An unknown engine id falls back to Google, so a search always has a template.
  EXPECT_EQ(search_url("no-such-engine", "q"), "https://www.google.com/search?q=q");
}

TEST(ResolveInput, Table) {
  // Of these inputs only the blank one gives no address; whatever is not accepted as an address
  // becomes a search. That holds for script, data and mail schemes too, which end up as harmless
  // query text. localhost and numeric hosts get http, where other bare names get https. A space
  // after the host is enough to make it a search, and an unknown internal page leads to the new
  // tab page.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"  ", std::nullopt},
      {"example.com", "https://example.com/"},
      {"Example.COM/a b", "https://www.google.com/search?q=Example.COM%2Fa+b"},
      {"http://Example.com:80/x", "http://example.com/x"},
      {"https://a.example/p?q#f", "https://a.example/p?q#f"},
      {"127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
      {"localhost:3000", "http://localhost:3000/"},
      {"[::1]:8080", "http://[::1]:8080/"},
      {"printer.lan", "https://www.google.com/search?q=printer.lan"},
      {"hello world", "https://www.google.com/search?q=hello+world"},
      {"javascript:alert(1)", "https://www.google.com/search?q=javascript%3Aalert%281%29"},
      {"data:text/html,x", "https://www.google.com/search?q=data%3Atext%2Fhtml%2Cx"},
      {"mailto:a@b.com", "https://www.google.com/search?q=mailto%3Aa%40b.com"},
      {"user:pw@example.com", "https://www.google.com/search?q=user%3Apw%40example.com"},
      {"about:blank", "about:blank"},
      {"about:config", "https://www.google.com/search?q=about%3Aconfig"},
      {"file:///home/a.txt", "file:///home/a.txt"},
      {"C:\\Users\\a.txt", "file:///C:/Users/a.txt"},
      {"talvo://settings#import", "https://talvo.localhost/settings#import"},
      {"talvo://nothing", "https://talvo.localhost/newtab"},
      {"http://", "https://www.google.com/search?q=http%3A%2F%2F"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(resolve_input(in, "google"), out) << in;
  // The engine id matters only for inputs that end as a search, as this one does.
  EXPECT_EQ(resolve_input("x y", "bing"), "https://www.bing.com/search?q=x+y");
}

TEST(UrlFromArgument, Table) {
  // Options and network paths, with either kind of slash, give nothing. A drive path or absolute
  // path becomes a file address with spaces as %20, not as the plus sign used in searches. Unlike
  // typed input, "about:blank" gives nothing here.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"", std::nullopt},
      {" ", std::nullopt},
      {"--incognito", std::nullopt},
      {"\\\\server\\share", std::nullopt},
      {"//host/x", std::nullopt},
      {"D:/docs/a.pdf", "file:///D:/docs/a.pdf"},
      // An absolute path is a file, never a search that would send the path to the engine.
      {"/home/a/b.html", "file:///home/a/b.html"},
      {"/home/a/tệp có dấu cách.html", "file:///home/a/t%E1%BB%87p%20c%C3%B3%20d%E1%BA%A5u%20c%C3%A1ch.html"},
      {"example.com", "https://example.com/"},
      {"talvo://history", "https://talvo.localhost/history"},
      {"about:blank", std::nullopt},
      {"two words", "https://www.google.com/search?q=two+words"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(url_from_argument(in, "google"), out) << in;
}

TEST(UrlFromDrop, OnlyWebAddressesOpen) {
  // Lines starting with "#" and empty lines are skipped, and the first one left is the only
  // candidate. Plain words are still searched, but a scheme other than http or https gives
  // nothing, where typed input would search for it. A tab inside "javascript" does not hide the
  // scheme, since URL parsing removes tabs.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://a.example/x?y#z", "https://a.example/x?y#z"},
      {"# a comment\r\n\r\nhttp://a.example/\r\nhttps://b.example/", "http://a.example/"},
      {"example.com", "https://example.com/"},
      {"localhost:3000", "http://localhost:3000/"},
      {"two words", "https://www.google.com/search?q=two+words"},
      {"", std::nullopt},
      {"# only a comment", std::nullopt},
      // Script and local schemes, however they are spelt.
      {"javascript:alert(1)", std::nullopt},
      {"  JavaScript:alert(1)", std::nullopt},
      {"java\tscript:alert(1)", std::nullopt},
      {"javascript:alert(1) // with spaces", std::nullopt},
      {"data:text/html,<script>x</script>", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"C:\\Users\\a.html", std::nullopt},
      {"qrc:/x.html", std::nullopt},
      {"blob:https://a.example/1", std::nullopt},
      {"about:blank", std::nullopt},
      {"view-source:https://a.example/", std::nullopt},
      {"mailto:a@b.com", std::nullopt},
      {"user:pw@example.com", std::nullopt},
      // The program's own pages, in every spelling.
      {"talvo://settings", std::nullopt},
      {"https://talvo.localhost/settings", std::nullopt},
      {"https://TALVO.localhost./settings", std::nullopt},
      {"https://x@talvo.localhost:443/", std::nullopt},
      {"talvo.localhost/settings", "https://www.google.com/search?q=talvo.localhost%2Fsettings"},
      // The first entry decides: a web address after a refused one does not open.
      {"javascript:alert(1)\nhttps://a.example/", std::nullopt},
  };
  // "talvo.localhost/settings" has no scheme and is searched, so it does not reach the internal
  // page either.
  for (const auto& [in, out] : cases) EXPECT_EQ(url_from_drop(in, "google"), out) << in;
}

TEST(InternalPages, UrlNameAndDisplay) {
  EXPECT_EQ(internal_page_url("settings#import"), "https://talvo.localhost/settings#import");
  EXPECT_EQ(internal_page_url("talvo:///downloads?x"), "https://talvo.localhost/downloads?x");
  // "privacy" is not a page of its own but a section of the settings page.
  EXPECT_EQ(internal_page_url("privacy"), "https://talvo.localhost/settings#privacy");
  EXPECT_EQ(internal_page_url(""), "https://talvo.localhost/newtab");
  // "shell" is treated like an unknown name and leads to the new tab page.
  EXPECT_EQ(internal_page_url("shell"), "https://talvo.localhost/newtab");

  // The first path segment names the page; query, fragment and deeper segments are ignored, and an
  // empty path means newtab. Another port makes it a different origin, so there is no name.
  const std::pair<const char*, std::optional<std::string>> names[] = {
      {"https://talvo.localhost", "newtab"},
      {"https://talvo.localhost/", "newtab"},
      {"https://talvo.localhost/tasks?x", "tasks"},
      {"https://talvo.localhost/settings/a#b", "settings"},
      {"https://talvo.localhost#x", "newtab"},
      {"https://talvo.localhost:8443/settings", std::nullopt},
      {"https://a.example/settings", std::nullopt},
  };
  for (const auto& [in, out] : names) EXPECT_EQ(internal_page_name(in), out) << in;

  // The new tab page and a blank page show as empty text. Other internal pages use the short
  // talvo: form, and an address whose host merely begins like the internal one is shown unchanged,
  // so it cannot pass for an internal page.
  const std::pair<const char*, const char*> shown[] = {
      {"https://talvo.localhost/newtab", ""},
      {"https://talvo.localhost/", ""},
      {"about:blank", ""},
      {"https://talvo.localhost/settings#privacy", "talvo://settings#privacy"},
      {"https://talvo.localhost/history", "talvo://history"},
      {"https://a.example/x", "https://a.example/x"},
      {"https://talvo.localhost.evil.example/settings", "https://talvo.localhost.evil.example/settings"},
  };
  for (const auto& [in, out] : shown) EXPECT_EQ(display_url(in), out) << in;
}

TEST(IsValidHost, Table) {
  const std::pair<const char*, bool> cases[] = {
      {"example.com", true},      {"a-b.c.example", true}, {"EXAMPLE.com", true}, {"localhost", false},
      {"", false},                {".example.com", false}, {"example.com.", false}, {"-a.com", false},
      {"a.com-", false},          {"a_b.com", false},      {"a b.com", false},     {"10.0.0.1", false},
      {"printer.local", false},   {"x.localhost", false},  {"db.internal", false}, {"1.2.3.4a", true},
      {"phở.vn", false},
  };
  for (const auto& [in, ok] : cases) EXPECT_EQ(is_valid_host(in), ok) << in;
  // 249 letters plus ".com" make 253 characters, the longest name accepted; one more is refused.
  EXPECT_TRUE(is_valid_host(std::string(249, 'a') + ".com"));
  EXPECT_FALSE(is_valid_host(std::string(250, 'a') + ".com"));
}

}  // namespace
}  // namespace talvo_browser::core::omnibox
