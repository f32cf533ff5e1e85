/*
 * Checks what each application event does to the browser state when it goes through
 * handle_app_event. A test opens tabs through the fixture, sends events and then reads the
 * results: the tab records, the security and image maps, the views, the messages sent to the shell
 * and the log. The first tests cover the pure rules for counters, certificate texts and address
 * levels, and the later ones use them indirectly. Much of the rest is about who may open a tab or
 * pop-up and with which address, so the source tab matters as much as the URL.
 */
#include "win/wiring/loop/dispatch.h"
#include "win/state/records.h"

#include <gtest/gtest.h>

#include "core/json/value.h"
#include "core/log/recent_actions.h"
#include "core/omnibox.h"
#include "tabs_fixture.h"
#include "test_support.h"
#include "win/content/request_filter.h"
#include "win/content/security.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

using talvo_browser::testing::LogCapture;
using talvo_browser::testing::LogLine;

using namespace std::chrono_literals;
using E = AppEvent;
using core::tabs::SecurityLevel;

// app_ is a reference into f_, so f_ has to stay declared before it. Events are handled inside
// send, with no loop in between, and their effects can be checked on the next line.
class DispatchTest : public ::testing::Test {
 protected:
  // Dereferences the result of find, so the id must belong to an open tab. To check that a tab is
  // gone, call find directly and compare with nullptr.
  const core::tabs::Tab& tab(std::uint64_t id) { return *app_.window.tabs.find(id); }
  void send(E event) { handle_app_event(app_, std::move(event)); }

  testing::TabsFixture f_;
  AppState& app_ = f_.state;
};

// A counter value of 0 means that there is no picture, as the icon test shows. Stepping past the
// largest 32-bit value therefore gives 1 and not 0.
TEST(DispatchRules, CountersSkipZeroAndCertificateTexts) {
  EXPECT_EQ(step_counter(0), 1u);
  EXPECT_EQ(step_counter(41), 42u);
  EXPECT_EQ(step_counter(4294967295u), 1u);
  EXPECT_EQ(cert_error_text(1), "Tên miền trên chứng chỉ không khớp");
  EXPECT_EQ(cert_error_text(5), "Chứng chỉ không hợp lệ");
  EXPECT_EQ(cert_error_text(7), "Lỗi chứng chỉ bảo mật");
}

TEST(DispatchRules, SecurityLevelOfAnAddress) {
  using content::SecurityLevel;
  // An address is internal only if the host name is followed by its end, a slash or a question
  // mark. One more letter or a port makes it an ordinary https address, hence Secure. The bare
  // word http has no scheme separator and stays Unknown. The levels here are those of content,
  // which the local using declaration puts in front of the core::tabs ones.
  const std::vector<std::pair<std::string, SecurityLevel>> cases{
      {"https://talvo.localhost", SecurityLevel::Internal},
      {"https://talvo.localhost/settings", SecurityLevel::Internal},
      {"https://talvo.localhost?x", SecurityLevel::Internal},
      {"https://talvo.localhostx/", SecurityLevel::Secure},
      {"https://talvo.localhost:443/", SecurityLevel::Secure},
      {"http://a.example/", SecurityLevel::Insecure},
      {"file:///tmp/a.html", SecurityLevel::Local},
      {"http", SecurityLevel::Unknown},
      {"about:blank", SecurityLevel::Unknown},
  };
  for (const auto& [url, level] : cases) EXPECT_EQ(content::security_level_for_url(url), level) << url;
  const content::PageSecurity initial = content::initial_security("https://a.example/");
  EXPECT_EQ(initial.level, SecurityLevel::Secure);
  EXPECT_TRUE(initial.cert_error.empty() && initial.issues.empty() && !initial.mixed_content);
}

TEST_F(DispatchTest, BreadcrumbsStartAtThePageEvents) {
  // Tab 99 does not exist, yet the event leaves its breadcrumb. The unknown shell command and the
  // ping sent after it leave none, so the newest entry is still the navigation.
  send(E::NavStarting{"https://a.example/", 99, true});
  send(E::ShellIpc{R"({"cmd":"nothing-known"})", 0});
  send(E::Ping{});
  EXPECT_EQ(core::ipc::recent_actions_text(1), "NavStarting");
}

