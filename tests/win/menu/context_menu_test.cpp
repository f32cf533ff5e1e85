/*
 * Drives the page context menu from right-click to result against a fake engine. A click fired in
 * a fake view is queued, and pumping the loop hands its events to handle_app_event, which leaves a
 * pending menu and a popup in the shared AppState. Entries are then chosen through the popup's
 * command path, or the menu is dismissed by a page click or a hidden popup. The engine's side is
 * judged by the outcome object: how often the request completed and with which command. Checks
 * have to come after the pump, since the menu does not exist before it.
 */
#include "win/menu/context_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "tabs_fixture.h"
#include "app_loop.h"
#include "core/ipc/cmd.h"
#include "core/json/json.h"
#include "test_support.h"
#include "win/wiring/loop/dispatch.h"
#include "win/app/popups/popup.h"
#include "win/state/events.h"
#include "win/commands/commands.h"
#include "win/content/context_menu.h"
#include "win/split/split.h"

namespace talvo_browser::win::menu {
namespace {

using platform::ContextKind;
using platform::ContextMenuItem;
using talvo_browser::testing::LogCapture;

// Keeps one target's messages in logged order, so a test can compare the whole list without lines
// from other targets upsetting it.
std::vector<std::string> lines(const LogCapture& log, std::string_view target) {
  std::vector<std::string> out;
  for (const auto& line : log.lines()) {
    if (line.target == target) out.push_back(line.message);
  }
  return out;
}

// Right-clicks in the fake engine's pages, every event handled as the program's loop does.
struct Menus : ::testing::Test {
  // Members are built in this order and the later ones lean on the earlier: app refers into f, the
  // loop's handler uses app, and tab is opened in f.
  testing::TabsFixture f;
  app::AppState& app = f.state;
  talvo_browser::testing::AppLoop loop{f.platform.loop(), [this](platform::Event<app::AppEvent> e, platform::LoopControl&) {
                                         if (auto* event = std::get_if<app::AppEvent>(&e)) app::handle_app_event(app, std::move(*event));
                                       }};
  std::uint64_t tab = f.open("https://a.example/");

