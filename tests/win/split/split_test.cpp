/*
 * Tests two tabs shown side by side: the split commands, the preview while a tab is dragged, the
 * shortcut, links and the divider moved with the mouse. The stored pair lives with the window's
 * tabs and holds the left tab, the right tab and the left pane's share of the width. It is on
 * screen only while one of its two tabs is active. The preview is kept apart from it and becomes a
 * pair only on a drop. Tests change the state through commands or mouse calls and then compare it
 * with the bounds and visibility of the fake views.
 */
#include "win/split/split.h"

#include <gtest/gtest.h>

#include "core/ipc/cmd.h"
#include "tabs_fixture.h"
#include "test_support.h"
#include "win/commands/shortcut_actions.h"
#include "win/content/content_view.h"
#include "win/split/command.h"
#include "win/state/split_view.h"

namespace talvo_browser::win::split {
namespace {

using C = core::ipc::Cmd;
using platform::LogicalRect;

// A window whose content area is the whole 1006 x 600 client area, with three tabs of the
// default profile (a, b, c; c active) and a private one.
class SplitTest : public ::testing::Test {
 protected:
  SplitTest() {
    // Without pictures a tab that is left hides at once instead of after its last capture.
    f.state.settings.thumbnails = false;
    // Two panes of 500 px and the gap of 6 px make 1006, so a ratio of 0.3 means a left pane of
    // exactly 300 px.
    f.state.window.main_window->set_client_rect({0, 0, 1006, 600});
    a = f.open("https://a.example/");
    b = f.open("https://b.example/");
    c = f.open("https://c.example/");
    // The tests start on tab a, which is why a command "with" b gives a on the left and b on the
    // right.
    app::activate_tab(f.state, a);
    clear_marks();
  }
  // Opening and activating tabs sets these marks as well. Clearing them makes a later check speak
  // for the step under test alone.
  void clear_marks() {
    f.state.window.ui_dirty = false;
    f.state.session_dirty = false;
  }
  void run(C::Split cmd) { on_split_command(f.state, cmd); }
  const std::optional<core::tabs::SplitPair>& pair() const { return f.state.window.tabs.split(); }
  // A hidden view can keep its old bounds, so both conditions are needed. The tab must have a view
  // already, as at() throws otherwise.
  bool shown_at(std::uint64_t tab, LogicalRect rect) {
    return f.state.window.views.at(tab).visible && f.view(tab).bounds() == rect;
  }

