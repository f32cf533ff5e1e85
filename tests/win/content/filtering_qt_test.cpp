// Filtering on the real engine, offscreen, against loopback servers: an ad request never
// leaves, a cosmetic rule hides its element, both come back under a shield exception, the
// privacy signal reaches the server and a cookie of another site is refused.
#include <gtest/gtest.h>

#include "app_state_fixture.h"
#include "loopback_server.h"
#include "posted_events.h"
#include "qt_test_support.h"
#include "core/ipc/cmd.h"
#include "win/state/state.h"
#include "win/commands/commands.h"
#include "win/content/content_view.h"
#include "win/wiring/loop/content_messages.h"
#include "win/content/page_config.h"
#include "win/content/request_filter.h"

namespace talvo_browser::win::content {
namespace {

using app::AppEvent;
using talvo_browser::testing::LoopbackServer;
using talvo_browser::testing::qt::real_platform;
using talvo_browser::testing::qt::run_for;
using talvo_browser::testing::qt::run_until;

// Builds the environment, an offscreen window and the app state by hand; each test opens its page
// with make() and waits with pump_until() or poll(). state_ is declared last and so destroyed
// first, while the clock, event queue, window and environment still exist.
class FilteringQt : public ::testing::Test {
 protected:
  FilteringQt() {
    platform::Platform& p = real_platform();
    environment_ = p.web().environment({"talvo-e2e-filter", {}, true}).value();
    window_ = talvo_browser::testing::qt::make_window(800, 600);
    state_.content = make_content_shared(state_.settings, state_.images,
                                         std::make_shared<const adblock::Engine>(adblock::Engine::build(
                                             "/adserve/*\n127.0.0.1##.promo\n##.sponsor\n127.0.0.1##div.card:has-text(Tài trợ)\n"
                                             "127.0.0.1##+js(set-constant, showAds, false)\n")),
                                         "102");
    // Built from the shield and cookie parts of the shared content state, so that state has to be
    // made first.
    environment_->set_cookie_rule(cookie_rule(state_.content->shield, state_.content->cookies));
  }
  ~FilteringQt() override {
    // Members are destroyed after this body, so the environment is still whole here: the views go
    // first, then the rule is emptied, and no page of the test runs without it.
    state_.window.views.clear();
    environment_->set_cookie_rule({});
  }

  ContentView& make(const std::string& address) {
    ContentViewRequest r;
    r.address = address;
    r.bounds = {0, 0, 800, 600};
    r.tab_id = 5;
    ContentViewOptions options;
    options.cosmetic = true;
    r.page_helper_script = page_helper_script(options);
    auto view = create_content_view(*window_, *environment_, std::move(r), posted_.proxy(), state_.content);
    EXPECT_TRUE(view.has_value());
    show_view_at(*view, {0, 0, 800, 600});
    // Stored under the tab id given in the request. The id is fixed, so a second call in one test
    // would replace the first view.
    return state_.window.views[5] = std::move(*view);
  }

  // Runs the loop, handing the page's messages to the handler as the main loop does.
  bool pump_until(const std::function<bool()>& done, int timeout_ms = 20000) {
    return run_until(
        [&] {
          // Taking the events before asking done() lets the condition see what this round's
          // messages changed. Events other than page messages are dropped.
          for (auto& e : posted_.take()) {
            if (auto* m = std::get_if<AppEvent::ContentIpc>(&e.kind)) {
              app::handle_content_message(state_, m->view, m->source, m->message);
            }
          }
          return done();
        },
        timeout_ms);
  }

  // Polls the page (each poll runs the loop itself) until the condition holds.
  bool poll(const std::function<bool()>& done, int tries = 100) {
    // done() is called outside the loop callback because eval() runs the loop itself and would
    // otherwise nest in it. Between tries the loop runs for 100 ms, so 100 tries wait about 10
    // seconds plus the evaluations.
    for (int i = 0; i < tries; ++i) {
      if (done()) return true;
      pump_until([] { return false; }, 100);
    }
    return done();
  }

  std::string eval(platform::WebView& view, const std::string& source) {
    std::optional<Result<std::string>> got;
    view.evaluate_script(source, [&](Result<std::string> r) { got = std::move(r); });
    EXPECT_TRUE(pump_until([&] { return got.has_value(); })) << source;
    // Results are JSON text: a string keeps its quotes, a boolean has none. The bare word error
    // can therefore not equal an expected string.
    return got && *got ? **got : "error";
  }

