#include "win/app/chrome/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app_state_fixture.h"
#include "tabs_fixture.h"
#include "test_support.h"
#include "win/app/tabs/content_views.h"
#include "win/app/chrome/theme.h"
#include "win/app/tabs/tabs.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::app {
namespace {

using core::settings::TabLayout;

// Casting NaN or 1e20 straight to an integer is undefined behaviour in C++, so the helpers must
// settle such values themselves: NaN gives 0, and values out of range stop at the type's limit.
// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3, while the unsigned form stops at 0.
TEST(Layout, RoundingIsHalfAwayFromZeroAndSaturates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double v;
    std::int32_t i;
    std::uint32_t u;
  };
  for (const Case& c : std::vector<Case>{{2.5, 3, 3},
                                         {-2.5, -3, 0},
                                         {0.49, 0, 0},
                                         {nan, 0, 0},
                                         {1e20, std::numeric_limits<std::int32_t>::max(), 4294967295u},
                                         {-1e20, std::numeric_limits<std::int32_t>::min(), 0}}) {
    EXPECT_EQ(round_to_i32(c.v), c.i) << c.v;
    EXPECT_EQ(round_to_u32(c.v), c.u) << c.v;
  }
}

// Insets that are NaN or infinite count as 0, which is why that case keeps the full width of 1000
// and loses just the bottom 6. The inset is scaled before it is rounded: 0.25 at scale 2 is 0.5,
// which becomes 1.
TEST(Layout, ContentRectangleAndChromeInset) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    LayoutInputs in;
    platform::LogicalRect rect;
    std::uint32_t inset;
  };
  // In order left, top, right, bottom. In a 1000 by 700 window the page is 1000 - 6 - 6 = 988
  // wide. Under the chrome it starts at 0 and is 700 - 6 = 694 high; below it, it starts at 90 and
  // is 604 high. The inset told to the page is 90 * 1.5 = 135 physical pixels.
  const Insets usual{6, 90, 6, 6};
  // With a side panel of 380 the width is 1000 - 12 - 380 - 6 = 602, the last 6 being the gap. In
  // a window 500 wide the limit is max(140, 280) = 280, which leaves 500 - 12 - 280 - 6 = 202.
  const std::vector<Case> cases{
      // The page runs under the floating chrome, which covers the top inset.
      {{{1000, 700}, 1.5, usual, std::nullopt, true, TabLayout::Horizontal, false}, {6, 0, 988, 694}, 135},
      {{{1000, 700}, 1.5, usual, std::nullopt, true, TabLayout::Vertical, false}, {6, 90, 988, 604}, 0},
      {{{1000, 700}, 1.5, usual, std::nullopt, false, TabLayout::Horizontal, false}, {6, 90, 988, 604}, 0},
      {{{1000, 700}, 1.0, usual, std::nullopt, true, TabLayout::Unified, false}, {6, 90, 988, 604}, 0},
      {{{1000, 700}, 1.0, usual, std::nullopt, true, TabLayout::Horizontal, true}, {0, 0, 1000, 700}, 0},
      // The side panel's reserve: its width, but never more than max(w - 360, 280), and the gap.
      {{{1000, 700}, 1.0, usual, 380, false, TabLayout::Horizontal, false}, {6, 90, 602, 604}, 0},
      {{{500, 700}, 1.0, usual, 380, false, TabLayout::Horizontal, false}, {6, 90, 202, 604}, 0},
      {{{1000, 700}, 1.0, usual, 200, false, TabLayout::Horizontal, false}, {6, 90, 782, 604}, 0},
      // Degenerate sizes and values stay at least one pixel and finite.
      {{{0, 0}, 1.0, usual, std::nullopt, true, TabLayout::Horizontal, false}, {6, 0, 1, 1}, 90},
      {{{0, 0}, 1.0, usual, std::nullopt, true, TabLayout::Horizontal, true}, {0, 0, 1, 1}, 0},
      {{{1000, 700}, 1.0, {nan, nan, INFINITY, 6}, std::nullopt, true, TabLayout::Horizontal, false},
       {0, 0, 1000, 694}, 0},
      {{{1000, 700}, 2.0, {6, 0.25, 6, 6}, std::nullopt, true, TabLayout::Horizontal, false}, {6, 0, 988, 694}, 1},
      {{{1000, 700}, 1.0, {6, 1e12, 6, 6}, std::nullopt, true, TabLayout::Horizontal, false}, {6, 0, 988, 694},
       4294967295u},
      // Without glass nothing shows through the chrome: the page starts below it, told of no
      // inset, whatever the layout; full screen still gives it the whole window.
      {{{1000, 700}, 1.5, usual, std::nullopt, true, TabLayout::Horizontal, false, true}, {6, 90, 988, 604}, 0},
      {{{1000, 700}, 1.0, usual, std::nullopt, true, TabLayout::Vertical, false, true}, {6, 90, 988, 604}, 0},
      {{{1000, 700}, 1.0, usual, 380, true, TabLayout::Horizontal, false, true}, {6, 90, 602, 604}, 0},
      {{{1000, 700}, 1.0, usual, std::nullopt, true, TabLayout::Horizontal, true, true}, {0, 0, 1000, 700}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(content_rect_of(c.in), c.rect) << c.in.client.width << " " << static_cast<int>(c.in.layout);
    EXPECT_EQ(chrome_inset_of(c.in), c.inset) << c.in.client.width << " " << static_cast<int>(c.in.layout);
  }
}

