// Request interception on the real engine, against a server on the loopback address: one
// request blocked before it leaves, a header added to another (and seen by the server), and
// the program's own pages out of reach of a web page in both of their forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "loopback_server.h"
#include "qt_test_support.h"

namespace talvo_browser::platform {
namespace {

using testing::LoopbackServer;
using testing::qt::make_environment;
using testing::qt::make_window;
using testing::qt::RecordingObserver;
using testing::qt::run_until;

// Four probes each end in one call of done, from their load or their error handler, and the fourth
// call sends the whole result object in a single message. The counter must equal the number of
// probes: with five probes and a count of 4 the report would leave before the last one had
// answered.
constexpr char kPage[] = R"(<!doctype html><meta charset="utf-8"><body><script>
var results = {t: 'results'}, waiting = 4;
function done(key, value) { results[key] = value; if (--waiting === 0) __talvoSend(results); }
var s = document.createElement('script');
s.src = '/blocked.js';
s.onload = function () { done('script', 'loaded'); };
s.onerror = function () { done('script', 'blocked'); };
document.head.appendChild(s);
var x = new XMLHttpRequest();
x.open('GET', '/data');
x.onload = function () { done('xhr', x.responseText); };
x.onerror = function () { done('xhr', 'error'); };
x.send();
function picture(key, src) {
  var i = new Image();
  i.onload = function () { done(key, 'loaded'); };
  i.onerror = function () { done(key, 'refused'); };
  i.src = src;
}
picture('scheme', 'talvo://localhost/dot.png?from-web');
picture('origin', 'https://talvo.localhost/dot.png?from-web');
</script></body>)";

TEST(QtInterceptor, BlocksOneRequestAndAddsAHeaderToAnother) {
  LoopbackServer server({{"/", {"text/html; charset=utf-8", kPage}},
                         {"/blocked.js", {"text/javascript", "window.ran = true;"}},
                         {"/data", {"text/plain", "payload"}}});
  auto env = make_environment("talvo-test-intercept");
  struct Seen {
    std::string url;
    ResourceType type;
    NavigationKind kind;
    std::string first_party;
  };
  std::vector<Seen> seen;
  // Each request is noted before the rules act on it, so the blocked one is in the list too. The
  // addresses are copied into strings of the record's own because the checks read them long after
  // the call has returned.
  env->set_request_interceptor([&](InterceptedRequest& r) {
    seen.push_back({std::string(r.url), r.resource_type, r.navigation_kind, std::string(r.first_party_url)});
    if (r.url.ends_with("/blocked.js")) r.block();
    if (r.url.ends_with("/data")) r.set_header("X-Talvo-Test", "xin-chao");
    if (r.url.ends_with("/data")) r.set_header("X-Bad", "a\r\nInjected: 1");  // refused, not sent
  });
  auto window = make_window();
  auto observer = std::make_shared<RecordingObserver>();
  WebViewOptions o;
  o.bounds = {0, 0, 400, 300};
  o.url = server.url("/");
  o.observer = observer;
  auto view = std::move(env->create_view(*window, std::move(o)).value());
  // The quoted key appears in the page's final report, which is sent only when all four probes
  // have answered, so one wait covers the script, the data request and both pictures.
  ASSERT_TRUE(run_until([&] { return observer->message_with("\"xhr\"") != nullptr; })) << "the page did not report";

  const PageMessage& m = *observer->message_with("\"xhr\"");
  EXPECT_EQ(m.origin, "http://127.0.0.1:" + std::to_string(server.port()));
  EXPECT_NE(m.text.find("\"script\":\"blocked\""), std::string::npos) << m.text;
  EXPECT_NE(m.text.find("\"xhr\":\"payload\""), std::string::npos) << m.text;
  EXPECT_NE(m.text.find("\"scheme\":\"refused\""), std::string::npos) << m.text;
  EXPECT_NE(m.text.find("\"origin\":\"refused\""), std::string::npos) << m.text;

  // The page's error handler would also fire for a request that went out and failed. Only the
  // server's own record shows that this one never arrived.
  EXPECT_FALSE(server.saw("/blocked.js"));
  auto requests = server.requests();
  auto data = std::find_if(requests.begin(), requests.end(), [](auto& r) { return r.path == "/data"; });
  ASSERT_NE(data, requests.end());
  // Header names are looked up in lower case here, whatever case the interceptor gave them.
  EXPECT_EQ(data->headers["x-talvo-test"], "xin-chao");
  // The refused header is looked for in both shapes it could take: under its own name, and as the
  // separate header that the line break in its value would have started.
  EXPECT_EQ(data->headers.count("x-bad"), 0u);
  EXPECT_EQ(data->headers.count("injected"), 0u);

  // Matches by the end of the address. For the page itself a bare slash would fit too many
  // addresses, so the port goes in front: with port 8080 the tail is ":8080/".
  auto find = [&](const std::string& tail) {
    return std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.url.ends_with(tail); });
  };
  ASSERT_NE(find(":" + std::to_string(server.port()) + "/"), seen.end());
  EXPECT_EQ(find(":" + std::to_string(server.port()) + "/")->type, ResourceType::Document);
  EXPECT_EQ(find(":" + std::to_string(server.port()) + "/")->kind, NavigationKind::Typed);
  EXPECT_EQ(find("/blocked.js")->type, ResourceType::Script);
  EXPECT_EQ(find("/data")->type, ResourceType::Xhr);
  // A request made by a script carries the address of the page it runs in as its first party, not
  // its own address.
  EXPECT_EQ(find("/data")->first_party, server.url("/"));
  // The program's pages never pass through the core's interceptor, and a web page never got
  // them from the scheme.
  EXPECT_EQ(find("dot.png?from-web"), seen.end());
  // The record covers the whole test process, so requests of other tests may be in it. The
  // from-web mark in the page's two picture addresses is what tells these apart.
  auto asked = testing::qt::scheme_requests();
  EXPECT_TRUE(std::none_of(asked.begin(), asked.end(), [](auto& u) { return u.find("from-web") != std::string::npos; }));
}