  std::shared_ptr<platform::WebEnvironment> environment_;
  std::unique_ptr<platform::Window> window_;
  testing::PostedEvents posted_;
  core::ManualClock clock_{1'700'000'000'000};
  app::AppState state_{clock_, posted_.proxy()};
};

TEST_F(FilteringQt, AdsAndHiddenElementsUnderTheShield) {
  LoopbackServer other({{"/adserve/a.gif", {"image/gif", "GIF89a"}}, {"/ok.gif", {"image/gif", "GIF89a"}}});
  // showAds starts as true, so a later false comes from the scriptlet. The two cards share a class
  // and differ in text, so the text rule must take just one of them.
  const std::string page = "<!doctype html><body><div class=\"promo\" id=\"promo\">quảng cáo</div>"
                           "<div class=\"sponsor\" id=\"sponsor\">tài trợ</div><p id=\"text\">bài viết</p>"
                           "<div class=\"card\" id=\"card\">Tài trợ</div><div class=\"card\" id=\"plain\">tin</div>"
                           "<script>window.showAds = true;</script>"
                           "<img src=\"" + other.url("/adserve/a.gif") + "\"><img src=\"" + other.url("/ok.gif") +
                           "\"></body>";
  LoopbackServer site({{"/", {"text/html; charset=utf-8", page}}});
  ContentView& view = make(site.url("/"));
  auto display = [&](const char* id) {
    return eval(*view.web, std::string("getComputedStyle(document.getElementById('") + id + "')).display");
  };
  ASSERT_TRUE(pump_until([&] { return other.saw("/ok.gif"); })) << "the page did not load";
  // The rules reach the page through a message and its answer, some time after the load, so the
  // first look may still find both elements shown.
  ASSERT_TRUE(poll([&] { return display("promo") == "\"none\"" && display("sponsor") == "\"none\""; }))
      << "promo " << display("promo") << ", sponsor " << display("sponsor");
  EXPECT_EQ(display("text"), "\"block\"");
  // The procedural selector and the scriptlet of the site.
  EXPECT_TRUE(poll([&] { return display("card") == "\"none\""; }, 50));
  EXPECT_EQ(display("plain"), "\"block\"");
  EXPECT_EQ(eval(*view.web, "window.showAds"), "false");
  // The ad picture stands before /ok.gif in the markup, and that one has long been fetched, so its
  // absence means it was stopped and not merely late.
  EXPECT_FALSE(other.saw("/adserve/a.gif"));
  EXPECT_EQ(view.state->blocked, 1u);
  EXPECT_TRUE(state_.content->counters_changed);

  auto requests = site.requests();
  ASSERT_FALSE(requests.empty());
  // The first request to this server is the page itself, so the signal must be on the navigation
  // and not just on what the page loads.
  EXPECT_EQ(requests[0].headers["sec-gpc"], "1");

  // The site in the shield exceptions: after its reload both come back.
  commands::handle_cmd(state_, core::ipc::parse_cmd(R"({"cmd":"toggleShield","host":"127.0.0.1"})").value(),
                       commands::CmdSource::Shell);
  // The server had not seen this path before the command, so a hit now can come only from the
  // reloaded page.
  ASSERT_TRUE(pump_until([&] { return other.saw("/adserve/a.gif"); })) << "the ad was still blocked";
  ASSERT_TRUE(poll([&] { return eval(*view.web, "document.readyState") == "\"complete\""; }));
  // An element not yet hidden also reads as block, so the loop runs a little longer to give a
  // wrongly sent rule time to act.
  run_for(300);
  EXPECT_EQ(display("promo"), "\"block\"");
  EXPECT_EQ(display("sponsor"), "\"block\"");
}

TEST_F(FilteringQt, ACookieOfAnotherSiteIsRefused) {
  // 127.0.0.1 and localhost are different sites: a picture from the other one is third-party.
  LoopbackServer::Reply set{"image/gif", "GIF89a", 200, {{"Set-Cookie", "talvo=1; SameSite=None; Secure; Path=/"}}};
  LoopbackServer other({{"/set", set}, {"/check", {"image/gif", "GIF89a"}}});
  std::string host = other.url("/");
  host.replace(host.find("127.0.0.1"), 9, "localhost");
  // The second picture is asked for once the first has loaded or failed, so a cookie that had been
  // accepted would be stored by then and sent with /check.
  const std::string page = "<!doctype html><script>var i = new Image(); i.onload = i.onerror = function () {"
                           "var j = new Image(); j.src = '" + host + "check'; }; i.src = '" + host + "set';</script>";
  LoopbackServer site({{"/", {"text/html", page}}});
  ContentView& view = make(site.url("/"));
  ASSERT_TRUE(pump_until([&] { return other.saw("/check"); }));
  auto requests = other.requests();
  auto check = std::find_if(requests.begin(), requests.end(), [](auto& r) { return r.path == "/check"; });
  ASSERT_NE(check, requests.end());
  EXPECT_EQ(check->headers.count("cookie"), 0u);
  // The refusal is the page's: its next request takes it over.
  eval(*view.web, "fetch('/again').catch(function () {}); true");
  EXPECT_TRUE(pump_until([&] { return view.state->cookies_blocked > 0; }, 5000));
}

}  // namespace
}  // namespace talvo_browser::win::content
