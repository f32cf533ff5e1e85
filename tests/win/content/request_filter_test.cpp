// The content views' filtering on the fake engine: requests blocked, passed and counted under
// the shield, the privacy headers, the cookie rule, the cosmetic answers and the site
// commands.
#include "win/app/chrome/settings.h"
#include "win/content/request_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <fmt/format.h>

#include "app_state_fixture.h"
#include "core/ipc/cmd.h"
#include "core/ipc/scripts.h"
#include "platform/fake/fake_web.h"
#include "posted_events.h"
#include "win/commands/commands.h"
#include "win/wiring/loop/content_messages.h"

namespace talvo_browser::win::content {
namespace {

using platform::ResourceType;
using platform::fake::FakeWebView;

constexpr std::string_view kList = R"(||ads.example^
||track.example^$xhr
##.banner
news.example##.promo
news.example##div.card:has-text(Tài trợ)
news.example##+js(set-constant, showAds, false)
)";

// Requests, source changes and navigation results are fired by hand on the fake engine, and posted
// events stay in posted_ until a test takes them. shared_ and f_.state.content are one object, so
// what a command or a setting changes shows in the filter.
class RequestFilterTest : public ::testing::Test {
 protected:
  RequestFilterTest() {
    // The exceptions are written straight into the settings, so this stands before
    // make_content_shared, which is given them to build the shared state.
    f_.state.settings.shield_exceptions = {"calm.example"};
    f_.state.content = make_content_shared(f_.state.settings, f_.state.images,
                                           std::make_shared<const adblock::Engine>(adblock::Engine::build(kList)), "102");
    shared_ = f_.state.content;
    shared_->clock = &f_.clock;
    // The window is reached through a free function and not through the fixture, so it is reset
    // here, or one test's requests would be counted in the next.
    request_time_window() = {};
  }

  ContentView& open(const std::string& address) {
    const std::uint64_t id = f_.state.window.tabs.open("default", false, address, std::nullopt, true);
    ContentViewRequest r;
    r.address = address;
    r.tab_id = id;
    auto view = create_content_view(*f_.state.window.main_window, *f_.state.environment, std::move(r),
                                    posted_.proxy(), shared_);
    EXPECT_TRUE(view.has_value());
    // The page's address is put in the view's state and announced as a source change by hand, so
    // requests and messages fired later have a page to be judged by.
    view->state->document = address;
    static_cast<FakeWebView&>(*view->web).fire_source_changed(address);
    return f_.state.window.views[id] = std::move(*view);
  }
  static FakeWebView& fake(ContentView& v) { return static_cast<FakeWebView&>(*v.web); }
  // Goes through set_setting and not the settings struct, so that the filter, built earlier,
  // learns of the change.
  void set(std::string_view key, core::json::Value value) { app::set_setting(f_.state, key, std::move(value)); }
  static bool has_header(const platform::InterceptedRequest& r, std::string_view name, std::string_view value) {
    return std::ranges::any_of(r.headers, [&](auto& h) { return h.first == name && h.second == value; });
  }

