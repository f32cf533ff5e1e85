/*
 * Checks the popup layer in two parts. A table runs the pure placement rule from anchor, size and
 * scales to a screen rectangle. The other tests drive show_popup, place_popup, update_popup and
 * hide_popup on a fake platform, and read the outcome from the recorded window calls and the
 * scripts sent to the pages. A sequence number ties the steps together: a show and a hide of an
 * open popup both advance it, and a size report counts only if it carries the current one.
 */
#include "win/app/popups/popup.h"

#include <gtest/gtest.h>

#include <limits>

#include "app_state_fixture.h"
#include "platform/fake/fake_web.h"
#include "test_support.h"
#include "win/wiring/loop/loop.h"
#include "win/content/context_menu.h"

namespace talvo_browser::win::app {
namespace {

using core::json::Value;
using platform::PhysicalRect;
using namespace std::chrono_literals;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kMaxI32 = std::numeric_limits<std::int32_t>::max();

// Each row gives the geometry and the exact screen rectangle expected, with the client origin
// already added.
TEST(PopupPlacement, Rules) {
  struct Case {
    const char* name;
    PopupGeometry g;
    PhysicalRect want;
  };
  // A 1000 x 700 client area at (100, 50) on screen, scale 1, unless a case says otherwise.
  auto geo = [](platform::LogicalRect anchor, const char* placement, platform::LogicalSize size) {
    PopupGeometry g;
    g.client = {1000, 700};
    g.anchor = anchor;
    g.placement = placement;
    g.reported = size;
    g.origin = {100, 50};
    return g;
  };
  // Takes the geometry by value, so a row can change one field of a base case without touching
  // another row.
  auto with = [](PopupGeometry g, auto change) {
    change(g);
    return g;
  };
  // At scale 1 the gap is 6 below or above the anchor and 8 beside it, and 6 is kept free at the
  // window's edges. For "below", y is 40 + 20 + 6 + 50 = 116; for "right", x is 100 + 30 + 8 + 100
  // = 238. A "point" opens 1 past the anchor, and flips to end exactly on it: 900 - 200 + 100 =
  // 800. A width of 2000 is cut to 1000 - 2 * 6 = 988.
  const Case cases[] = {
      {"below", geo({100, 40, 30, 20}, "below", {200, 150}), {200, 116, 200, 150}},
      {"unknown word", geo({100, 40, 30, 20}, "sideways", {200, 150}), {200, 116, 200, 150}},
      {"below-end", geo({500, 40, 30, 20}, "below-end", {200, 150}), {430, 116, 200, 150}},
      {"below-center", geo({500, 40, 30, 20}, "below-center", {200, 150}), {515, 116, 200, 150}},
      {"above", geo({100, 400, 30, 20}, "above", {200, 150}), {200, 294, 200, 150}},
      {"right", geo({100, 100, 30, 20}, "right", {200, 150}), {238, 150, 200, 150}},
      {"right flips left", geo({900, 100, 30, 20}, "right", {200, 150}), {792, 150, 200, 150}},
      {"right moved up", geo({100, 650, 30, 20}, "right", {200, 150}), {238, 594, 200, 150}},
      {"point", geo({300, 200, 0, 0}, "point", {200, 150}), {401, 251, 200, 150}},
      {"point flips both", geo({900, 650, 0, 0}, "point", {200, 150}), {800, 550, 200, 150}},
      {"below flips above", geo({100, 600, 30, 20}, "below", {200, 150}), {200, 494, 200, 150}},
      {"flip stops at the top margin", geo({100, 100, 30, 20}, "below", {200, 650}), {200, 56, 200, 650}},
      {"width cut", geo({100, 40, 30, 20}, "below", {2000, 100}), {106, 116, 988, 100}},
      {"10 x 10 floor", geo({100, 40, 30, 20}, "below", {3, -5}), {200, 116, 10, 10}},
      {"not finite counts as 0", geo({kNan, kInf, kNan, -kInf}, "below", {kNan, kInf}), {106, 56, 10, 10}},
      {"overflowing anchor counts as 0", with(geo({1e308, 40, 30, 20}, "below", {200, 150}), [](auto& g) {
         // 1e308 * 2.5 overflows to infinity, so x becomes 0 and is then pushed to the margin: 6 +
         // 100 = 106. The other fields still count: y is (40 + 20) * 2.5 + 6 + 50 = 206, which
         // also shows that the gap ignores the shell zoom.
         g.shell_zoom = 2.5;
       }),
       {106, 206, 200, 150}},
      {"dpr equal to the scale", with(geo({100, 40, 30, 20}, "below", {200, 150}), [](auto& g) {
         // The gap grows with the window scale: (40 + 20) * 2 + 6 * 2 + 50 = 182. The size is
         // multiplied by 2 once, not again for the equal dpr. In the rows below, a dpr of 1.02 is
         // treated as equal to the scale, 1.5 enlarges 200 x 150 to 300 x 225, and 3 is ignored.
         g.scale = 2;
         g.popup_scale = 2;
       }),
       {300, 182, 400, 300}},
      {"dpr within 3 %", with(geo({100, 40, 30, 20}, "below", {200, 150}), [](auto& g) { g.popup_scale = 1.02; }),
       {200, 116, 200, 150}},
      {"dpr ratio 1.5 zooms", with(geo({100, 40, 30, 20}, "below", {200, 150}), [](auto& g) { g.popup_scale = 1.5; }),
       {200, 116, 300, 225}},
      {"dpr ratio past 2.5", with(geo({100, 40, 30, 20}, "below", {200, 150}), [](auto& g) { g.popup_scale = 3; }),
       {200, 116, 200, 150}},
      {"shell zoom", with(geo({80, 32, 24, 16}, "below", {200, 150}), [](auto& g) { g.shell_zoom = 1.25; }),
       {200, 116, 200, 150}},
      {"halves away from zero", with(geo({101, 40, 30, 20}, "below", {201, 150}), [](auto& g) {
         // 101 * 1.5 = 151.5 rounds to 152, giving x = 252, and 201 * 1.5 = 301.5 rounds to a
         // width of 302.
         g.scale = 1.5;
         g.popup_scale = 1.5;
       }),
       {252, 149, 302, 225}},
      {"screen position saturates", with(geo({1e11, 40, 30, 20}, "below", {200, 150}), [](auto& g) {
         // The client area has to be this wide, or the anchor would be pulled back inside it and
         // the result would never leave the 32-bit range.
         g.client.width = 1e12;
       }),
       {kMaxI32, 116, 200, 150}},
  };
  // The case name is printed on a mismatch, since all rows share this one line.
  for (const Case& c : cases) EXPECT_EQ(place_popup_rect(c.g).screen, c.want) << c.name;
}

// `w` refers into `f.state`, so it must stay declared after `f`.
struct PopupLayer : ::testing::Test {
  testing::AppStateFixture f;
  BrowserWindow& w = f.state.window;