// A main window of 800 by 600 with a floating window owned by it, tab 1 active and tab 2 in the
// background, and glass marked as applied, so that the page may run under the chrome from the
// start.
class WindowLayoutTest : public ::testing::Test {
 protected:
  WindowLayoutTest() {
    f_.state.effects = &f_.platform.effects();
    BrowserWindow& w = f_.state.window;
    w.float_window = f_.platform.windows().create_window({.owner = w.main_window.get()}).value();
    w.insets = {6, 90, 6, 6};
    w.glass_applied = static_cast<std::uint8_t>(core::settings::GlassEffect::Blur);
    // The ids are assumed, not read back: the views are filed under 1 and 2 because a new tab list
    // is expected to number its tabs so. Opening another tab before this loop would file the views
    // under the wrong tabs.
    for (std::uint64_t id : {1, 2}) {
      w.tabs.open("default", false, "https://a.example/", std::nullopt, id == 1);
      w.views[id] = {id, f_.state.environment->create_view(*w.main_window, {}).value()};
    }
  }
  platform::fake::FakeWindow& float_native() { return *f_.platform.windows().window(f_.state.window.float_window->id()); }
  platform::fake::FakeWebView& view(std::uint64_t id) {
    return static_cast<platform::fake::FakeWebView&>(*f_.state.window.views[id].web);
  }
  // Counts the scripts that carry a configuration, not everything the view ran, so a test can tell
  // a repeated message from unrelated scripts.
  std::size_t config_calls(std::uint64_t id) {
    return std::ranges::count_if(view(id).scripts_run(), [](const std::string& s) { return s.find("__talvoSetConfig") != std::string::npos; });
  }

  testing::AppStateFixture f_;
};

TEST_F(WindowLayoutTest, TheShellMovesIntoTheFloatingChromeAndTabsHearTheInsetOnce) {
  sync_float_chrome(f_.state);
  EXPECT_TRUE(f_.state.window.shell_in_float);
  EXPECT_EQ(f_.state.window.shell_view->host_window(), f_.state.window.float_window->id());
  EXPECT_TRUE(float_native().visible());
  EXPECT_EQ(float_native().client_size(), (platform::PhysicalSize{800, 90}));

  relayout(f_.state);
  // At scale 1 the top inset of 90 is also 90 physical pixels. The background tab must hear it
  // too, as it will be laid out under the same chrome once it is shown.
  EXPECT_EQ(f_.state.window.chrome_inset_px, 90u);
  EXPECT_EQ(config_calls(1), 1u);
  EXPECT_EQ(config_calls(2), 1u);
  EXPECT_NE(view(1).scripts_run().back().find(R"("inset":90,)"), std::string::npos);
  relayout(f_.state);  // nothing changed: nothing sent
  EXPECT_EQ(config_calls(1), 1u);
  // The shell is as tall as the floating window shows; the active tab has the content rectangle.
  EXPECT_EQ(f_.state.window.shell_view->bounds(), (platform::LogicalRect{0, 0, 800, 90}));
  // 800 - 6 - 6 = 788 wide and 600 - 6 = 594 high, from the very top, since the chrome floats over
  // the page.
  EXPECT_EQ(view(1).bounds(), (platform::LogicalRect{6, 0, 788, 594}));

  // Vertical tabs bring the shell back under the tab views; the inset drops to 0.
  f_.state.settings.tab_layout = TabLayout::Vertical;
  sync_float_chrome(f_.state);
  EXPECT_FALSE(f_.state.window.shell_in_float);
  EXPECT_EQ(f_.state.window.shell_view->host_window(), f_.state.window.main_window->id());
  EXPECT_FALSE(float_native().visible());
  EXPECT_EQ(f_.state.window.shell_view->bounds(), (platform::LogicalRect{0, 0, 800, 600}));
  relayout(f_.state);
  EXPECT_NE(view(2).scripts_run().back().find(R"("inset":0,)"), std::string::npos);
}

