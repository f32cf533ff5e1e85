/*
 * Checks what a command line turns into: tabs, queued window requests or small-window addresses.
 * The first test feeds argument lists to handle_args on a fresh state and compares what was
 * opened. The other two cover addresses handed over while the program runs: external_open_urls
 * decides whether a list can go to small windows, and handle_app_event acts on that, falling back
 * to tabs in the shown window. Expected addresses come from the omnibox functions or are written
 * out in full.
 */
#include "win/wiring/start/command_line.h"

#include <gtest/gtest.h>

#include "core/omnibox.h"
#include "tabs_fixture.h"
#include "win/wiring/loop/dispatch.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

using Args = std::vector<std::string>;

const std::string kNewTab = core::omnibox::internal_page_url("newtab");

struct Opened {
  std::vector<std::string> tabs;  // address, "(private)" after a private tab's
  std::size_t windows = 0;
};

// Builds a new state per call so that cases cannot see one another's tabs, and copies the results
// out before that state is destroyed.
Opened apply(const Args& args, bool at_start) {
  testing::TabsFixture f;
  handle_args(f.state, args, at_start);
  Opened out;
  for (const core::tabs::Tab& t : f.state.window.tabs.tabs()) out.tabs.push_back(t.url + (t.incognito ? " (private)" : ""));
  out.windows = f.state.window_requests.size();
  return out;
}

TEST(CommandLine, ArgumentsBecomeTabsWindowsAndPages) {
  struct Case {
    Args args;
    bool at_start;
    std::vector<std::string> tabs;
    std::size_t windows = 0;
  };
  const std::string search = core::omnibox::search_url("google", "mèo");
  // With no arguments a start adds nothing here, since start-up opens its own new tab, while a
  // running program gets one. "--new-window=1" and "--IMPORT" match no switch and are dropped, and
  // after "--" a dashed word is neither switch nor address.
  const std::vector<Case> cases{
      {{}, true, {}},
      {{}, false, {kNewTab}},
      {{"--unknown", "--new-window=1", "  "}, false, {kNewTab}},
      {{"--new-window"}, false, {}, 1},
      {{"--new-window"}, true, {}},
      {{"--incognito", "https://a.example/"}, true, {kNewTab + " (private)", "https://a.example/"}},
      {{"--import"}, true, {core::omnibox::internal_page_url("settings#import")}},
      {{"--", "--import", "--"}, false, {kNewTab}},
      {{"--", "a.com"}, true, {"https://a.com/"}},
      {{"--IMPORT", "mèo"}, true, {search}},
      // Other schemes never open: the address bar's rules make them a search.
      {{"javascript:alert(1)", "https://b.example/"},
       true,
       {core::omnibox::search_url("google", "javascript:alert(1)"), "https://b.example/"}},
      {{"/home/a/b.html"}, true, {"file:///home/a/b.html"}},
  };
  for (const Case& c : cases) {
    const Opened o = apply(c.args, c.at_start);
    std::string label;
    for (const std::string& a : c.args) label += "[" + a + "]";
    EXPECT_EQ(o.tabs, c.tabs) << label << " at start " << c.at_start;
    EXPECT_EQ(o.windows, c.windows) << label;
  }
}

TEST(CommandLine, SmallWindowAddressesAreAllWebOrNone) {
  testing::TabsFixture f;
  f.state.settings.small_window_links = true;
  const auto urls = [&](const Args& a) { return external_open_urls(f.state, a); };
  const Args six{"a.com", "b.com", "c.com", "d.com", "e.com", "f.com"};
  EXPECT_EQ(urls({"https://a.example/x", " ", "b.com"}),
            (std::vector<std::string>{"https://a.example/x", "https://b.com/"}));
  // Six addresses must come back as exactly kMaxSmallWindows; a limit above six would need a
  // longer list here.
  EXPECT_EQ(urls(six)->size(), kMaxSmallWindows);
  EXPECT_EQ(urls({"mèo"}), std::vector<std::string>{core::omnibox::search_url("google", "mèo")});
  // One internal page, switch or local file refuses the whole list, web addresses included, so the
  // caller uses tabs.
  EXPECT_EQ(urls({"https://a.example/", "talvo://settings"}), std::nullopt);
  EXPECT_EQ(urls({"https://a.example/", "--incognito"}), std::nullopt);
  EXPECT_EQ(urls({"file:///tmp/a.html"}), std::nullopt);
  EXPECT_EQ(urls({" "}), std::nullopt);
  f.state.settings.small_window_links = false;
  EXPECT_EQ(urls({"https://a.example/"}), std::nullopt);
}

TEST(CommandLine, ASecondStartOpensSmallWindowsOrTabsInTheShownWindow) {
  testing::TabsFixture f;
  f.state.settings.small_window_links = true;
  // Minimized first, so that the later check proves the tab route restores the window.
  f.platform.windows().window(f.state.window.main_window->id())->set_minimized(true);
  handle_app_event(f.state, AppEvent::ExternalOpen{{"a.com", "b.com", "c.com"}});
  ASSERT_EQ(f.state.window_requests.size(), 3u);
  EXPECT_EQ(f.state.window_requests[2].kind, WindowRequest::Kind::Small);
  EXPECT_EQ(f.state.window_requests[2].url, "https://c.com/");
  EXPECT_TRUE(f.state.window.tabs.tabs().empty());

  // One internal page sends both addresses to tabs; the three requests from before stay as they
  // were.
  handle_app_event(f.state, AppEvent::ExternalOpen{{"https://a.example/", "talvo://settings"}});
  EXPECT_EQ(f.state.window_requests.size(), 3u);
  ASSERT_EQ(f.state.window.tabs.tabs().size(), 2u);
  EXPECT_EQ(f.state.window.tabs.find(*f.state.window.tabs.active())->url,
            core::omnibox::internal_page_url("settings"));
  EXPECT_FALSE(f.state.window.main_window->minimized());
  EXPECT_TRUE(f.state.window.main_window->visible());

  handle_app_event(f.state, AppEvent::ExternalOpen{{}});
  EXPECT_EQ(f.state.window.tabs.find(*f.state.window.tabs.active())->url, kNewTab);
}

}  // namespace
}  // namespace talvo_browser::win::app