  // A right-click on a link (no probe: the target is a link on a page, so the page is probed).
  std::shared_ptr<platform::fake::ContextMenuOutcome> right_click(platform::ContextTarget target,
                                                                  std::vector<ContextMenuItem> items = {}) {
    // The first pump delivers the click, which may start a script evaluation in the page.
    // finish_evaluation returns true as long as one was waiting, and each answer needs its own
    // pump before the menu can go on being built.
    auto outcome = f.view(tab).fire_context_menu(std::move(target), std::move(items));
    loop.pump();
    // The probe for a picture under the pointer answers nothing.
    while (f.view(tab).finish_evaluation(std::string("\"\""))) loop.pump();
    loop.pump();
    return outcome;
  }
  platform::ContextTarget link(std::string url = "https://b.example/x") {
    platform::ContextTarget t;
    t.page_url = "https://a.example/";
    t.link_url = std::move(url);
    return t;
  }
  // The index is a position in the popup's items and counts separators too. In a link menu with
  // one engine item, 5 is a separator and 6 the engine's entry.
  void choose(std::uint64_t index) {
    commands::handle_cmd(app, core::ipc::Cmd{core::ipc::Cmd::ContextAction{index}}, commands::CmdSource::Popup);
  }
};

TEST_F(Menus, ALinkMenuShowsInThePopupAndItsFirstEntryOpensABackgroundTab) {
  LogCapture log;
  auto outcome = right_click(link(), {ContextMenuItem{11, "copyLinkLocation", "Copy link", true}});
  ASSERT_TRUE(app.context_menu);
  EXPECT_TRUE(app.window.popup.open);
  EXPECT_EQ(app.window.popup_kind, "context");
  EXPECT_EQ(app.window.popup_placement, "point");
  const core::json::Value& items = app.window.popup_data["items"];
  EXPECT_EQ(items[0]["label"], "Mở liên kết trong tab mới");
  EXPECT_EQ(items[0]["act"], core::json::Value({{"cmd", "contextAction"}, {"index", 0}}));
  EXPECT_EQ(items[1]["label"], "Xem nhanh");
  EXPECT_EQ(items[1]["hint"], "Shift+bấm");
  // The engine's request stays open while the menu is shown; choosing an entry is what completes
  // it.
  EXPECT_FALSE(outcome->completed);

  const std::size_t tabs = app.window.tabs.tabs().size();
  choose(0);
  EXPECT_EQ(outcome->completions, 1);
  // The program opened the tab itself, so the engine is told to run no command.
  EXPECT_EQ(outcome->command, std::nullopt);
  EXPECT_FALSE(app.context_menu);
  EXPECT_FALSE(app.window.popup.open);
  ASSERT_EQ(app.window.tabs.tabs().size(), tabs + 1);
  EXPECT_EQ(app.window.tabs.tabs().back().url, "https://b.example/x");
  EXPECT_EQ(app.window.tabs.active(), std::optional(tab));
  EXPECT_EQ(lines(log, kLogTarget), std::vector<std::string>{"menu chuột phải: chọn mục 0 (mở tab)"});

  // A second choice finds no menu.
  choose(0);
  EXPECT_EQ(lines(log, kLogTarget).back(), "menu chuột phải: chọn mục 0 nhưng menu đã đóng");
}

TEST_F(Menus, EveryPathCompletesTheRequestOnce) {
  const std::vector<ContextMenuItem> items{{11, "copyLinkLocation", "Copy link", true}};
  // One way for a menu to end, with the command the engine should get back: its own id for an
  // engine entry, nothing for the other ways.
  struct Case {
    std::string name;
    std::function<void()> end;
    std::optional<int> command;
  };
  const Case cases[] = {
      {"engine entry", [&] { choose(6); }, 11},  // group 2's copy: the engine's own command
      {"out of range", [&] { choose(99); }, std::nullopt},
      {"separator", [&] { choose(5); }, std::nullopt},
      {"hidden", [&] { app::hide_popup(app); }, std::nullopt},
      {"newer right-click", [&] { right_click(link()); }, std::nullopt},
  };
  for (const Case& c : cases) {
    auto outcome = right_click(link(), items);
    ASSERT_TRUE(app.context_menu) << c.name;
    // For the newer right-click this opens a second menu, and the first request has to complete
    // although a popup is still wanted.
    c.end();
    EXPECT_EQ(outcome->completions, 1) << c.name;
    EXPECT_EQ(outcome->command, c.command) << c.name;
    // Clears the menu that the newer right-click leaves open, so the next case starts without one.
    app::hide_popup(app);
  }
  // The view gone before the menu is built, and an empty menu: completed, nothing shown.
  const std::uint64_t closing = f.open("https://c.example/");
  auto gone = f.view(closing).fire_context_menu(link());
  // The tab is closed before the pump, so the queued request finds its view gone when it is
  // handled. It must complete all the same.
  app::close_tab(app, closing);
  loop.pump();
  EXPECT_EQ(gone->completions, 1);
  EXPECT_FALSE(app.context_menu);
  platform::ContextTarget internal;
  internal.page_url = "https://talvo.localhost/settings";
  internal.editable = true;
  const std::uint64_t page = f.open("https://talvo.localhost/settings");
  // The program's own page with no engine items gives nothing to list, even for an editable
  // target.
  auto empty = f.view(page).fire_context_menu(internal);
  loop.pump();
  EXPECT_EQ(empty->completions, 1);
  EXPECT_FALSE(app.window.popup.open);
}

TEST_F(Menus, APageClickClosesTheMenuOnlyAfter250Ms) {
  auto outcome = right_click(link());
  // Capturing starts after the menu is up, so the list holds just what the dismissals log.
  LogCapture log;
  f.clock.advance(100);
  dismiss_context_menu(app, tab);
  EXPECT_TRUE(app.window.popup.open);
  EXPECT_TRUE(lines(log, "talvo_browser::win::app").empty());
  dismiss_context_menu(app, tab + 1);  // another view
  // Now 300 ms after opening, past the limit. The other view's click still changes nothing, which
  // separates the view check from the time check; the right view's click at the same moment closes
  // the menu.
  f.clock.advance(200);
  dismiss_context_menu(app, tab + 1);
  EXPECT_TRUE(app.window.popup.open);
  dismiss_context_menu(app, tab);
  EXPECT_FALSE(app.window.popup.open);
  EXPECT_EQ(outcome->completions, 1);
  EXPECT_EQ(lines(log, "talvo_browser::win::app"),
            std::vector<std::string>{"đóng popup context: trang được bấm hoặc cuộn"});
}

TEST_F(Menus, TheAnchorIsInShellPixels) {
  f.native(app.window).set_scale_factor(2);
  app.window.shell_zoom = 1.25;
  // Built by hand and passed straight to show_context_menu, so the numbers reach it without a
  // click or a probe.
  app::AppEvent::ContextMenuProbed menu;
  menu.view = tab;
  menu.x = 200;
  menu.y = 100;
  menu.target = std::make_unique<app::ContextTarget>(app::ContextTarget{.kind = "page", .page_url = "https://a.example/"});
  const platform::LogicalRect pane = split::pane_rect(app, tab);
  show_context_menu(app, menu);
  ASSERT_TRUE(app.window.popup.open);
  // The engine's point is in device pixels: 200 / 2 = 100 logical, moved by the pane's corner,
  // then divided by the shell's zoom. With a pane at x = 0 that gives 100 / 1.25 = 80.
  EXPECT_DOUBLE_EQ(app.window.popup.anchor.x, (pane.x + 100) / 1.25);
  EXPECT_DOUBLE_EQ(app.window.popup.anchor.y, (pane.y + 50) / 1.25);
}

TEST_F(Menus, ActionsFromATab) {
  // Copying a picture's address, and a clipboard that refuses.
  platform::ContextTarget picture;
  picture.kind = ContextKind::Image;
  picture.page_url = "https://a.example/";
  picture.source_url = "https://a.example/p.png";
  right_click(picture);
  const core::json::Value& items = app.window.popup_data["items"];
  std::optional<std::uint64_t> copy;
  // Looks the entry up by its label, passing over items that have none, so the test does not
  // depend on its position.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].contains("label") && items[i]["label"] == "Sao chép địa chỉ ảnh") copy = i;
  }
  ASSERT_TRUE(copy);
  choose(*copy);
  EXPECT_EQ(f.desktop.clipboard, "https://a.example/p.png");
  f.desktop.refuse_clipboard = true;
  right_click(picture);
  LogCapture log;
  // The same picture gives the same menu, so the index found earlier still fits.
  choose(*copy);
  EXPECT_EQ(lines(log, kLogTarget).back(), "không ghi được vào bộ nhớ tạm");