TEST_F(WindowLayoutTest, WithoutGlassTheTabsLieBelowTheFloatingChrome) {
  BrowserWindow& w = f_.state.window;
  f_.state.settings.glass = core::settings::GlassEffect::Blur;
  // Makes the next blur attempt fail, so the setting asks for glass while the window has none. The
  // layout has to follow what was applied, not what was asked for.
  f_.platform.recorder().fail("apply_blur", "không có nền");
  apply_glass(f_.state);
  sync_float_chrome(f_.state);
  relayout(f_.state);
  EXPECT_TRUE(float_native().visible());
  EXPECT_EQ(float_native().client_size(), (platform::PhysicalSize{800, 90}));
  // Starting below the chrome leaves 600 - 90 - 6 = 504.
  EXPECT_EQ(view(1).bounds(), (platform::LogicalRect{6, 90, 788, 504}));
  EXPECT_EQ(w.chrome_inset_px, 0u);
  // The inset was 0 before and still is, so there is nothing to tell the pages.
  EXPECT_EQ(config_calls(1), 0u);
  EXPECT_EQ(content_view_options(f_.state).inset, 0u);

  // Glass that takes later lets the page run under the chrome, and the pages hear of it.
  apply_glass(f_.state);
  // No relayout is called between here and the change of glass: applying glass must lay the tabs
  // out again by itself.
  EXPECT_EQ(view(1).bounds(), (platform::LogicalRect{6, 0, 788, 594}));
  EXPECT_EQ(w.chrome_inset_px, 90u);
  EXPECT_EQ(config_calls(2), 1u);
  // Losing it again brings the page back below the chrome.
  f_.state.settings.glass = core::settings::GlassEffect::None;
  apply_glass(f_.state);
  EXPECT_EQ(view(1).bounds(), (platform::LogicalRect{6, 90, 788, 504}));
  EXPECT_EQ(w.chrome_inset_px, 0u);
  EXPECT_NE(view(2).scripts_run().back().find(R"("inset":0,)"), std::string::npos);
}

TEST_F(WindowLayoutTest, AFailedMoveOfTheShellIsLoggedAndTriedAgain) {
  talvo_browser::testing::LogCapture logs;
  // The planted failure is used up by the first move. The flag must stay false after it, because a
  // flag set too early would make the second sync believe the shell had already moved.
  f_.platform.recorder().fail("reparent", "không được");
  sync_float_chrome(f_.state);
  EXPECT_FALSE(f_.state.window.shell_in_float);
  ASSERT_FALSE(logs.lines().empty());
  EXPECT_EQ(logs.lines()[0].message, "không chuyển được giao diện sang cửa sổ kính nổi: không được");
  sync_float_chrome(f_.state);
  EXPECT_TRUE(f_.state.window.shell_in_float);
}

TEST_F(WindowLayoutTest, FloatingChromeHeight) {
  sync_float_chrome(f_.state);
  auto& main = *f_.platform.windows().window(f_.state.window.main_window->id());
  // The shell view is as tall as the window shows, in logical pixels: the inset, or the whole
  // client area while the overview covers it.
  struct Case {
    double scale;
    double top;
    bool overview;
    std::int32_t height;
    double shell_height;
  };
  // The height in physical pixels is the inset times the scale, held between 1 and the client
  // height of 600; the shell's is that height in logical pixels. At scale 1.5 an inset of 90 gives
  // 135 physical and 90 logical, and an open overview gives 600 physical and 600 / 1.5 = 400
  // logical.
  for (const Case& c : std::vector<Case>{{1, 0.2, false, 1, 1},
                                         {1, -5, false, 1, 1},
                                         {1, 5000, false, 600, 600},
                                         {1, 90, true, 600, 600},
                                         {1, 90, false, 90, 90},
                                         {1.5, 90, false, 135, 90},
                                         {1.5, 90, true, 600, 400}}) {
    // The fake keeps its physical size of 800 by 600 when the scale changes, so the logical width
    // expected below is 800 / scale.
    main.set_scale_factor(c.scale);
    f_.state.window.insets.top = c.top;
    f_.state.window.overview_open = c.overview;
    place_float_chrome(f_.state);
    EXPECT_EQ(float_native().client_size().height, c.height) << c.top;
    EXPECT_EQ(f_.state.window.shell_view->bounds(), (platform::LogicalRect{0, 0, 800 / c.scale, c.shell_height}))
        << c.scale << " " << c.top << " " << c.overview;
    relayout(f_.state);
    EXPECT_EQ(f_.state.window.shell_view->bounds().height, c.shell_height) << "relayout keeps it";
  }
  main.set_scale_factor(1);
  // A minimised window leaves the floating chrome alone.
  f_.state.window.main_window->set_minimized(true);
  // The log is emptied after minimising, so what it holds at the end comes from the two placements
  // alone. The second runs with the full screen flag set, which would otherwise hide the floating
  // window.
  f_.platform.recorder().clear_calls();
  place_float_chrome(f_.state);
  f_.state.window.window_fullscreen = true;
  place_float_chrome(f_.state);
  EXPECT_TRUE(float_native().visible());
  EXPECT_TRUE(f_.platform.recorder().calls().empty());
}