// The page asks for /set, waits for it to end, then asks for /check and reports when that has
// ended too. This order matters: a cookie accepted from the first reply would be sent along with
// the second request, where the server can see it.
TEST(QtInterceptor, CookiesOfOtherSitesAreRefusedWhileBlocked) {
  // 127.0.0.1 and localhost are different sites: a picture from the other one is third-party.
  // The cookie is one the engine would send to a third party (secure, no same-site limit).
  LoopbackServer::Reply set{"image/gif", "GIF89a", 200, {{"Set-Cookie", "talvo=1; SameSite=None; Secure; Path=/"}}};
  LoopbackServer server({{"/set", set}, {"/check", {"image/gif", "GIF89a"}}});
  // Load and error share one handler, so the chain moves on whether or not the few bytes served
  // decode as a picture.
  std::string page = R"(<!doctype html><script>
    var i = new Image(); i.onload = i.onerror = function () {
      var j = new Image(); j.onload = j.onerror = function () { __talvoSend({t: 'done'}); };
      j.src = 'http://localhost:PORT/check';
    };
    i.src = 'http://localhost:PORT/set';
  </script>)";
  // Puts the real port in both places. Searching from the start each time still ends, since the
  // digits put in can never spell the placeholder again.
  for (auto at = page.find("PORT"); at != std::string::npos; at = page.find("PORT")) {
    page.replace(at, 4, std::to_string(server.port()));
  }
  // The page has a server of its own, started second because its text needs the first server's
  // port.
  LoopbackServer site({{"/", {"text/html", page}}});
  auto env = make_environment("talvo-test-cookies");
  // The rule holds a share of the counter, so the count stays valid for as long as the rule is
  // kept, and being atomic it may be raised from another thread than the one reading it.
  auto refused = std::make_shared<std::atomic<int>>(0);
  // True lets the cookie through. First-party access returns before the count, so the count stands
  // for third-party refusals alone.
  env->set_cookie_rule([refused](const CookieAccess& c) {
    if (!c.third_party) return true;
    ++*refused;
    return false;
  });
  auto window = make_window();
  auto observer = std::make_shared<RecordingObserver>();
  WebViewOptions o;
  o.url = site.url("/");
  o.observer = observer;
  auto view = std::move(env->create_view(*window, std::move(o)).value());
  ASSERT_TRUE(run_until([&] { return observer->message_with("done") != nullptr; }));
  auto requests = server.requests();
  auto check = std::find_if(requests.begin(), requests.end(), [](auto& r) { return r.path == "/check"; });
  ASSERT_NE(check, requests.end());
  EXPECT_EQ(check->headers.count("cookie"), 0u);
  // A missing cookie header alone could also mean that the engine dropped the cookie by itself.
  // The count shows that the rule was asked and said no.
  EXPECT_GT(refused->load(), 0);
}

}  // namespace
}  // namespace talvo_browser::platform
