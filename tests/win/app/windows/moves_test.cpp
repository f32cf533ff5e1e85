/*
 * Checks how a tab leaves its window, arrives in another with its live page, opens links in a
 * quick view, and what closing a window takes with it. The window being worked on sits in
 * state.window and the rest wait in state.windows; activating one swaps them, so a test must
 * activate the window it wants to act on and look the others up by id. Moving a page takes two
 * calls in order: the first lifts the tab and its view out of the current window, the second puts
 * them into whichever window is current by then. Detaching a tab or opening a peek may merely
 * queue a request, which the tests read from the state instead of carrying it out.
 */
#include "win/app/windows/moves.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tabs_fixture.h"
#include "test_support.h"
#include "win/app/tabs/thumbnails.h"
#include "win/media/media.h"
#include "win/app/windows/close.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::multiwin {
namespace {

using app::WindowKind;
using app::WindowRequest;

class MovesTest : public ::testing::Test {
 protected:
  MovesTest() { f_.state.window.main_window->show(); }

  // Looks at the current window first, then at the parked ones, because a window is in one place
  // or the other depending on which is active. Null means that it has closed.
  app::BrowserWindow* window(WindowId id) {
    if (f_.state.window.window_id == id) return &f_.state.window;
    for (app::BrowserWindow& w : f_.state.windows) {
      if (w.window_id == id) return &w;
    }
    return nullptr;
  }
  // A parked window of that kind with one tab on the address; the main window stays current.
  WindowId window_with_tab(WindowKind kind, const std::string& url, bool incognito = false) {
    const WindowId id = f_.park_window(kind);
    const WindowId back = f_.state.window.window_id;
    EXPECT_TRUE(activate_window(f_.state, id));
    f_.state.window.main_window->show();
    f_.state.window.shell_ready = true;
    // Ties the quick view to the window that was current when the helper was called. Reusing the
    // view and closing it along with its owner both depend on this link.
    if (kind == WindowKind::Peek) f_.state.window.origin_window = back;
    (void)f_.open(url, true, incognito);
    // The helper has to hand back the window it found, since the tests go on using state.window as
    // the one they started in.
    EXPECT_TRUE(activate_window(f_.state, back));
    return id;
  }
  // Compares the whole message, so a text that merely contains the wanted one does not count.
  bool logged(std::string_view text) const {
    for (const auto& l : log_.lines()) {
      if (l.message == text) return true;
    }
    return false;
  }

