// Addresses at the Qt boundary, and our part of intercepting a request: no engine needed.
#include <gtest/gtest.h>

#include "platform/qt/qt_urls.h"
#include "platform/qt/qt_web_engine.h"
#include "test_support.h"

namespace talvo_browser::platform::qt {
namespace {

TEST(QtUrls, InternalOriginIsTranslatedBothWaysAndNothingElse) {
  struct Case {
    const char* core;
    const char* engine;
  };
  // The host is matched without regard to case and the default port 443 counts as none, so both
  // vanish in the engine's form, and an empty path becomes "/". Another port, plain http or a
  // longer host name makes it a different origin, which must come through unchanged.
  for (auto c : {Case{"https://talvo.localhost/shell", "talvo://localhost/shell"},
                 Case{"https://talvo.localhost", "talvo://localhost/"},
                 Case{"https://TALVO.localhost:443/a?b=1#c", "talvo://localhost/a?b=1#c"},
                 Case{"https://talvo.localhost:8443/", "https://talvo.localhost:8443/"},
                 Case{"https://talvo.localhost.evil.example/", "https://talvo.localhost.evil.example/"},
                 Case{"http://talvo.localhost/", "http://talvo.localhost/"},
                 Case{"https://example.com/", "https://example.com/"}}) {
    EXPECT_EQ(to_engine(std::string_view(c.core)).toString(QUrl::FullyEncoded).toStdString(), c.engine) << c.core;
  }
  EXPECT_EQ(from_engine_text(QUrl("talvo://localhost/pages/x.html?y=1")), "https://talvo.localhost/pages/x.html?y=1");
  // Only the localhost host of the scheme stands for the internal origin; any other host under it
  // keeps its form on the way back.
  EXPECT_EQ(from_engine_text(QUrl("talvo://settings")), "talvo://settings");
  EXPECT_EQ(from_engine_text(QUrl("https://a.example/")), "https://a.example/");
}

TEST(QtUrls, OriginsAndTheirComparison) {
  // The text is in the core's form: the scheme's pages give the https origin, a default port is
  // left out while 8080 is kept, and a page without an origin of its own gives "null".
  EXPECT_EQ(origin_text(QUrl("talvo://localhost/shell")), "https://talvo.localhost");
  EXPECT_EQ(origin_text(QUrl("http://127.0.0.1:8080/a")), "http://127.0.0.1:8080");
  EXPECT_EQ(origin_text(QUrl("https://a.example:443/x")), "https://a.example");
  EXPECT_EQ(origin_text(QUrl("file:///tmp/a.html")), "file://");
  EXPECT_EQ(origin_text(QUrl("about:blank")), "null");
  EXPECT_TRUE(same_origin(QUrl("https://a.example/x"), QUrl("https://a.example:443/y#z")));
  EXPECT_FALSE(same_origin(QUrl("https://a.example/"), QUrl("http://a.example/")));
  EXPECT_FALSE(same_origin(QUrl("https://a.example/"), QUrl("https://b.a.example/")));
  // The comparison takes addresses as they are and does not translate, so the two forms of the
  // internal origin count as different. Both sides must be in the same form before they are
  // compared.
  EXPECT_FALSE(same_origin(QUrl("talvo://localhost/"), QUrl("https://talvo.localhost/")));
}

TEST(QtInterceptorPart, LookAlikesOfTheInternalOriginNeverReachTheNetwork) {
  int calls = 0;
  RequestInterceptor core = [&](InterceptedRequest&) { ++calls; };
  // Each address resembles the internal origin but differs in one respect that matters: a trailing
  // dot on the host, another port, or http for https. The last one adds upper case to the dot.
  for (const char* url : {"https://talvo.localhost./favicon/1", "https://talvo.localhost:8443/thumb/1",
                          "http://talvo.localhost/", "https://TALVO.localhost./x"}) {
    InterceptVerdict v = decide_request(core, QUrl(url), QUrl("https://a.example/"), {}, 5, 0, "GET");
    EXPECT_TRUE(v.block) << url;
  }
  // The block is decided before the core's interceptor is asked, so no rule of the core can let
  // such an address through.
  EXPECT_EQ(calls, 0);
  // The exact origin still goes to the scheme; a longer host is somebody else's.
  EXPECT_TRUE(decide_request(core, QUrl("https://talvo.localhost:443/x"), QUrl(), {}, 5, 0, "GET").redirect);
  EXPECT_FALSE(decide_request(core, QUrl("https://talvo.localhost.evil.example/"), QUrl(), {}, 5, 0, "GET").block);
}

TEST(QtInterceptorPart, InternalRequestsBypassTheCoreAndVerdictsAreChecked) {
  int calls = 0;
  InterceptedRequest last;
  std::string first_party;
  // The headers are set whatever the address, so every request that gets here asks for one good
  // header and two bad ones: a name with a space in it and a value with a line break.
  RequestInterceptor core = [&](InterceptedRequest& r) {
    ++calls;
    first_party = r.first_party_url;
    last.resource_type = r.resource_type;
    if (r.url.ends_with("/ad.js")) r.block();
    if (r.url.ends_with("/old")) r.redirect("https://talvo.localhost/blocked.html");
    if (r.url.ends_with("/bad-redirect")) r.redirect("not an address");
    r.set_header("Sec-GPC", "1");
    r.set_header("Bad Name", "x");
    r.set_header("X-Split", "a\nb");
  };
  const QByteArray get = "GET";
  const QUrl newtab("talvo://localhost/pages/newtab.html");

  // The https form of an internal address is answered with a redirect to the scheme's form. The
  // request below, already in that form, must get an empty verdict instead. Neither reaches the
  // core, as the count of 0 shows.
  InterceptVerdict internal = decide_request(core, QUrl("https://talvo.localhost/ui/a.css"), newtab, {}, 2, 5, get);
  ASSERT_TRUE(internal.redirect);
  EXPECT_EQ(internal.redirect->toString().toStdString(), "talvo://localhost/ui/a.css");
  InterceptVerdict own = decide_request(core, QUrl("talvo://localhost/ui/a.css"), newtab, {}, 2, 5, get);
  EXPECT_FALSE(own.block || own.redirect || !own.headers.empty());
  EXPECT_EQ(calls, 0);

  InterceptVerdict ad = decide_request(core, QUrl("https://ads.example/ad.js"), newtab, {}, 3, 5, get);
  EXPECT_TRUE(ad.block);
  // The core is given the first party in its own https form, although the engine's form was passed
  // in.
  EXPECT_EQ(first_party, "https://talvo.localhost/pages/newtab.html");
  EXPECT_EQ(last.resource_type, ResourceType::Script);

  // Capture starts after the request for ad.js, so the two headers dropped there are not in the
  // count at the end.
  testing::LogCapture logs;
  InterceptVerdict moved = decide_request(core, QUrl("https://a.example/old"), QUrl("https://a.example/"), {}, 0, 0, get);
  ASSERT_TRUE(moved.redirect);
  // A redirect chosen by the core is written in the core's form and has to be turned into the
  // scheme's before the engine can follow it.
  EXPECT_EQ(moved.redirect->toString().toStdString(), "talvo://localhost/blocked.html");
  ASSERT_EQ(moved.headers.size(), 1u);  // the two unsound headers are dropped
  EXPECT_EQ(moved.headers[0].first, "Sec-GPC");
  InterceptVerdict bad = decide_request(core, QUrl("https://a.example/bad-redirect"), QUrl(), {}, 0, 0, get);
  // A target that does not parse as an address is dropped and logged, and the request is left
  // without a redirect.
  EXPECT_FALSE(bad.redirect);
  EXPECT_EQ(logs.lines().size(), 5u);  // two headers twice, one redirect
}

}  // namespace
}  // namespace talvo_browser::platform::qt