TEST_F(DispatchTest, NavigationsKeepTheThemeOnOneHostAndTheAddressUnlessShown) {
  struct Case {
    std::string from;
    std::string to;
    bool show_url;
    bool keeps_theme;
  };
  // The theme depends on the hosts of the old and the new address, also when the new one is not
  // shown: the last row drops the theme but keeps the old URL. Two addresses without a host,
  // about:blank and about:srcdoc, count as the same host.
  const std::vector<Case> cases{
      {"https://a.example/x", "https://a.example/y", true, true},
      {"https://a.example/x", "https://b.example/", true, false},
      {"about:blank", "https://a.example/", true, false},
      {"about:blank", "about:srcdoc", true, true},
      {"https://a.example/x", "https://b.example/", false, false},
  };
  for (const Case& c : cases) {
    const std::uint64_t id = f_.open(c.from);
    app_.window.tabs.update_tab(id, [](core::tabs::Tab& t) {
      // Fills each field that a new navigation must reset, so that an untouched one would show up
      // in the checks below.
      t.theme = "#123456";
      t.popups = {"https://p.example/"};
      t.https_failed = "http://x/";
      t.crashed = true;
    });
    app_.window.security[id] = {};
    send(E::NavStarting{c.to, id, c.show_url});
    const core::tabs::Tab& t = tab(id);
    EXPECT_EQ(t.theme.has_value(), c.keeps_theme) << c.from << " → " << c.to;
    EXPECT_EQ(t.url, c.show_url ? c.to : c.from);
    EXPECT_TRUE(t.loading);
    EXPECT_TRUE(t.popups.empty() && t.https_failed.empty() && !t.crashed);
    EXPECT_FALSE(app_.window.security.contains(id));
  }
  // A closed tab: the other steps still run.
  app_.window.security[500] = {};
  send(E::NavStarting{"https://a.example/", 500, true});
  EXPECT_FALSE(app_.window.security.contains(500));
}

TEST_F(DispatchTest, ACertificateErrorStaysShownOverASecureAddress) {
  const std::uint64_t id = f_.open("https://a.example/");
  send(E::CertError{"https://a.example/", id, 7});
  EXPECT_EQ(tab(id).security, SecurityLevel::Dangerous);
  auto stored = core::json::parse(app_.window.security.at(id).json);
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["certError"], "Lỗi chứng chỉ bảo mật");
  EXPECT_EQ((*stored)["level"], "dangerous");
  // By its address alone the next page would be Secure. The certificate error outranks that while
  // the address stays https; moving to http ends it and gives Insecure.
  send(E::SourceChanged{"https://a.example/next", id});
  EXPECT_EQ(tab(id).security, SecurityLevel::Dangerous);
  EXPECT_EQ(tab(id).url, "https://a.example/next");
  send(E::SourceChanged{"http://a.example/", id});
  EXPECT_EQ(tab(id).security, SecurityLevel::Insecure);
  // Security JSON that does not parse changes nothing; an unknown level comes from the address.
  const std::string before = app_.window.security.at(id).json;
  send(E::Security{"{not json", id});
  EXPECT_EQ(app_.window.security.at(id).json, before);
  // The report parses but carries no usable level, so the level is taken from the tab's current
  // http address.
  send(E::Security{R"({"visibleSecurityState":{"securityState":"unknown"}})", id});
  EXPECT_EQ(tab(id).security, SecurityLevel::Insecure);
}

TEST_F(DispatchTest, IconsAndPicturesCountUpAndAnEmptyIconClears) {
  const std::uint64_t id = f_.open("https://a.example/");
  // Starts the icon counter at its largest value to force the wrap: the next icon gets 1. An empty
  // icon sets 0 and drops the stored bytes, after which counting begins at 1 again.
  app_.window.tabs.update_tab(id, [](core::tabs::Tab& t) { t.favicon = 4294967295u; });
  send(E::Favicon{{1, 2, 3}, id});
  EXPECT_EQ(tab(id).favicon, 1u);
  EXPECT_EQ(app_.images->favicons.at(id)->size(), 3u);
  send(E::Favicon{{}, id});
  EXPECT_EQ(tab(id).favicon, 0u);
  EXPECT_FALSE(app_.images->favicons.contains(id));
  send(E::Favicon{{9}, id});
  EXPECT_EQ(tab(id).favicon, 1u);

  // A background tab's picture hides the view that was kept visible for it.
  const std::uint64_t other = f_.open("https://b.example/");
  // Opening the other tab has put this one in the background. The test sets up a view still shown
  // while its picture is awaited, with one second left, and the picture must hide it before that
  // time is up.
  app_.window.pending_hides[id] = f_.clock.monotonic() + 1s;
  app_.window.views.at(id).visible = true;
  send(E::Thumbnail{{7, 7}, id});
  EXPECT_EQ(tab(id).thumb, 1u);
  EXPECT_FALSE(app_.window.pending_hides.contains(id));
  EXPECT_FALSE(app_.window.views.at(id).visible);
  // No hide is pending for the active tab, so its picture is stored and the view stays visible.
  send(E::Thumbnail{{7}, other});
  EXPECT_TRUE(app_.window.views.at(other).visible);
  EXPECT_EQ(app_.images->thumbnails.at(other)->size(), 1u);
}