  // Member order matters here: the fixture is built from this directory's path, so the directory
  // has to be created first and, as members are destroyed in reverse, it also outlives the
  // fixture.
  talvo_browser::testing::TempDir data_;
  win::testing::TabsFixture f_{data_.path()};
  talvo_browser::testing::LogCapture log_;
};

TEST_F(MovesTest, DetachOfALoneTabMovesItsWindowWithTheMouse) {
  struct Case {
    const char* what;
    bool drag;
    bool window_fullscreen;
    bool moves;
  };
  // Only a drag out of an ordinary or maximized window moves it. The menu has no drag to follow,
  // and a window in full screen stays as it is.
  const Case cases[] = {
      {"dragged out of the strip", true, false, true},
      {"from the menu", false, false, false},
      {"in window full screen", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh fixture for each case, since a case that moves the window leaves it restored and
    // with a drag under way.
    win::testing::TabsFixture f;
    f.state.window.main_window->show();
    const std::uint64_t tab = f.open("https://a.example/");
    auto& native = f.native(f.state.window);
    native.set_scale_factor(1.5);
    native.set_maximized(true);
    f.state.window.window_fullscreen = c.window_fullscreen;
    f.desktop.mouse.at = platform::PhysicalPoint{1000, 500};
    // Set later than the expected wake-up, so the 60 ms checked below proves that the detach
    // brought it forward.
    f.state.window.wake_at = f.clock.monotonic() + std::chrono::seconds(1);
    // Forgets the calls made while setting up, so a drag move found below comes from the detach.
    f.platform.recorder().clear_calls();
    detach_tab(f.state, tab, c.drag);
    // A window holding a single tab is moved itself; queuing a new window would leave an empty one
    // behind.
    EXPECT_TRUE(f.state.window_requests.empty());
    EXPECT_EQ(f.state.tab_drag.active, c.moves);
    EXPECT_EQ(native.maximized(), !c.moves);
    EXPECT_EQ(f.platform.recorder().called(fmt::format("window {} drag move", native.id())), c.moves);
    if (c.moves) {
      // The window is restored and placed under the pointer: 1000 - 775 = 225 and 500 - 470 = 30
      // physical pixels, which at scale 1.5 is 150 across and 20 down from its corner.
      EXPECT_EQ(native.outer_position(), (platform::PhysicalPoint{775, 470}));
      EXPECT_EQ(f.state.tab_drag.window, 0u);
      EXPECT_EQ(f.state.window.wake_at, f.clock.monotonic() + std::chrono::milliseconds(60));
    }
  }
}

TEST_F(MovesTest, DetachOfOneOfSeveralTabsQueuesAWindow) {
  (void)f_.open("https://a.example/");
  const std::uint64_t b = f_.open("https://b.example/");
  detach_tab(f_.state, 999, false);  // not a tab of this window
  EXPECT_TRUE(f_.state.window_requests.empty());
  detach_tab(f_.state, b, false);
  ASSERT_EQ(f_.state.window_requests.size(), 1u);
  EXPECT_EQ(f_.state.window_requests[0].kind, WindowRequest::Kind::DetachTab);
  EXPECT_EQ(f_.state.window_requests[0].tab, b);
  EXPECT_FALSE(f_.state.window_requests[0].follow_cursor);
  // The wake-up is due at once, so the queued request does not wait for some later event.
  EXPECT_EQ(f_.state.window.wake_at, f_.clock.monotonic());
}

TEST_F(MovesTest, TakingATabOut) {
  const std::uint64_t a = f_.open("https://a.example/");
  const std::uint64_t b = f_.open("https://b.example/");
  app::BrowserWindow& w = f_.state.window;
  // Its page in full screen, the popup its own.
  w.page_fullscreen = b;
  w.main_window->set_fullscreen(true);
  w.popup.open = true;
  w.popup_for_tab = b;
  w.pending_captures[b] = f_.clock.monotonic();
  w.security[b] = app::SecurityDetails{"{}"};
  // Kept to show that the same view object travels in the moved tab and is not replaced by a new
  // one.
  platform::WebView* page = w.views.at(b).web.get();
  auto& fake_page = f_.view(b);

  // Everything the window holds for this tab has to go with it or be cleared: full screen of both
  // page and window, its popup, its waiting capture, its view and its security details.
  std::optional<MovedTab> moved = hide_moved_page(f_.state, b);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->tab.id, b);
  ASSERT_TRUE(moved->view);
  EXPECT_EQ(moved->view->web.get(), page);
  EXPECT_FALSE(page->visible());
  ASSERT_TRUE(moved->security);
  EXPECT_FALSE(w.page_fullscreen);
  EXPECT_FALSE(w.main_window->fullscreen());
  // The page has to be told as well, or it would go on believing that it fills the screen in its
  // next window.
  EXPECT_TRUE(std::ranges::count(fake_page.scripts_run(), "document.exitFullscreen && document.exitFullscreen()"));
  EXPECT_FALSE(w.popup.open);
  EXPECT_FALSE(w.pending_captures.contains(b));
  EXPECT_FALSE(w.views.contains(b));
  EXPECT_EQ(w.tabs.active(), a);
  // The tab is no longer in this window, so asking again yields nothing instead of a second copy.
  EXPECT_FALSE(hide_moved_page(f_.state, b));

  // Into another window whose native window refuses the view: the tab comes without it.
  const WindowId other = f_.park_window();
  ASSERT_TRUE(activate_window(f_.state, other));
  f_.state.window.shell_ready = true;
  // Makes the next reparenting fail with this text, which has to turn up in the log message below.
  f_.platform.recorder().fail("reparent", "không được");
  reparent_tab_page(f_.state, std::move(*moved));
  EXPECT_TRUE(logged(fmt::format("không chuyển được trang của tab {} sang cửa sổ mới: không được", b)));
  ASSERT_NE(f_.state.window.tabs.find(b), nullptr);
  EXPECT_EQ(f_.state.window.tabs.active(), b);
  // The security details arrive although the view did not: the two are handed over separately.
  EXPECT_TRUE(f_.state.window.security.contains(b));
}

// Records other features keep by tab id (what plays, the task manager's, the pictures) are not
// moved with the tab: they stay right only because the tab keeps its id.
TEST_F(MovesTest, AMovedTabKeepsItsIdSoWhatFeaturesKeepOfItStaysValid) {
  (void)f_.open("https://a.example/");
  const std::uint64_t b = f_.open("https://b.example/");
  app::AppState& app = f_.state;
  core::ipc::MediaReport playing;
  playing.playing = true;
  playing.title = "Bài hát";
  media::report_media(app, b, playing);
  // This record and the picture below sit in the application state, not in a window, and are keyed
  // by the tab id alone.
  app.tasks.tab_renderers[b] = 4242;
  app.images->thumbnails[b] = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0xFF, 0xD8});
  // The number comes back as "v=3" in the picture's address, which shows that the tab's own fields
  // moved along with it.
  app.window.tabs.update_tab(b, [](core::tabs::Tab& t) { t.thumb = 3; });

  std::optional<MovedTab> moved = hide_moved_page(app, b);
  ASSERT_TRUE(moved);
  const WindowId other = f_.park_window();
  ASSERT_TRUE(activate_window(app, other));
  app.window.shell_ready = true;
  reparent_tab_page(app, std::move(*moved));
  ASSERT_EQ(app.window.tabs.active(), b);

  // The mini player still shows the page that plays; the task manager still finds its
  // renderer; its picture is still served.
  const core::json::Value media = media::media_object(app);
  EXPECT_EQ(media["current"], b);
  ASSERT_EQ(media["sources"].size(), 1u);
  EXPECT_EQ(media["sources"][0]["title"], "Bài hát");
  EXPECT_EQ(app.tasks.tab_renderers.at(b), 4242u);
  EXPECT_EQ(app::tab_preview_json(app, b)["thumb"], fmt::format("/thumb/{}?v=3", b));
  EXPECT_TRUE(app.images->thumbnails.contains(b));
}