  win::testing::TabsFixture f;
  std::uint64_t a = 0, b = 0, c = 0;
};

constexpr LogicalRect kLeft{0, 0, 500, 600};
constexpr LogicalRect kRight{506, 0, 500, 600};
constexpr LogicalRect kWhole{0, 0, 1006, 600};

TEST_F(SplitTest, WithShowsBothPanesAndBackgroundKeepsThePair) {
  talvo_browser::testing::LogCapture log;
  run({.action = "with", .id = b});
  ASSERT_EQ(pair(), (core::tabs::SplitPair{a, b, 0.5}));
  // The tab that was brought in becomes the active one, not the one that was on screen.
  EXPECT_EQ(f.state.window.tabs.active(), b);
  EXPECT_TRUE(shown_at(a, kLeft));
  EXPECT_TRUE(shown_at(b, kRight));
  EXPECT_TRUE(f.state.session_dirty);
  EXPECT_EQ(log.lines().front().message, fmt::format("xem song song: tab {} và tab {}", a, b));
  EXPECT_EQ(pane_rect(f.state, a), kLeft);
  EXPECT_TRUE(focus_check(f.state, a));

  app::activate_tab(f.state, c);  // the pair stays stored, off screen
  EXPECT_TRUE(pair().has_value());
  EXPECT_TRUE(shown_at(c, kWhole));
  EXPECT_FALSE(f.state.window.views.at(a).visible);
  EXPECT_FALSE(f.state.window.views.at(b).visible);
  EXPECT_FALSE(focus_check(f.state, a));
  // With the pair off screen its tabs have no pane, and the whole content area is the answer.
  EXPECT_EQ(pane_rect(f.state, a), kWhole);

  // Activating either tab of the stored pair is enough to bring both panes back, with no new
  // command.
  app::activate_tab(f.state, a);
  EXPECT_TRUE(shown_at(a, kLeft));
  EXPECT_TRUE(shown_at(b, kRight));
  EXPECT_FALSE(f.state.window.views.at(c).visible);
}

TEST_F(SplitTest, BadInputDoesNothing) {
  const std::uint64_t secret = f.open("https://p.example/", true, true);
  app::activate_tab(f.state, a);
  clear_marks();
  // The "with" commands lack an id, name the active tab itself, mix a private tab with a normal
  // one, or name a tab that does not exist. The others find no pair to resize, no tab to drag and
  // no preview to drop or cancel.
  for (C::Split cmd : {C::Split{.action = "with"}, C::Split{.action = "with", .id = a},
                       C::Split{.action = "with", .id = secret}, C::Split{.action = "with", .id = 77},
                       C::Split{.action = "divider"}, C::Split{.action = "drag"}, C::Split{.action = "drop"},
                       C::Split{.action = "cancel"}}) {
    run(cmd);
    EXPECT_FALSE(pair().has_value()) << cmd.action;
  }
  EXPECT_FALSE(f.state.window.ui_dirty);
  EXPECT_FALSE(f.state.session_dirty);
}

TEST_F(SplitTest, SwapEvenOffAndTheRatioFromTheDivider) {
  run({.action = "with", .id = b});
  f.state.window.tabs.set_split_ratio(0.3);
  run({.action = "swap"});
  ASSERT_TRUE(pair());
  EXPECT_EQ(pair()->a, b);
  EXPECT_EQ(pair()->b, a);
  // Swapping turns the ratio into 1 - 0.3 = 0.7, so each tab keeps its width and only the sides
  // change.
  EXPECT_NEAR(pair()->ratio, 0.7, 1e-12);

  // The shell's x is in its own pixels: twice the window's here.
  f.state.window.shell_zoom = 2;
  clear_marks();
  // 5 shell pixels are 10 window pixels, far too narrow for a pane. The left one stops at 280 px,
  // and 280 / 1000 = 0.28.
  run({.action = "divider", .x = 5.0});
  EXPECT_NEAR(pair()->ratio, 0.28, 1e-12);
  EXPECT_TRUE(f.state.window.ui_dirty);
  // While the drag goes on the window is redrawn but the session is not saved; "done" brings the
  // save.
  EXPECT_FALSE(f.state.session_dirty);
  run({.action = "divider", .x = std::numeric_limits<double>::quiet_NaN(), .done = true});
  EXPECT_NEAR(pair()->ratio, 0.28, 1e-12);
  // 300 shell pixels are 600 in the window, and x is the middle of the gap: 600 - 3 = 597 px for
  // the left pane, 597 / 1000 = 0.597.
  run({.action = "divider", .x = 300.0, .done = true});
  EXPECT_NEAR(pair()->ratio, 0.597, 1e-12);
  EXPECT_TRUE(f.state.session_dirty);
  // After the swap b is the left tab, so it has the 597 px.
  EXPECT_EQ(f.view(b).bounds().width, 597);

  run({.action = "even"});
  EXPECT_EQ(pair()->ratio, 0.5);

  talvo_browser::testing::LogCapture log;
  run({.action = "off"});
  EXPECT_FALSE(pair());
  EXPECT_EQ(log.lines().at(0).message, "thôi xem song song");
  EXPECT_TRUE(shown_at(*f.state.window.tabs.active(), kWhole));
}

TEST_F(SplitTest, DragPreviewsDropsAndCancels) {
  // a is active and b was used before it: dragging a over the left half pairs it with b.
  app::activate_tab(f.state, b);
  app::activate_tab(f.state, a);
  run({.action = "drag", .id = a, .side = "left"});
  // The fields are the switch, the dragged tab, the left tab, the right tab and the ratio. Here
  // the dragged tab is the active one, so the partner has to be another tab.
  EXPECT_EQ(f.state.window.split_preview, (app::SplitPreview{true, a, a, b, 0.5}));
  EXPECT_TRUE(shown_at(a, kLeft));
  EXPECT_TRUE(shown_at(b, kRight));
  // The preview moves the views on screen but stores no pair, so a cancel has nothing to undo
  // there.
  EXPECT_FALSE(pair());

  clear_marks();
  run({.action = "drag", .id = a, .side = "left"});  // the same preview: nothing to do
  EXPECT_FALSE(f.state.window.ui_dirty);

  run({.action = "drag", .id = c, .side = "right"});  // another tab: the active one partners it
  EXPECT_EQ(f.state.window.split_preview, (app::SplitPreview{true, c, a, c, 0.5}));
  run({.action = "drag", .id = c});  // off the drop zones
  EXPECT_FALSE(f.state.window.split_preview.on);

  talvo_browser::testing::LogCapture log;
  run({.action = "drag", .id = c, .side = "left"});
  // The drop names no side and takes the one from the last preview, so it depends on the drag
  // before it.
  run({.action = "drop", .id = c});
  EXPECT_EQ(pair(), (core::tabs::SplitPair{c, a, 0.5}));
  EXPECT_EQ(f.state.window.tabs.active(), c);
  EXPECT_FALSE(f.state.window.split_preview.on);
  EXPECT_EQ(log.lines().front().message, fmt::format("xem song song (kéo tab): tab {} và tab {}", c, a));

  run({.action = "drag", .id = b, .side = "left"});
  run({.action = "cancel"});
  EXPECT_FALSE(f.state.window.split_preview.on);
  // The cancelled drag had a preview with b, yet the stored pair is as it was.
  EXPECT_EQ(pair(), (core::tabs::SplitPair{c, a, 0.5}));
}

TEST_F(SplitTest, APrivateTabOverNormalTabsPreviewsNothing) {
  const std::uint64_t secret = f.open("https://p.example/", true, true);
  run({.action = "drag", .id = secret, .side = "left"});  // active and alone among private tabs
  EXPECT_FALSE(f.state.window.split_preview.on);
  app::activate_tab(f.state, a);
  // The active tab would be the partner, and it is not private, so the two cannot be paired.
  run({.action = "drag", .id = secret, .side = "right"});
  EXPECT_FALSE(f.state.window.split_preview.on);
}

TEST_F(SplitTest, NewTabShortcutAndLinks) {
  const std::size_t before = f.state.window.tabs.tabs().size();
  app::run_shortcut_action(f.state, 28, 0);  // splitView: a new tab beside a
  ASSERT_TRUE(pair());
  EXPECT_EQ(pair()->a, a);
  EXPECT_EQ(f.state.window.tabs.active(), pair()->b);
  EXPECT_EQ(f.state.window.tabs.tabs().size(), before + 1);
  // The same action switches the view off when a pair is on screen.
  app::run_shortcut_action(f.state, 28, 0);  // and off again
  EXPECT_FALSE(pair());

  talvo_browser::testing::LogCapture log;
  // The tab that holds the link takes the left pane and the new tab the right one.
  split_link(f.state, b, "https://link.example/");
  ASSERT_TRUE(pair());
  EXPECT_EQ(pair()->a, b);
  EXPECT_EQ(f.state.window.tabs.find(pair()->b)->url, "https://link.example/");
  EXPECT_EQ(log.lines().back().message, fmt::format("xem song song (liên kết): tab {} và tab {}", b, pair()->b));
}

TEST_F(SplitTest, SwitchedOff) {
  f.state.settings.split_view = false;
  const std::size_t before = f.state.window.tabs.tabs().size();
  // Each way in is tried with the setting off: both commands, the shortcut and the drag. None may
  // make a pair, a preview or a tab.
  run({.action = "with", .id = b});
  run({.action = "new"});
  app::run_shortcut_action(f.state, 28, 0);
  run({.action = "drag", .id = b, .side = "left"});
  EXPECT_FALSE(pair());
  EXPECT_FALSE(f.state.window.split_preview.on);
  EXPECT_EQ(f.state.window.tabs.tabs().size(), before);

  split_link(f.state, b, "https://link.example/");  // a plain new tab, shown
  EXPECT_EQ(f.state.window.tabs.tabs().size(), before + 1);
  EXPECT_EQ(f.state.window.tabs.find(*f.state.window.tabs.active())->url, "https://link.example/");
  EXPECT_FALSE(pair());
}

TEST_F(SplitTest, FocusMovesBetweenThePanes) {
  run({.action = "with", .id = b});
  clear_marks();
  // Called when a pane gets the focus: the pair is unchanged, but the active tab is part of the
  // session, so it is marked for saving.
  activate_focused_pane(f.state, a);
  EXPECT_EQ(f.state.window.tabs.active(), a);
  EXPECT_TRUE(f.state.session_dirty);
  activate_focused_pane(f.state, c);  // not of the pair
  EXPECT_EQ(f.state.window.tabs.active(), a);
}

TEST_F(SplitTest, NativeDividerDragsHoversAndEvens) {
  run({.action = "with", .id = b});
  f.state.window.tabs.set_split_ratio(0.3);  // left 300: the gap is 300..306
  auto& rec = f.platform.recorder();
  // Drops what the set-up recorded, so the cursor calls found below come from the moves in this
  // test.
  rec.clear_calls();
  const std::string window = fmt::format("window {} ", f.state.window.main_window->id());

  divider_move(f.state, 100, 300);
  EXPECT_FALSE(f.state.window.split_divider.hovering);
  divider_move(f.state, 302, 300);
  EXPECT_TRUE(f.state.window.split_divider.hovering);
  EXPECT_TRUE(rec.called(window + "cursor ew-resize"));

  // Two presses 400 ms apart even the panes; 500 ms apart they start two drags.
  on_mouse_button(f.state, true);
  EXPECT_TRUE(f.state.window.split_divider.dragging);
  divider_move(f.state, 403, 300);
  // The pointer again marks the middle of the gap: 403 - 3 = 400 px, a ratio of 0.4. Where inside
  // the gap the press was, at 302, does not matter.
  EXPECT_NEAR(pair()->ratio, 0.4, 1e-12);
  on_mouse_button(f.state, false);
  EXPECT_FALSE(f.state.window.split_divider.dragging);
  EXPECT_TRUE(f.state.session_dirty);
  f.clock.advance(400);
  // The pointer still rests at 403, inside the new gap of 400 to 406, so this press hits the
  // divider.
  on_mouse_button(f.state, true);
  EXPECT_EQ(pair()->ratio, 0.5);
  EXPECT_FALSE(f.state.window.split_divider.dragging);

  f.clock.advance(500);
  // The panes are even now and the gap is 500 to 506. Without this move the next press would miss
  // it. The 500 ms before it keep that press from pairing with the last one.
  divider_move(f.state, 503, 300);
  on_mouse_button(f.state, true);
  on_mouse_button(f.state, false);
  f.clock.advance(500);
  on_mouse_button(f.state, true);
  EXPECT_TRUE(f.state.window.split_divider.dragging);

  // Released first, since otherwise the move to 900 would drag the divider instead of leaving it.
  on_mouse_button(f.state, false);
  divider_move(f.state, 900, 300);
  on_cursor_left(f.state);
  EXPECT_FALSE(f.state.window.split_divider.hovering);
  EXPECT_TRUE(rec.called(window + "cursor default"));
}

}  // namespace
}  // namespace talvo_browser::win::split