  // The downcast holds because the fixture runs on the fake platform, whose views are
  // FakeWebViews.
  static platform::fake::FakeWebView& fake(platform::WebView& v) { return static_cast<platform::fake::FakeWebView&>(v); }
  std::vector<std::string> popup_scripts() { return fake(*w.popup_view).scripts_run(); }
  std::vector<std::string> shell_scripts() { return fake(*w.shell_view).scripts_run(); }
  // The recorder names a window by its id, so the expected call texts are built from this.
  std::string popup_id() { return std::to_string(w.popup_window->id()); }
  std::size_t count(std::string_view text, const std::vector<std::string>& lines) {
    return static_cast<std::size_t>(
        std::ranges::count_if(lines, [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }
  // The data holds quotes and angle brackets, so the render script shows how they are escaped.
  void show(std::string_view kind, std::string_view placement = "below") {
    show_popup(f.state, kind, {100, 40, 30, 20}, Value{{"a", "<b>\"x\"</b>"}}, false, placement);
  }
};

TEST_F(PopupLayer, RenderPlaceAndStaleReports) {
  show("menu", "below-center");
  // The page gets only the side it grows from, not the full placement word: "below-center" becomes
  // 'below' here, and "below-end" becomes 'end' further down.
  EXPECT_EQ(popup_scripts().back(),
            "document.documentElement.dataset.os='win10';document.documentElement.dataset.motion='on';"
            "document.documentElement.dataset.place='below';"
            R"(window.__popupRender && window.__popupRender(1, "menu", {"a":"<b>\"x\"</b>"});)");
  // A kind with a quote in it must reach the script as an escaped string and not end the literal
  // early. This second show takes sequence 2, which makes 1 stale.
  show("a\"b", "below-end");
  EXPECT_NE(popup_scripts().back().find(R"(dataset.place='end';window.__popupRender && window.__popupRender(2, "a\"b", )"),
            std::string::npos);
  // A report for the first popup changes nothing, not even the size cache.
  f.platform.recorder().clear_calls();
  place_popup(f.state, 1, 200, 150);
  EXPECT_TRUE(f.platform.recorder().calls().empty());
  EXPECT_TRUE(f.state.popup_sizes.empty());
  EXPECT_FALSE(w.popup.shown);

  place_popup(f.state, 2, 200, 150);
  // Cut to the left margin: the end of the anchor is nearer the left edge than the width.
  EXPECT_TRUE(f.platform.recorder().called("window " + popup_id() + " rect 6,66 200x150"));
  EXPECT_EQ(w.popup_view->bounds(), (platform::LogicalRect{0, 0, 200, 150})) << "the page fills its window";
  EXPECT_TRUE(f.platform.recorder().called("window " + popup_id() + " show"));
  EXPECT_TRUE(f.platform.recorder().called("window " + popup_id() + " raise"));
  // The popup is shown and raised, but no focus call may be made for it here.
  EXPECT_FALSE(f.platform.recorder().called("window " + popup_id() + " focus"));
  EXPECT_EQ(popup_scripts().back(), "window.__popupPlaced && window.__popupPlaced(2);");
  EXPECT_TRUE(w.popup.shown);
  EXPECT_TRUE(f.state.popup_sizes.empty());  // not a kind whose size is kept

  update_popup(f.state, Value{{"n", 1}});
  EXPECT_EQ(popup_scripts().back(), R"(window.__popupUpdate && window.__popupUpdate(2, {"n":1});)");
  // An update goes to the popup that is already open, so it reuses the sequence; a new number
  // would turn the page's next report stale.
  EXPECT_EQ(w.popup.sequence, 2u);
}

TEST_F(PopupLayer, MenuSizeCacheOnTheNextOpening) {
  show("menu");
  place_popup(f.state, w.popup.sequence, 220, 180);
  hide_popup(f.state);
  // The size kept is the one the page reported, stored under the kind.
  EXPECT_EQ(f.state.popup_sizes.at("menu"), (platform::LogicalSize{220, 180}));

  // The menu is placed at once with its last size; another kind waits for the page.
  f.platform.recorder().clear_calls();
  show("menu");
  EXPECT_TRUE(f.platform.recorder().called("window " + popup_id() + " rect 100,66 220x180"));
  // The number is 3 because the first show took 1 and its hide took 2. No report was passed in for
  // this opening, so the placing came from the kept size alone.
  EXPECT_EQ(popup_scripts().back(), "window.__popupPlaced && window.__popupPlaced(3);");
  hide_popup(f.state);
  f.platform.recorder().clear_calls();
  show("site");
  EXPECT_FALSE(f.platform.recorder().called("window " + popup_id() + " show"));
}

// Only a popup that is on screen, with motion on, outside a quit and of a kind that fades gets the
// delay. Each later row turns off one of these conditions.
TEST_F(PopupLayer, FadeOutAndAtOnceHides) {
  struct Case {
    const char* name;
    const char* kind;
    bool motion;
    bool placed;
    bool quit;
    bool fades;
  };
  const Case cases[] = {
      {"site", "site", true, true, false, true},
      {"suggest", "suggest", true, true, false, false},
      {"motion off", "site", false, true, false, false},
      {"never shown", "site", true, false, false, false},
      {"quitting", "site", true, true, true, false},
  };
  for (const Case& c : cases) {
    f.state.settings.motion = c.motion;
    f.state.quit = c.quit;
    show(c.kind);
    if (c.placed) place_popup(f.state, w.popup.sequence, 100, 100);
    const std::string closed = std::string(R"({"kind":")") + c.kind + R"(","type":"popupClosed"})";
    // The rows share one fixture and its script log, so the message is counted as a difference.
    const std::size_t closed_before = count(closed, shell_scripts());
    const std::uint64_t seq = w.popup.sequence;
    hide_popup(f.state);
    // The hide itself uses up a number, so a size report still on its way from the closed popup no
    // longer matches.
    EXPECT_EQ(w.popup.sequence, seq + 1) << c.name;
    EXPECT_FALSE(w.popup.open) << c.name;
    EXPECT_EQ(count(closed, shell_scripts()), closed_before + 1) << c.name;
    if (c.fades) {
      EXPECT_EQ(popup_scripts().back(), "window.__popupLeave && window.__popupLeave();") << c.name;
      // The fake clock stands still, so the deadline can be compared exactly.
      ASSERT_EQ(w.popup_hide_at, f.clock.monotonic() + kPopupFadeOut) << c.name;
      // The loop must be set to wake no later than the deadline, or the window would stay up after
      // the fade.
      EXPECT_LE(w.wake_at, *w.popup_hide_at);
      EXPECT_TRUE(w.popup_window->visible()) << c.name;
      // The time is passed in, so the clock need not move: 139 ms is still too early, and at 140
      // ms the window goes.
      popup_hide_due(w, f.clock.monotonic() + 139ms);
      EXPECT_TRUE(w.popup_window->visible()) << c.name;
      popup_hide_due(w, f.clock.monotonic() + 140ms);
    } else {
      EXPECT_FALSE(w.popup_hide_at) << c.name;
    }
    EXPECT_FALSE(w.popup_window->visible()) << c.name;
    // Both routes end by clearing the page, the fading one only once the window is really hidden.
    EXPECT_EQ(popup_scripts().back(), "window.__popupClear && window.__popupClear();") << c.name;
  }
  // Nothing open: nothing sent.
  const std::size_t sent = shell_scripts().size();
  // A second hide must not tell the shell again that a popup closed.
  hide_popup(f.state);
  EXPECT_EQ(shell_scripts().size(), sent);
}

TEST_F(PopupLayer, ShowCancelsAPendingFadeAndCloseLogs) {
  show("menu");
  place_popup(f.state, w.popup.sequence, 100, 100);
  hide_popup(f.state);
  ASSERT_TRUE(w.popup_hide_at);
  show("profiles");
  // Without this, the old deadline would hide the new popup shortly after it opened.
  EXPECT_FALSE(w.popup_hide_at);

  // Capturing starts after the shows, so the only lines expected are from the closes below.
  talvo_browser::testing::LogCapture log;
  close_popup(f.state, "cửa sổ di chuyển");
  // Nothing is open by now, so this reason must not be logged.
  close_popup(f.state, "lần hai");
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, "đóng popup profiles: cửa sổ di chuyển");
  EXPECT_EQ(lines[0].target, kLogTarget);
}

// In a normal window a show and hide must clear the pending foreground check; a peek window must
// keep it.
TEST_F(PopupLayer, ForegroundCheckStopsExceptInAPeekWindow) {
  for (WindowKind kind : {WindowKind::Normal, WindowKind::Peek}) {
    w.window_kind = kind;
    w.foreground_check_at = f.clock.monotonic();
    show("menu");
    hide_popup(f.state);
    EXPECT_EQ(w.foreground_check_at.has_value(), kind == WindowKind::Peek);
  }
}

// Counts its answers through a reference, because the holder owns the object and the test keeps
// only the counter. An answer without a value means that no command was chosen.
struct HeldMenu final : platform::PendingContextMenu {
  explicit HeldMenu(int& completions) : completions(completions) {}
  void complete(std::optional<int> command) override {
    ++completions;
    EXPECT_FALSE(command);
  }
  int& completions;
};

// A held menu must be answered exactly once, whichever way its popup goes away.
TEST_F(PopupLayer, HeldContextMenuIsAnsweredOnEveryPath) {
  enum class Path { Hide, ReplacedByAnotherKind, Quit };
  for (Path path : {Path::Hide, Path::ReplacedByAnotherKind, Path::Quit}) {
    int completions = 0;
    const std::uint64_t key = content::hold_context_menu(std::make_unique<HeldMenu>(completions));
    // The key links the popup to the held menu; through it the menu is found and answered.
    f.state.context_menu = PendingContextMenu{.request = key, .view = 1};
    show_popup(f.state, "context", {10, 10, 0, 0}, Value::object(), false, "point");
    switch (path) {
      case Path::Hide:
        hide_popup(f.state);
        break;
      case Path::ReplacedByAnotherKind:
        // Showing another kind replaces the context popup without a hide in between; the hide that
        // follows must not answer a second time.
        show("menu");
        hide_popup(f.state);
        break;
      case Path::Quit:
        drop_context_menu(f.state);
        break;
    }
    EXPECT_EQ(completions, 1) << static_cast<int>(path);
    EXPECT_FALSE(f.state.context_menu);
    // The menu must be gone by now, also because it refers to `completions`, which ends with this
    // round.
    EXPECT_FALSE(content::context_menu_held(key));
    // After Path::Quit the context popup is still open; this closes it before the next round.
    hide_popup(f.state);
  }
}

}  // namespace
}  // namespace talvo_browser::win::app