TEST_F(MovesTest, PeeksAreGuardedAndReused) {
  const std::uint64_t tab = f_.open("https://a.example/");
  open_link_in_new_window(f_.state, tab, "ftp://a.example/f");
  open_link_in_new_window(f_.state, tab, "https://a.example/" + std::string(8192 - 18, 'x') + "y");
  EXPECT_TRUE(f_.state.window_requests.empty());  // not http(s), and 8193 bytes
  const std::string longest = "https://a.example/" + std::string(8192 - 18, 'x');
  ASSERT_EQ(longest.size(), 8192u);
  open_link_in_new_window(f_.state, tab, longest);
  ASSERT_EQ(f_.state.window_requests.size(), 1u);
  EXPECT_TRUE(logged(fmt::format("xem nhanh liên kết từ tab {}", tab)));
  // 599 ms after the accepted peek another one is still ignored. The attempt at 600 ms further
  // down goes through, so an ignored attempt does not start the wait again.
  f_.clock.advance(599);
  open_link_in_new_window(f_.state, tab, "https://b.example/");
  EXPECT_EQ(f_.state.window_requests.size(), 1u);
  f_.state.window_requests.clear();

  // A quick view of this window open: the next peek navigates it.
  const WindowId peek = window_with_tab(WindowKind::Peek, "https://first.example/");
  f_.clock.advance(1);
  open_link_in_new_window(f_.state, tab, "https://c.example/");
  EXPECT_TRUE(f_.state.window_requests.empty());
  // Reusing the quick view also makes it the current window, so the lines below read its tab
  // through state.window.
  EXPECT_EQ(f_.state.window.window_id, peek);
  EXPECT_EQ(f_.state.window.views.at(*f_.state.window.tabs.active()).web->url(), "https://c.example/");
  // From inside the quick view: its own tab goes there, no guard.
  open_link_in_new_window(f_.state, *f_.state.window.tabs.active(), "https://d.example/");
  EXPECT_EQ(f_.state.window.views.at(*f_.state.window.tabs.active()).web->url(), "https://d.example/");
}

// A private link must not end up in a view with an ordinary session, so the open quick view is
// closed and a private one is requested in its place.
TEST_F(MovesTest, APrivatePeekNeverReusesANormalQuickView) {
  (void)f_.open("https://a.example/");
  const std::uint64_t secret = f_.open("https://secret.example/", true, true);
  const WindowId peek = window_with_tab(WindowKind::Peek, "https://first.example/");
  open_link_in_new_window(f_.state, secret, "https://c.example/");
  EXPECT_EQ(window(peek), nullptr);  // closed, not reused
  EXPECT_EQ(f_.state.window.window_id, 0u);
  ASSERT_EQ(f_.state.window_requests.size(), 1u);
  EXPECT_EQ(f_.state.window_requests[0].kind, WindowRequest::Kind::Peek);
  EXPECT_TRUE(f_.state.window_requests[0].incognito);
}

TEST_F(MovesTest, ToMainWindow) {
  const std::uint64_t main_tab = f_.open("https://main.example/");
  const WindowId small = window_with_tab(WindowKind::Small, "https://small.example/");
  ASSERT_TRUE(activate_window(f_.state, small));
  const std::uint64_t moving = *f_.state.window.tabs.active();
  // Compared again after the move: the page itself changes windows and is not loaded anew.
  platform::WebView* page = f_.state.window.views.at(moving).web.get();
  // Minimized on purpose, so the check below shows that the receiving window is brought back for
  // the user to see.
  f_.native(*window(0)).set_minimized(true);
  to_main_window(f_.state);
  EXPECT_TRUE(logged(fmt::format("chuyển trang của cửa sổ {} (small) thành tab của cửa sổ 0", small)));
  EXPECT_TRUE(logged(fmt::format("đóng cửa sổ {} (small)", small)));
  // The small window gave away its one tab and closes, leaving the main window current.
  EXPECT_EQ(window(small), nullptr);
  EXPECT_EQ(f_.state.window.window_id, 0u);
  EXPECT_FALSE(f_.state.window.main_window->minimized());
  EXPECT_EQ(f_.state.window.views.at(moving).web.get(), page);
  EXPECT_EQ(f_.state.window.tabs.active(), moving);
  EXPECT_NE(f_.state.window.tabs.find(main_tab), nullptr);

  // No normal window but the current one, which is normal: nothing.
  to_main_window(f_.state);
  EXPECT_EQ(f_.state.window.tabs.tabs().size(), 2u);
}