TEST_F(DispatchTest, PagesOpenNewTabsOnlyOnTheWebWhileOurPagesOpenAnything) {
  const std::uint64_t web = f_.open("https://a.example/");
  const std::uint64_t ours = f_.open(core::omnibox::internal_page_url("settings"));
  struct Case {
    std::string url;
    bool from_web_opens;
  };
  // From a web page only an empty address, about:blank and web addresses pass. Our own pages are
  // refused in several spellings, with capitals and a port, a trailing dot or a user name, so the
  // check cannot be a plain prefix comparison.
  const std::vector<Case> cases{
      {"", true},
      {"about:blank", true},
      {"https://b.example/", true},
      {"https://talvo.localhost/settings", false},
      {"https://TALVO.localhost:443/settings", false},
      {"https://talvo.localhost./", false},
      {"https://user@talvo.localhost/", false},
      {"talvo://settings", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
  };
  for (const Case& c : cases) {
    for (std::uint64_t source : {web, ours}) {
      const std::size_t before = app_.window.tabs.tabs().size();
      LogCapture log;
      send(E::OpenInNewTab{c.url, source});
      const bool opened = app_.window.tabs.tabs().size() == before + 1;
      EXPECT_EQ(opened, source == ours || c.from_web_opens) << c.url << " from " << source;
      if (!opened) {
        ASSERT_FALSE(log.lines().empty());
        EXPECT_EQ(log.lines().back().message, "trang web định mở một địa chỉ không phải web trong tab mới: bỏ qua");
      } else {
        EXPECT_EQ(app_.window.tabs.find(*app_.window.tabs.active())->opener, source);
      }
      // A successful case made the new tab active. Going back to the source gives the next case
      // the same start.
      app_.window.tabs.activate(source);
    }
  }
}

TEST_F(DispatchTest, ADropOnOurPagesOpensOnlyAWebAddressBesideThem) {
  const std::uint64_t web = f_.open("https://a.example/");
  const std::uint64_t ours = f_.open(core::omnibox::internal_page_url("history"));
  const std::uint64_t ours_private = f_.open(core::omnibox::internal_page_url("newtab"), true, true);
  struct Case {
    E::AddressDropped drop;
    std::optional<std::uint64_t> opener;  // the tab the new one opens from; none: nothing opens
    bool incognito = false;
  };
  // The second value is the tab that took the drop, and none means the shell. Tab 999 is not open.
  const std::vector<Case> cases{
      {{"https://b.example/x", std::nullopt, 0}, std::nullopt},  // the shell: beside the active tab
      {{"https://b.example/x", ours, std::nullopt}, ours},
      {{"https://b.example/x", ours_private, std::nullopt}, ours_private, true},
      {{"javascript:alert(1)", std::nullopt, 0}, std::nullopt},
      {{"javascript:alert(1)", ours, std::nullopt}, std::nullopt},
      {{"talvo://settings", ours, std::nullopt}, std::nullopt},
      {{"file:///etc/passwd", std::nullopt, 0}, std::nullopt},
      // A web page's drops are the engine's: none reaches the program from there.
      {{"https://b.example/x", web, std::nullopt}, std::nullopt},
      {{"https://b.example/x", 999, std::nullopt}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drop.text);
    app_.window.tabs.activate(ours);
    const std::size_t before = app_.window.tabs.tabs().size();
    LogCapture log;
    send(c.drop);
    const bool from_shell = !c.drop.view;
    // The first row has no opener and still opens a tab, since a drop on the shell belongs to no
    // tab. Whether a tab is expected therefore cannot be read from the opener alone.
    const bool opens = c.opener.has_value() || (from_shell && c.drop.text.starts_with("https://"));
    ASSERT_EQ(app_.window.tabs.tabs().size(), before + (opens ? 1 : 0));
    if (!opens) {
      const bool ours_asked = from_shell || c.drop.view == ours;
      // A refusal is logged when the shell or our own page asked. Drops reported for the web page
      // or for the unknown tab must not write this line.
      EXPECT_EQ(!log.lines().empty() && log.lines().back().message ==
                                            "bỏ địa chỉ được thả vào trang của trình duyệt: chỉ địa chỉ web được mở",
                ours_asked);
      continue;
    }
    const core::tabs::Tab& opened = tab(*app_.window.tabs.active());
    EXPECT_EQ(opened.url, "https://b.example/x");
    EXPECT_EQ(opened.opener, c.opener);
    EXPECT_EQ(opened.incognito, c.incognito);
  }
}

TEST_F(DispatchTest, PrivatePagesOpenPrivateTabs) {
  const std::uint64_t priv = f_.open("https://secret.example/", true, true);
  LogCapture log;
  // The new tab takes over the private mode of its opener, both in the tab record and in the
  // engine environment of its view. Both addresses contain the word example, so the search below
  // would find either of them in a log line.
  send(E::NewWindow{"https://other.example/", priv, true});
  const core::tabs::Tab& opened = tab(*app_.window.tabs.active());
  EXPECT_TRUE(opened.incognito);
  EXPECT_TRUE(f_.view(opened.id).environment().options().off_the_record);
  for (const LogLine& l : log.lines()) EXPECT_EQ(l.message.find("example"), std::string::npos) << l.message;
}

TEST_F(DispatchTest, PopUpsOpenOnAGestureOrFromAnAllowedHost) {
  const std::uint64_t id = f_.open("https://a.example/");
  struct Case {
    std::string url;
    bool user;
    bool allowed_host;
    bool opens;
  };
  for (const Case& c : std::vector<Case>{{"about:blank", true, false, true},
                                         {"about:blank", false, false, false},
                                         {"https://b.example/", false, false, false},
                                         {"https://b.example/", true, false, true},
                                         {"https://b.example/", false, true, true}}) {
    // The allowed host is that of the page that opens the pop-up, a.example, and not that of the
    // target b.example. One of the two, a gesture or an allowed host, is enough; about:blank needs
    // it as well.
    app_.settings.popup_allow = c.allowed_host ? std::vector<std::string>{"a.example"} : std::vector<std::string>{};
    app_.window.tabs.activate(id);
    const std::size_t before = app_.window.tabs.tabs().size();
    LogCapture log;
    send(E::NewWindow{c.url, id, c.user});
    EXPECT_EQ(app_.window.tabs.tabs().size() == before + 1, c.opens) << c.url << c.user << c.allowed_host;
    if (!c.opens) {
      EXPECT_EQ(log.lines().front().message, "chặn cửa sổ bật lên (tự bật)");
      // A blocked address is kept in the tab's list, which the next navigation empties.
      EXPECT_NE(std::ranges::find(tab(id).popups, c.url), tab(id).popups.end()) << c.url;
    }
  }
}

TEST_F(DispatchTest, AUserPopUpTheFiltersBlockIsAnAdvertisement) {
  app_.settings.shield_exceptions = {"calm.example"};
  // The engine holds a single rule for ads.example. The cases change settings.adblock afterwards
  // without building this again, and the new value must still take effect.
  app_.content = content::make_content_shared(
      app_.settings, app_.images, std::make_shared<const adblock::Engine>(adblock::Engine::build("||ads.example^\n")),
      "102");
  struct Case {
    std::string page;
    std::string url;
    bool adblock;
    bool opens;
  };
  for (const Case& c : std::vector<Case>{{"https://a.example/", "https://ads.example/win", true, false},
                                         {"https://a.example/", "https://shop.example/", true, true},
                                         {"https://www.calm.example/", "https://ads.example/win", true, true},
                                         {"https://a.example/", "https://ads.example/win", false, true}}) {
    app_.settings.adblock = c.adblock;
    const std::uint64_t id = f_.open(c.page);
    const std::size_t before = app_.window.tabs.tabs().size();
    LogCapture log;
    send(E::NewWindow{c.url, id, true});
    EXPECT_EQ(app_.window.tabs.tabs().size() == before + 1, c.opens) << c.page << " " << c.url << c.adblock;
    if (!c.opens) {
      EXPECT_EQ(log.lines().front().message, "chặn cửa sổ bật lên (quảng cáo)");
    }
  }
}

TEST_F(DispatchTest, APageTakingTheFocusClosesAPopupShownAtLeast300msAgo) {
  const std::uint64_t id = f_.open("https://a.example/");
  for (auto [age, stays] : std::vector<std::pair<std::int64_t, bool>>{{200, true}, {300, false}}) {
    app_.window.popup.open = true;
    app_.window.popup.shown_at = f_.clock.monotonic();
    // The age is made by moving the clock between showing the popup and the focus event. At 200 ms
    // the popup stays, at exactly 300 ms it closes.
    f_.clock.advance(age);
    send(E::ContentFocused{id});
    EXPECT_EQ(app_.window.popup.open, stays) << age;
  }
  app_.window.popup.open = true;
  app_.window.popup.shown_at.reset();  // never shown yet: closed
  send(E::ContentFocused{id});
  EXPECT_FALSE(app_.window.popup.open);
  // One message for each of the three focus events, including the one that left the popup open.
  EXPECT_EQ(std::ranges::count(f_.shell_messages(), R"({"type":"contentFocused"})"), 3);
}

TEST_F(DispatchTest, FindResultsReachTheShellOnlyForTheActiveTab) {
  const std::uint64_t a = f_.open("https://a.example/");
  // The second argument keeps this tab in the background, so its result of 5 must not reach the
  // shell.
  const std::uint64_t b = f_.open("https://b.example/", false);
  send(E::FindResult{b, 5});
  send(E::FindResult{a, 3});
  std::vector<std::string> found;
  for (const std::string& m : f_.shell_messages()) {
    if (m.find("findResult") != std::string::npos) found.push_back(m);
  }
  EXPECT_EQ(found, std::vector<std::string>{R"({"count":3,"type":"findResult"})"});
}

TEST_F(DispatchTest, PageReportsUpdateTheirTab) {
  const std::uint64_t id = f_.open("https://a.example/");
  send(E::TitleChanged{"Trang A", id});
  send(E::HistoryChanged{id, true, false});
  send(E::Zoom{id, 1.5});
  send(E::Audio{id, true});
  send(E::HttpsBlocked{"http://a.example/", id});
  const core::tabs::Tab& t = tab(id);
  EXPECT_EQ(t.title, "Trang A");
  EXPECT_TRUE(t.can_back && !t.can_forward && t.audible);
  EXPECT_EQ(t.zoom, 1.5);
  EXPECT_EQ(t.https_failed, "http://a.example/");
  send(E::NavCompleted{id, 0, true});
  EXPECT_FALSE(tab(id).loading);
  // The end of a navigation schedules a capture 900 ms later. The manual clock has not moved
  // since, so the time can be compared exactly.
  EXPECT_EQ(app_.window.pending_captures.at(id), f_.clock.monotonic() + 900ms);
  send(E::CloseRequested{id});
  EXPECT_EQ(app_.window.tabs.find(id), nullptr);
}

TEST_F(DispatchTest, SecondStartAndMenuCommands) {
  platform::Window& main = *app_.window.main_window;
  // Minimized and hidden together, to check that a request from a second start undoes both.
  main.set_minimized(true);
  main.hide();
  // A switch never opens a small window: the main window comes forward and takes the request.
  send(E::ExternalOpen{{"--new-window"}});
  EXPECT_FALSE(main.minimized());
  EXPECT_TRUE(main.visible());
  ASSERT_EQ(app_.window_requests.size(), 1u);
  EXPECT_EQ(app_.window_requests[0].kind, WindowRequest::Kind::NewWindow);

  for (const char* name : {"zoomIn", "zoomOut", "zoomReset"}) {
    send(E::MenuCommand{name});
    EXPECT_EQ(core::ipc::recent_actions_text(1), "Shell Zoom") << name;
  }
  // Command names are compared with their case: Quit is as unknown as nothing, and only the
  // lower-case name sets the quit flag.
  for (const char* name : {"Quit", "nothing"}) send(E::MenuCommand{name});
  EXPECT_FALSE(app_.quit);
  send(E::MenuCommand{"quit"});
  EXPECT_TRUE(app_.quit);
}

}  // namespace
}  // namespace talvo_browser::win::app