  testing::AppStateFixture f_;
  testing::PostedEvents posted_;
  std::shared_ptr<ContentShared> shared_;
};

TEST_F(RequestFilterTest, TheEngineDecidesUnderTheShieldAndBlocksCountOnTheView) {
  struct Case {
    const char* page;
    const char* url;
    ResourceType type;
    const char* method;
    bool blocked;
  };
  const Case cases[] = {
      {"https://news.example/", "https://ads.example/banner.js", ResourceType::Script, "GET", true},
      {"https://news.example/", "https://cdn.news.example/app.js", ResourceType::Script, "GET", false},
      {"https://news.example/", "https://track.example/p", ResourceType::Xhr, "POST", true},
      {"https://news.example/", "https://track.example/p.gif", ResourceType::Image, "GET", false},
      // The user's own navigation to the host is never blocked.
      {"https://news.example/", "https://ads.example/", ResourceType::Document, "GET", false},
      {"https://news.example/", "data:text/plain,ads.example", ResourceType::Other, "GET", false},
      {"https://news.example/", "not an address at all", ResourceType::Other, "GET", false},
      // Shield off for this site: its pages are not filtered.
      {"https://calm.example/", "https://ads.example/banner.js", ResourceType::Script, "GET", false},
      {"https://www.calm.example/", "https://ads.example/banner.js", ResourceType::Script, "GET", false},
  };
  for (const Case& c : cases) {
    ContentView& v = open(c.page);
    // The flag is shared by the views, so it is lowered before each row; the blocked count belongs
    // to the view, and each row opens a new one that starts at 0.
    shared_->counters_changed = false;
    auto r = fake(v).fire_request(c.url, c.type, c.method);
    EXPECT_EQ(r.blocked, c.blocked) << c.page << " " << c.url;
    EXPECT_EQ(v.state->blocked, c.blocked ? 1u : 0u) << c.url;
    EXPECT_EQ(shared_->counters_changed, c.blocked) << c.url;
    // A blocked request gets no headers; every other one the privacy signal.
    EXPECT_EQ(has_header(r, "Sec-GPC", "1"), !c.blocked) << c.url;
  }
  // All nine rows are counted, including the passed ones and the text that is no address. The
  // manual clock has not moved, so the window's opening time still equals its present value.
  EXPECT_EQ(request_time_window().requests, std::size(cases));
  EXPECT_EQ(request_time_window().opened, f_.clock.monotonic());

  // adblock off: nothing is blocked anywhere.
  set("adblock", false);
  // news.example is not in the exceptions, so the switch alone lets this through.
  ContentView& off = open("https://news.example/");
  EXPECT_FALSE(fake(off).fire_request("https://ads.example/banner.js", ResourceType::Script).blocked);
}

TEST_F(RequestFilterTest, CountsSaturateAndHeadersFollowTheSwitches) {
  ContentView& v = open("https://news.example/");
  v.state->blocked = UINT32_MAX - 1;
  // From UINT32_MAX - 1 the first block reaches UINT32_MAX and the next two leave it there; a
  // plain increment would wrap and end at 1.
  for (int i = 0; i < 3; ++i) fake(v).fire_request("https://ads.example/a.js", ResourceType::Script);
  EXPECT_EQ(v.state->blocked, UINT32_MAX);

  auto https = fake(v).fire_request("https://cdn.news.example/a.js", ResourceType::Script);
  EXPECT_TRUE(has_header(https, "Sec-CH-UA", R"("Talvo";v="102", "Chromium";v="102", "Not_A Brand";v="24")"));
  auto http = fake(v).fire_request("http://cdn.news.example/a.js", ResourceType::Script);
  EXPECT_FALSE(std::ranges::any_of(http.headers, [](auto& h) { return h.first == "Sec-CH-UA"; }));

  set("globalPrivacyControl", false);
  // v was opened before the switch changed, so views already open follow it too.
  EXPECT_FALSE(has_header(fake(v).fire_request("https://cdn.news.example/b.js", ResourceType::Script), "Sec-GPC", "1"));

  // This filter takes the switch and the version as arguments and no shared state: it still adds
  // the signal although the setting was just turned off.
  auto signin = sign_in_request_filter(true, "102");
  platform::InterceptedRequest r;
  r.url = "https://accounts.example/login";
  signin(r);
  EXPECT_FALSE(r.blocked);
  EXPECT_TRUE(has_header(r, "Sec-GPC", "1"));
}

TEST_F(RequestFilterTest, CookiesOfOtherSitesAreRefusedAndCountedOnTheirSite) {
  auto rule = cookie_rule(shared_->shield, shared_->cookies);
  struct Case {
    const char* page;
    bool third_party;
    bool allowed;
  };
  const Case cases[] = {
      {"https://news.example/a", true, false},
      {"https://news.example/a", false, true},
      {"https://www.calm.example/", true, true},
  };
  for (const Case& c : cases) {
    // Just the first row is refused, so one refusal is on record for news.example before any view
    // is open.
    EXPECT_EQ(rule({c.page, "https://tracker.example/", c.third_party}), c.allowed) << c.page;
  }
  ContentView& news = open("https://news.example/");
  ContentView& other = open("https://calm.example/");
  fake(other).fire_request("https://calm.example/x.css", ResourceType::Stylesheet);
  EXPECT_EQ(other.state->cookies_blocked, 0u);
  shared_->counters_changed = false;
  // The first request of a news.example page takes the waiting refusal and moves the count from 0
  // to 1. The next request finds nothing left, so the count stays at 1.
  fake(news).fire_request("https://news.example/x.css", ResourceType::Stylesheet);
  EXPECT_EQ(news.state->cookies_blocked, 1u);
  EXPECT_TRUE(shared_->counters_changed);
  fake(news).fire_request("https://news.example/y.css", ResourceType::Stylesheet);
  EXPECT_EQ(news.state->cookies_blocked, 1u) << "taken once";

  set("blockThirdPartyCookies", false);
  // The rule made at the top of the test now gives another answer, so it reads the current setting
  // when called.
  EXPECT_TRUE(rule({"https://news.example/a", "https://tracker.example/", true}));
}

TEST_F(RequestFilterTest, PrivacyScriptCarriesItsDataAsJson) {
  const std::string both = brand_script("102\"; alert(1); \"", true);
  // The quotes in the version are escaped, so alert(1) stays inside the string literal and does
  // not run as code.
  EXPECT_NE(both.find(R"(var v = "102\"; alert(1); \"";)"), std::string::npos);
  EXPECT_NE(both.find("globalPrivacyControl"), std::string::npos);
  const std::string brands_only = brand_script("102", false);
  EXPECT_EQ(brands_only.find("globalPrivacyControl"), std::string::npos);
  EXPECT_EQ(brand_script("", true).find("userAgentData"), std::string::npos);
  ContentView& v = open("https://news.example/");
  auto scripts = fake(v).document_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_TRUE(scripts[0].all_frames);
  EXPECT_EQ(scripts[0].source, brand_script("102", true));
}

class CosmeticTest : public RequestFilterTest {
 protected:
  // The handler has run its scripts by the time it returns, so no loop is needed; the count taken
  // first separates this message's scripts from earlier ones.
  std::vector<std::string> scripts_after(ContentView& v, std::string_view message) {
    const std::size_t before = fake(v).scripts_run().size();
    app::handle_content_message(f_.state, v.id, v.state->document, message);
    const auto& all = fake(v).scripts_run();
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
  }
};

TEST_F(CosmeticTest, ThePageGetsItsRulesAsData) {
  f_.state.settings.hidden_elements["news.example"] = {"#mine"};
  f_.state.settings.popup_allow = {"news.example"};
  ContentView& v = open("https://news.example/a");
  auto scripts = scripts_after(v, R"({"t":"cosmetic","url":"https://news.example/a"})");
  core::ipc::CosmeticPayload expected;
  // .banner is absent although it has no host limit: generic rules wait for the page to report its
  // names.
  expected.hide = {".promo"};
  // The scriptlet's name and arguments become one JSON array of strings, so false travels as text.
  // The && makes the call do nothing on a page where the helper is not defined.
  expected.script =
      R"js(window.__talvoRunCosmetic && window.__talvoRunCosmetic({"procedural":["div.card:has-text(Tài trợ)"],)js"
      R"js("scriptlets":[["set-constant","showAds","false"]]});)js";
  // The comparison fixes the order too: popup permission, the user's own hidden elements, then the
  // list's rules.
  EXPECT_EQ(scripts, (std::vector<std::string>{
                         "window.__talvoPopupsAllowed = true;",
                         core::ipc::page_call_script<core::ipc::PageFunction::CosmeticGeneric>({"#mine"}),
                         core::ipc::page_call_script<core::ipc::PageFunction::Cosmetic>(expected),
                     }));

  // Another host's address, or the shield off for the site: no engine rules.
  EXPECT_TRUE(scripts_after(v, R"({"t":"cosmetic","url":"https://evil.example/"})").empty());
  ContentView& calm = open("https://calm.example/");
  EXPECT_TRUE(scripts_after(calm, R"({"t":"cosmetic","url":"https://calm.example/"})").empty());
  set("cosmeticFiltering", false);
  // Of the three scripts, the popup permission and #mine remain, as they come from the user's
  // settings and not from the list.
  EXPECT_EQ(scripts_after(v, R"({"t":"cosmetic","url":"https://news.example/a"})").size(), 2u);
}

TEST_F(CosmeticTest, ClassAndIdNamesGetTheirGenericRulesWithinTheCap) {
  ContentView& v = open("https://news.example/a");
  EXPECT_EQ(scripts_after(v, R"({"t":"classIds","classes":["x","banner"],"ids":["y"]})"),
            (std::vector<std::string>{
                core::ipc::page_call_script<core::ipc::PageFunction::CosmeticGeneric>({".banner"})}));
  EXPECT_TRUE(scripts_after(v, R"({"t":"classIds","classes":["x"],"ids":[]})").empty());
  std::string many = R"({"t":"classIds","ids":[],"classes":[)";
  // The fillers c0 to c1999 put banner in place 2001. It matches a rule, as shown above, so an
  // empty answer means it was cut off.
  for (int i = 0; i < 2000; ++i) many += "\"c" + std::to_string(i) + "\",";
  many += R"("banner"]})";
  EXPECT_TRUE(scripts_after(v, many).empty()) << "names past the cap are not looked at";
}

TEST_F(RequestFilterTest, SiteCommands) {
  ContentView& news = open("https://www.news.example/a");
  ContentView& other = open("https://other.example/");
  f_.platform.recorder().clear_calls();
  commands::handle_cmd(f_.state, core::ipc::parse_cmd(R"({"cmd":"toggleShield","host":"www.news.example"})").value(),
                       commands::CmdSource::Shell);
  // The host is stored without its www, behind the entry already there. That is why the second
  // toggle, sent with the bare host, finds the same entry and takes it out again.
  EXPECT_EQ(f_.state.settings.shield_exceptions, (std::vector<std::string>{"calm.example", "news.example"}));
  EXPECT_FALSE(shield_applies(*shared_, "www.news.example"));
  EXPECT_TRUE(f_.platform.recorder().called(fmt::format("view {} reload", fake(news).number())));
  EXPECT_FALSE(f_.platform.recorder().called(fmt::format("view {} reload", fake(other).number())));
  commands::handle_cmd(f_.state, core::ipc::parse_cmd(R"({"cmd":"toggleShield","host":"news.example"})").value(),
                       commands::CmdSource::Shell);
  EXPECT_EQ(f_.state.settings.shield_exceptions, (std::vector<std::string>{"calm.example"}));
  EXPECT_TRUE(shield_applies(*shared_, "news.example"));

  commands::handle_cmd(f_.state, core::ipc::parse_cmd(fmt::format(R"({{"cmd":"clearSiteData","id":{}}})", news.id)).value(),
                       commands::CmdSource::Popup);
  auto& env = static_cast<platform::fake::FakeEnvironment&>(*f_.state.environment);
  EXPECT_EQ(env.deleted_cookies(), (std::vector<std::string>{"news.example"}));
}

TEST_F(RequestFilterTest, HttpsOnlyUpgradesFallsBackAndRemembers) {
  shared_->https_only = true;
  ContentView& v = open("https://start.example/");
  // Local addresses are never upgraded.
  EXPECT_TRUE(fake(v).fire_navigation_starting("http://192.168.1.1/", platform::NavigationKind::Link));
  posted_.take();
  // False means the navigation was stopped; the https address goes out as an event instead. No
  // loop handles that event here, so the test fires the upgraded navigation itself.
  EXPECT_FALSE(fake(v).fire_navigation_starting("http://legacy.example/p", platform::NavigationKind::Link));
  auto up = posted_.take_of<app::AppEvent::HttpsUpgrade>();
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].url, "https://legacy.example/p");
  EXPECT_EQ(shared_->https_upgrades, 1u);
  EXPECT_TRUE(shared_->counters_changed);

  // The upgraded load fails to connect: back to http, the host remembered.
  EXPECT_TRUE(fake(v).fire_navigation_starting("https://legacy.example/p", platform::NavigationKind::Other));
  posted_.take();
  fake(v).observer().on_navigation_completed({"", false, platform::WebErrorStatus::CannotConnect});
  auto back = posted_.take_of<app::AppEvent::HttpsUpgrade>();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].url, "http://legacy.example/p");
  EXPECT_TRUE(shared_->https_failed_hosts.contains("legacy.example"));
  // Without the remembered host this http load would be upgraded again, and the two addresses
  // would alternate without end.
  EXPECT_TRUE(fake(v).fire_navigation_starting("http://legacy.example/p", platform::NavigationKind::Other));

  // A certificate failure is reported as blocked; the fallback command loads plain http.
  EXPECT_FALSE(fake(v).fire_navigation_starting("http://strict.example/", platform::NavigationKind::Link));
  EXPECT_TRUE(fake(v).fire_navigation_starting("https://strict.example/", platform::NavigationKind::Other));
  posted_.take();
  fake(v).observer().on_navigation_completed({"", false, platform::WebErrorStatus::CertificateExpired});
  auto blocked = posted_.take_of<app::AppEvent::HttpsBlocked>();
  ASSERT_EQ(blocked.size(), 1u);
  EXPECT_EQ(blocked[0].url, "http://strict.example/");
  // The HttpsBlocked event was taken and not handled, so the tab's field is filled by hand. The
  // command gets just the tab id, loads the address kept in this field and then clears it.
  f_.state.window.tabs.update_tab(v.id, [](core::tabs::Tab& t) { t.https_failed = "http://strict.example/"; });
  commands::handle_cmd(f_.state, core::ipc::parse_cmd(fmt::format(R"({{"cmd":"httpFallback","tab":{}}})", v.id)).value(),
                       commands::CmdSource::Shell);
  EXPECT_TRUE(shared_->https_failed_hosts.contains("strict.example"));
  EXPECT_EQ(fake(v).url(), "http://strict.example/");
  EXPECT_TRUE(f_.state.window.tabs.find(v.id)->https_failed.empty());
}

}  // namespace
}  // namespace talvo_browser::win::content
