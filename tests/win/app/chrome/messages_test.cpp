/*
 * Checks how the program sends JSON messages to its own pages, as scripts that call a receiver
 * function in the page. A message goes to the shell, to one tab's view, or to the internal pages
 * of the current and the parked windows. The popup test goes one step further: a blocked popup
 * updates the tab's record and the daily and total counters, and may then send the shell a
 * message. The fake views keep the scripts they were given, and the tests read those back.
 */
#include "win/app/chrome/messages.h"

#include <gtest/gtest.h>

#include "app_state_fixture.h"
#include "core/paths/store.h"
#include "test_support.h"

namespace talvo_browser::win::app {
namespace {

platform::fake::FakeWebView& fake(platform::WebView& v) { return static_cast<platform::fake::FakeWebView&>(v); }

class MessagesTest : public ::testing::Test {
 protected:
  // A tab of the current window with its view.
  std::uint64_t tab(BrowserWindow& w, const std::string& url, bool active = false) {
    std::uint64_t id = w.tabs.open("default", false, url, std::nullopt, active);
    // The view is filed under the tab's id, because messages find a tab's view through this map.
    w.views[id] = {id, f_.state.environment->create_view(*w.main_window, {.url = url}).value()};
    return id;
  }
  std::vector<std::string> scripts(BrowserWindow& w, std::uint64_t id) { return fake(*w.views[id].web).scripts_run(); }

  testing::AppStateFixture f_;
  core::json::Value message_ = core::json::Value::object({{"type", "x"}});
};

TEST_F(MessagesTest, TheShellGetsTheGuardedCallAndAViewThePlainOne) {
  std::uint64_t t = tab(f_.state.window, "https://talvo.localhost/settings");
  send_to_shell(f_.state, message_);
  send_to_view(f_.state, t, message_);
  send_to_view(f_.state, 999, message_);  // a closed tab: dropped
  // The shell's call is wrapped so that an exception in its receiver is reported with its stack.
  // Both forms test for the receiver first, as a page that is still loading may not have defined
  // it.
  EXPECT_EQ(fake(*f_.state.window.shell_view).scripts_run(),
            std::vector<std::string>{"try{window.__talvoReceive && window.__talvoReceive({\"type\":\"x\"});}catch(e){"
                                     "window.__talvoReport && window.__talvoReport('receive: '+(e && e.stack || e));}"});
  EXPECT_EQ(scripts(f_.state.window, t),
            std::vector<std::string>{"window.__talvoReceive && window.__talvoReceive({\"type\":\"x\"});"});
}

TEST_F(MessagesTest, ABroadcastReachesEveryInternalPageOfEveryWindow) {
  struct Case {
    std::string url;
    bool internal;
  };
  // The origin has to match to its end: after the host may come nothing, a slash, a question mark
  // or a hash. Comparing just the start of the address would let in the port 8443 and the longer
  // host name. The comparison is case-sensitive.
  const std::vector<Case> cases{{"https://talvo.localhost", true},
                                {"https://talvo.localhost/settings", true},
                                {"https://talvo.localhost?x", true},
                                {"https://talvo.localhost#a", true},
                                {"https://talvo.localhost:8443/", false},
                                {"https://TALVO.localhost/", false},
                                {"https://talvo.localhost.evil.example/", false},
                                {"https://a.example/", false}};
  std::vector<std::uint64_t> ids;
  for (const Case& c : cases) ids.push_back(tab(f_.state.window, c.url));
  // Parking puts another window in the list of windows, apart from the current one, so the
  // broadcast has to walk both places.
  WindowId second = f_.park_window();
  std::uint64_t parked = tab(f_.state.windows.back(), "https://talvo.localhost/history");

  broadcast_to_internal_pages(f_.state, message_);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(scripts(f_.state.window, ids[i]).size(), cases[i].internal ? 1u : 0u) << cases[i].url;
  }
  ASSERT_EQ(f_.state.windows.back().window_id, second);
  EXPECT_EQ(scripts(f_.state.windows.back(), parked).size(), 1u);
}

TEST_F(MessagesTest, BlockedPopupsAreCountedAndTheFirstIsShown) {
  talvo_browser::testing::LogCapture logs;
  BrowserWindow& w = f_.state.window;
  std::uint64_t active = tab(w, "https://a.example/", true);
  std::uint64_t background = tab(w, "https://b.example/");
  auto shell_calls = [&] { return fake(*w.shell_view).scripts_run().size(); };

  note_blocked_popup(f_.state, active, "https://ad.example/1", "tự bật");
  EXPECT_EQ(shell_calls(), 1u);
  EXPECT_NE(fake(*w.shell_view).scripts_run()[0].find(R"({"reason":"tự bật","type":"popupsBlocked"})"),
            std::string::npos);
  // The same address again raises the count to 2 but is listed once, so the list and the count may
  // differ.
  note_blocked_popup(f_.state, active, "https://ad.example/1", "tự bật");
  EXPECT_EQ(shell_calls(), 1u);  // only the tab's first
  const core::tabs::Tab* t = w.tabs.find(active);
  EXPECT_EQ(t->popups, std::vector<std::string>{"https://ad.example/1"});
  EXPECT_EQ(t->blocked, 2u);
  // With these eight there are nine different addresses. The list holds eight, newest first, so
  // the ninth stands in front and the first one falls out.
  for (int i = 2; i <= 9; ++i) note_blocked_popup(f_.state, active, "https://ad.example/" + std::to_string(i), "x");
  EXPECT_EQ(t->popups.size(), 8u);
  EXPECT_EQ(t->popups.front(), "https://ad.example/9");
  EXPECT_EQ(t->popups.back(), "https://ad.example/2");

  note_blocked_popup(f_.state, background, "https://ad.example/b", "x");  // not shown
  w.popup.open = true;
  // This tab is active and has no blocked popup yet, so the open popup alone is what keeps the
  // shell from being told.
  std::uint64_t third = tab(w, "https://c.example/", true);
  note_blocked_popup(f_.state, third, "https://ad.example/c", "x");  // a popup is open
  EXPECT_EQ(shell_calls(), 1u);
  note_blocked_popup(f_.state, 12345, "https://ad.example/gone", "x");  // no such tab
  // Ten from the active tab, one from the background tab and one from the third make 12. The call
  // for the unknown tab is not counted.
  EXPECT_EQ(f_.state.stats.total_blocked, 12u);
  EXPECT_EQ(f_.state.stats.today_blocked, 12u);
  EXPECT_EQ(logs.lines().back().message, "chặn cửa sổ bật lên (x)");

  // A new UTC day starts the day's counters again.
  f_.state.stats.today_cookies_blocked = 4;
  f_.clock.advance(core::paths::kMsPerDay);
  note_blocked_popup(f_.state, active, "https://ad.example/next", "x");
  // The counters share one day: a blocked popup on the new day also clears the cookie count, while
  // the total goes on from 12 to 13.
  EXPECT_EQ(f_.state.stats.today_blocked, 1u);
  EXPECT_EQ(f_.state.stats.today_cookies_blocked, 0u);
  EXPECT_EQ(f_.state.stats.total_blocked, 13u);
}

}  // namespace
}  // namespace talvo_browser::win::app
