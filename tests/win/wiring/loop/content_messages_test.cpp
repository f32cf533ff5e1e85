/*
 * Passes messages to handle_content_message as a page would send them and looks for the trace they
 * leave in the desktop fake, the tab or the set of hosts to resolve. The tests build the active
 * tab and its view by hand, under one id, because the handler gets that id with the sender's
 * address and the text. What a message may do depends on both the sender and the page now shown.
 */
#include "win/wiring/loop/content_messages.h"

#include <gtest/gtest.h>

#include "worker_jobs.h"
#include "app_state_fixture.h"
#include "test_support.h"
#include "win/content/content_view.h"
#include "win/content/messages.h"

namespace talvo_browser::win::app {
namespace {

// A command needs an internal page twice over: as the sender and as the address shown in the tab.
// The sender's origin has to match exactly, so a capital letter, a port, a trailing dot or a user
// name is enough to refuse it.
TEST(ContentMessage, ACommandOnlyFromAnInternalPage) {
  struct Case {
    std::string_view source;
    std::string_view text;
    bool runs;
    std::string_view shown = "https://talvo.localhost/settings";  // committed in the tab
  };
  const Case cases[] = {
      {"https://talvo.localhost/settings", R"({"cmd":"openLogs"})", true},
      // The sender claims our page, the tab shows a web page (or nothing) now.
      {"https://talvo.localhost/settings", R"({"cmd":"openLogs"})", false, "https://a.example/"},
      {"https://talvo.localhost/settings", R"({"cmd":"openLogs"})", false, ""},
      {"https://talvo.localhost", R"({"cmd":"openLogs"})", true},
      {"https://TALVO.localhost/settings", R"({"cmd":"openLogs"})", false},
      {"https://talvo.localhost:443/settings", R"({"cmd":"openLogs"})", false},
      {"https://talvo.localhost./settings", R"({"cmd":"openLogs"})", false},
      {"https://u@talvo.localhost/settings", R"({"cmd":"openLogs"})", false},
      {"https://talvo.localhost.evil.example/", R"({"cmd":"openLogs"})", false},
      {"https://a.example/", R"({"cmd":"openLogs"})", false},
      {"https://talvo.localhost/settings", R"({"cmd":"ready"})", false},  // the chrome's own
      {"https://talvo.localhost/settings", R"({"cmd":"contentInsets","left":0,"top":0,"right":0,"bottom":0})", false},
      {"https://talvo.localhost/settings", "not json", false},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so that a folder opened by an earlier one cannot count here.
    testing::AppStateFixture f;
    BrowserWindow& w = f.state.window;
    const std::uint64_t id = w.tabs.open("default", false, std::string(c.shown), std::nullopt, true);
    platform::WebViewOptions shown;
    shown.url = c.shown;
    w.views[id] = {id, f.state.environment->create_view(*w.main_window, std::move(shown)).value()};
    handle_content_message(f.state, id, c.source, c.text);
    // openLogs opens the logs folder: the only trace a command that ran leaves here.
    EXPECT_EQ(!f.desktop.opened.empty(), c.runs) << c.source << " " << c.text;
  }
}

TEST(ContentMessage, APagesBlockedPopUpIsNotedOnItsTab) {
  testing::AppStateFixture f;
  BrowserWindow& w = f.state.window;
  const std::uint64_t id = w.tabs.open("default", false, "https://a.example/", std::nullopt, true);
  w.views[id] = {id, f.state.environment->create_view(*w.main_window, {}).value()};
  for (std::string_view url : {"https://ad.example/x", "javascript:alert(1)", "data:text/html,x"}) {
    handle_content_message(f.state, id, "https://a.example/",
                           std::string(R"({"t":"popupBlocked","url":")") + std::string(url) + "\"}");
  }
  // Of the three addresses only the https one is kept; the javascript and data ones leave no
  // entry.
  EXPECT_EQ(w.tabs.find(id)->popups, std::vector<std::string>{"https://ad.example/x"});
}

// Thirty different hosts are sent and the set stops growing at kMaxWarmHosts. Names are trimmed
// and put in lower case first: " CDN0.Example " becomes "cdn0.example".
TEST(ContentMessage, APageWarmsAtMostItsShareOfHosts) {
  testing::WorkerFixture w;
  app::AppState& app = w.state();
  const std::uint64_t id = app.window.tabs.open("default", false, "https://a.example/", std::nullopt, true);
  app.window.views[id] = {id, app.environment->create_view(*app.window.main_window, {}).value()};
  for (int i = 0; i < 30; ++i) {
    handle_content_message(app, id, "https://a.example/",
                           R"({"t":"warm","host":" CDN)" + std::to_string(i) + R"(.Example "})");
  }
  EXPECT_TRUE(app.preresolve_hosts.contains("cdn0.example"));
  EXPECT_EQ(app.preresolve_hosts.size(), content::kMaxWarmHosts);
  // The lookups are queued as worker jobs, so the resolver is asked only once these run.
  w.f.threads.run_all();
  EXPECT_EQ(w.resolver.asked.front(), "cdn0.example:443");
}

}  // namespace
}  // namespace talvo_browser::win::app