// The fixture's single window is turned into a small one, so no window can receive the tab and it
// has to stay where it is.
TEST_F(MovesTest, ToMainWindowWithNoNormalWindowLeft) {
  win::testing::TabsFixture f;
  f.state.window.window_kind = WindowKind::Small;
  (void)f.open("https://small.example/");
  to_main_window(f.state);
  EXPECT_EQ(f.state.window.tabs.tabs().size(), 1u);
}

TEST_F(MovesTest, ClosingAWindow) {
  // Window 1 with 30 tabs of every kind and its own quick view; the main window stays.
  const WindowId closing = f_.park_window();
  ASSERT_TRUE(activate_window(f_.state, closing));
  f_.state.window.main_window->show();
  f_.state.window.shell_ready = true;
  // These 28 ordinary tabs, the private one and the new-tab page make 30, more than the list of
  // closed tabs holds.
  for (int i = 0; i < 28; ++i) (void)f_.open(fmt::format("https://site{}.example/", i), false);
  (void)f_.open("https://private.example/", false, true);
  (void)app::open_tab(f_.state, std::nullopt, std::nullopt, false, std::nullopt, false);
  ASSERT_TRUE(activate_window(f_.state, 0));
  ASSERT_TRUE(activate_window(f_.state, closing));
  // The closing window is current here, so the helper records it as the quick view's origin.
  const WindowId peek = window_with_tab(WindowKind::Peek, "https://peek.example/");
  f_.state.focus_order = {0, closing};
  // The drag and the focus list both refer to the window about to close; an id left in either
  // would point to no window.
  f_.state.tab_drag = {true, closing};
  f_.state.close_requested = true;

  // The main window is a normal one and remains, so this close must not end the application, and
  // the pending close request is used up.
  close_current_window(f_.state);
  EXPECT_FALSE(f_.state.close_requested);
  EXPECT_FALSE(f_.state.quit);
  EXPECT_EQ(window(peek), nullptr);
  EXPECT_EQ(window(closing), nullptr);
  EXPECT_EQ(f_.state.window.window_id, 0u);
  EXPECT_FALSE(f_.state.tab_drag.active);
  EXPECT_EQ(f_.state.focus_order, std::vector<WindowId>{0});
  // Room for 25: of site0 to site27 the oldest three fall out, which leaves site3 to site27. The
  // private tab and the new-tab page were opened after site27, yet site27 is last, so neither was
  // recorded.
  ASSERT_EQ(f_.state.closed_tabs.size(), 25u);
  EXPECT_EQ(f_.state.closed_tabs.front().url, "https://site3.example/");
  EXPECT_EQ(f_.state.closed_tabs.back().url, "https://site27.example/");
  // The quick view closed first.
  std::vector<std::string> order;
  // The prefix picks out the closing messages from everything else logged, in the order they were
  // written.
  for (const auto& l : log_.lines()) {
    if (l.message.starts_with("đóng cửa sổ ")) order.push_back(l.message);
  }
  EXPECT_EQ(order, (std::vector<std::string>{fmt::format("đóng cửa sổ {} (peek)", peek),
                                             fmt::format("đóng cửa sổ {} (normal)", closing)}));
}

TEST_F(MovesTest, TheLastNormalWindowQuitsEvenWithASmallOneOpen) {
  (void)f_.open("https://main.example/");
  const WindowId small = window_with_tab(WindowKind::Small, "https://small.example/");
  close_current_window(f_.state);
  EXPECT_TRUE(f_.state.quit);
  // Quitting sets the flag and leaves windows and tabs as they are; the small window does not
  // count as a reason to keep running.
  EXPECT_NE(window(small), nullptr);
  EXPECT_EQ(f_.state.window.tabs.tabs().size(), 1u);

  // Closing the small one instead only closes it.
  f_.state.quit = false;
  ASSERT_TRUE(activate_window(f_.state, small));
  close_current_window(f_.state);
  EXPECT_FALSE(f_.state.quit);
  EXPECT_EQ(window(small), nullptr);
}

}  // namespace
}  // namespace talvo_browser::win::multiwin