  // Back on a plain page, and view source.
  app.window.tabs.update_tab(tab, [](core::tabs::Tab& t) { t.can_back = true; });
  platform::ContextTarget plain;
  plain.page_url = "https://a.example/";
  right_click(plain);
  // Emptied first, so a recorded call ending in " back" can come from this choice alone.
  f.platform.recorder().clear_calls();
  choose(0);  // Quay lại
  EXPECT_TRUE(std::ranges::any_of(f.platform.recorder().calls(), [](const std::string& c) { return c.ends_with(" back"); }));
  right_click(plain);
  const core::json::Value& page_items = app.window.popup_data["items"];
  // 0 can stand for "not found" because the back entry holds that position in this menu.
  std::uint64_t source = 0;
  for (std::size_t i = 0; i < page_items.size(); ++i) {
    if (page_items[i].contains("label") && page_items[i]["label"] == "Xem nguồn trang") source = i;
  }
  ASSERT_NE(source, 0u);
  choose(source);
  EXPECT_EQ(app.window.tabs.tabs().back().url, "view-source:https://a.example/");
  // Unlike a link opened from the menu, the source tab becomes the active one.
  EXPECT_EQ(app.window.tabs.active(), std::optional(app.window.tabs.tabs().back().id));
}

}  // namespace
}  // namespace talvo_browser::win::menu