TEST_F(WindowLayoutTest, FullScreenOfAPageAndOfTheWindow) {
  BrowserWindow& w = f_.state.window;
  sync_float_chrome(f_.state);
  // A page that is not shown may not take the screen.
  on_page_fullscreen(f_.state, 2, true);
  EXPECT_FALSE(w.page_fullscreen);
  EXPECT_FALSE(w.main_window->fullscreen());

  // For the active tab the request puts the main window itself in full screen, hides the floating
  // chrome, and takes the shell back to the whole client area.
  on_page_fullscreen(f_.state, 1, true);
  EXPECT_EQ(w.page_fullscreen, 1u);
  EXPECT_TRUE(w.main_window->fullscreen());
  EXPECT_FALSE(float_native().visible());
  EXPECT_EQ(view(1).bounds(), (platform::LogicalRect{0, 0, 800, 600}));
  EXPECT_EQ(w.shell_view->bounds(), (platform::LogicalRect{0, 0, 800, 600}));
  EXPECT_EQ(w.chrome_inset_px, 0u);

  // The user's own full screen outlasts the page's.
  toggle_fullscreen(f_.state);
  // The page's request and the user's are kept apart. The window leaves full screen once neither
  // holds, so ending the page's has no effect on the window here, and the second toggle ends it.
  on_page_fullscreen(f_.state, 1, false);
  EXPECT_FALSE(w.page_fullscreen);
  EXPECT_TRUE(w.main_window->fullscreen());
  toggle_fullscreen(f_.state);
  EXPECT_FALSE(w.main_window->fullscreen());
  EXPECT_TRUE(float_native().visible());
  EXPECT_EQ(w.shell_view->bounds(), (platform::LogicalRect{0, 0, 800, 90}));

  // The other pane of a shown split pair becomes the active tab first.
  w.split_preview = {true, 2, 1, 2, 0.5};
  // Tab 2 was refused at the start of this test; being visible in a split is what makes the same
  // request succeed.
  on_page_fullscreen(f_.state, 2, true);
  EXPECT_EQ(w.tabs.active(), 2u);
  EXPECT_EQ(w.page_fullscreen, 2u);
}

// The tab views a window places: the active tab's over the whole content area, every other
// visible one hidden but the one kept and those waiting for a last picture.
TEST(TabViewsLayout, KeptAndWaitingViewsStayUpAndAVisibleViewIsOnlyMovedUnlessForced) {
  testing::TabsFixture f;
  // Without pictures a tab that is left hides at once instead of after its last capture.
  f.state.settings.thumbnails = false;
  f.state.window.main_window->set_client_rect({0, 0, 1006, 600});
  const std::uint64_t a = f.open("https://a.example/");
  const std::uint64_t b = f.open("https://b.example/");
  const std::uint64_t c = f.open("https://c.example/");
  activate_tab(f.state, a);
  constexpr platform::LogicalRect kLeft{0, 0, 500, 600};
  auto& views = f.state.window.views;
  content::show_view_at(views.at(b), kLeft);
  content::show_view_at(views.at(c), kLeft);
  f.state.window.pending_hides[c] = f.clock.monotonic();
  place_tab_views(f.state, b);
  EXPECT_TRUE(views.at(b).visible);
  EXPECT_TRUE(views.at(c).visible);
  place_tab_views(f.state);
  EXPECT_FALSE(views.at(b).visible);
  EXPECT_TRUE(views.at(c).visible);

  f.view(a).set_visible(false);
  place_tab_views(f.state);
  EXPECT_FALSE(f.view(a).visible());
  place_tab_views(f.state, std::nullopt, true);
  EXPECT_TRUE(f.view(a).visible());
  EXPECT_EQ(f.view(a).bounds(), (platform::LogicalRect{0, 0, 1006, 600}));
}

TEST(Theme, DarknessAndPageBackground) {
  core::ManualClock clock;
  platform::fake::FakePlatform platform{clock};
  auto window = platform.windows().create_window({}).value();
  // The system theme is resolved through the window, so the window is made dark while the explicit
  // light theme must still win over it.
  platform.windows().window(window->id())->set_dark_theme(true);
  using core::settings::Theme;
  EXPECT_TRUE(is_dark(Theme::System, *window));
  EXPECT_FALSE(is_dark(Theme::Light, *window));
  EXPECT_EQ(page_background(Theme::Dark, *window), (platform::Colour{22, 26, 31, 255}));
  EXPECT_EQ(page_background(Theme::Light, *window), (platform::Colour{255, 255, 255, 255}));
}

}  // namespace
}  // namespace talvo_browser::win::app
