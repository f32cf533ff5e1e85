/*
 * Exercises the side panel in two layers: the pure geometry and width functions with tables of
 * numbers, then the whole panel on the fake platform. The fixture sends commands through the
 * dispatcher as the shell does and feeds events to the panel's handler, then reads the outcome
 * from the app state, the fake views, the recorded platform calls and the log. Commands act on
 * app.window, the current window, so tests with two windows switch it first, and a title bar or
 * app view must have been made by an open command before a helper may look at it. Expected
 * rectangles follow from a 1280 x 800 client with an 80 px top inset, which puts a 380 px panel at
 * x = 900.
 */
#include "win/side/panel.h"

#include <gtest/gtest.h>

#include "tabs_fixture.h"
#include "core/ipc/cmd.h"
#include "core/json/json.h"
#include "test_support.h"
#include "win/wiring/loop/dispatch.h"
#include "win/wiring/loop/handler.h"
#include "win/app/chrome/layout.h"
#include "win/app/chrome/messages.h"
#include "win/state/state.h"
#include "win/commands/commands.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::side {
namespace {

using app::AppEvent;
using core::json::Value;
using platform::LogicalRect;
using C = core::ipc::Cmd;

// ---- Geometry.

TEST(PanelGeometry, RectsFollowTheClientAndInsets) {
  // One window size with its insets and width setting, and the two rectangles that must come out.
  // The second inset is the top one: 80 there moves the title bar to y = 80.
  struct Case {
    double w, h;
    app::Insets in;
    std::uint32_t setting;
    LogicalRect title, view;
  };
  // In the first row the panel starts at 1280 - 380 = 900. The title bar takes 44 px from y = 80,
  // so the app view starts at 124 and gets 800 - 124 = 676. In the second row the right inset
  // counts too: 900 - 8 - 540 = 352, and the height is 700 - 40 - 44 - 8 = 608.
  const Case cases[] = {
      {1280, 800, {0, 80, 0, 0}, 380, {900, 80, 380, 44}, {900, 124, 380, 676}},
      // The page keeps 360 px: 900 - 360 = 540 < 700.
      {900, 700, {0, 40, 8, 8}, 700, {352, 40, 540, 44}, {352, 84, 540, 608}},
      // Below 640 px the panel is 280 px wide whatever the setting.
      {600, 500, {}, 380, {320, 0, 280, 44}, {320, 44, 280, 456}},
      // A very low window still gets 84 px less the title bar.
      {1280, 60, {0, 50, 0, 0}, 380, {900, 50, 380, 44}, {900, 94, 380, 40}},
  };
  for (const Case& c : cases) {
    const PanelRects r = panel_rects({c.w, c.h}, c.in, c.setting);
    EXPECT_EQ(r.title_bar, c.title) << c.w << "x" << c.h;
    EXPECT_EQ(r.app_view, c.view) << c.w << "x" << c.h;
    // The left edge is kept as a value of its own and must agree with the title bar, since the
    // page's room and the edge zone depend on the same x.
    EXPECT_EQ(r.left, c.title.x);
  }
  // The edge zone: 7 px left of the panel up to its first column, title bar top to view bottom.
  const PanelRects r = panel_rects({1280, 800}, {0, 80, 0, 0}, 380);
  // The panel starts at x = 900, so the zone runs from 893 inclusive to 901 exclusive. Vertically
  // both ends belong to it: 80, and 80 + 44 + 676 = 800. The pairs of points lie just inside and
  // just outside each limit.
  const std::tuple<double, double, bool> points[] = {
      {893, 100, true}, {892.9, 100, false}, {900.9, 100, true}, {901, 100, false},
      {895, 80, true},  {895, 79.9, false},  {895, 800, true},   {895, 800.1, false},
  };
  for (auto [x, y, in] : points) EXPECT_EQ(in_edge_zone(r, x, y), in) << x << "," << y;
}

// Widths stay between 320 and 720, and below that the page's 360 px lower the upper limit: 1080 -
// 360 = 720 but 900 - 360 = 540. In a 600 px window only 240 would be left, and there the minimum
// of 320 wins. Fractions are rounded, 450.5 to 451.
TEST(PanelGeometry, WidthRules) {
  // The requested value in windows of these widths.
  const std::tuple<double, double, std::uint32_t> clamps[] = {
      {1000, 1080, 720}, {1000, 900, 540}, {1000, 600, 320}, {1000, 3000, 720},
      {100, 1280, 320},  {450.5, 1280, 451}, {-1e300, 1280, 320}, {1e300, 1280, 720},
  };
  for (auto [value, w, want] : clamps) EXPECT_EQ(clamp_width(value, w), want) << value << " at " << w;
  // Values that are not finite give no width at all instead of a clamped one, so a caller can
  // leave the setting as it was. A huge finite value such as 1e300 is still clamped.
  for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) EXPECT_FALSE(clamp_width(bad, 1280));
  // The width on screen may be less than the stored minimum: a setting of 320 is drawn as 280 in a
  // 600 px window.
  EXPECT_EQ(app::side_panel_width(600, 320), 280);

  // The next preset is the first one greater than the current width, so 459 goes to 460 and not
  // past it. From 560 upwards the cycle starts again at 380, never at the minimum of 320.
  const std::pair<std::uint32_t, std::uint32_t> cycle[] = {{320, 380}, {380, 460}, {459, 460}, {460, 560},
                                                           {560, 380}, {700, 380}};
  for (auto [from, to] : cycle) EXPECT_EQ(next_preset_width(from), to) << from;
}

// ---- The panel on the fake platform.

struct PanelTest : ::testing::Test {
  // Declared before the reference below, which is bound to the state inside it; members are
  // initialised in the order of their declaration.
  testing::TabsFixture f;
  app::AppState& app = f.state;
  talvo_browser::testing::LogCapture log;

  // Three apps in a known order, because tests compare list positions and the count. The top inset
  // of 80 stands for the room above the page and makes the panel start at y = 80.
  PanelTest() {
    app.settings.side_apps = {{"zalo", "Zalo", "https://chat.zalo.me/"},
                              {"mail", "Thư", "https://mail.example.org/"},
                              {"music", "Nhạc", "https://music.example.org/"}};
    f.native(app.window).set_client_rect({0, 0, 1280, 800});
    app.window.insets = {0, 80, 0, 0};
  }

  // Goes through the dispatcher with the shell as the source, so the routing of the command is
  // tested along with its effect. A missing id or value is passed on as missing, not as an empty
  // string or zero.
  void panel(std::string action, std::optional<std::string> id = {}, std::optional<double> value = {}) {
    commands::handle_cmd(app, C{C::SidePanel{std::move(action), std::move(id), value}}, commands::CmdSource::Shell);
  }
  // Dereferences the view without a check, so a test must have opened the panel first. After a
  // failed move this is a different view, and a number read earlier no longer names it.
  platform::fake::FakeWebView& title_bar() { return testing::TabsFixture::fake(*app.side.title_bar); }
  // The id must belong to an app that has a view; the lookup is not checked. Being listed in the
  // settings is not enough, since a view is made when the app is first opened.
  platform::fake::FakeWebView& app_view(std::string_view id) {
    return testing::TabsFixture::fake(*app.side.apps.find(id)->second.view.web);
  }
  std::uint64_t view_id(std::string_view id) { return app.side.apps.find(id)->second.view_id; }
  // The states the title bar received, in order.
  std::vector<Value> states() {
    // Cuts the JSON argument out of each script between the receive call and the end of its try
    // block. Scripts lacking either marker are something else and are skipped, while an argument
    // that does not parse fails the test through value().
    std::vector<Value> out;
    for (const std::string& s : title_bar().scripts_run()) {
      constexpr std::string_view kCall = "__talvoReceive(";
      const auto start = s.find(kCall);
      const auto end = s.find(");}catch");
      if (start == std::string::npos || end == std::string::npos) continue;
      out.push_back(core::json::parse(s.substr(start + kCall.size(), end - start - kCall.size())).value());
    }
    return out;
  }
  // Message, level and target must all match exactly, so a line of the same text from another part
  // of the program does not count.
  bool logged(std::string_view message, core::log::Level level) {
    for (const auto& l : log.lines()) {
      if (l.message == message && l.level == level && l.target == kLogTarget) return true;
    }
    return false;
  }
  // The result tells whether the panel consumed the event: false means that the normal handling
  // must still see it.
  bool event(AppEvent e) { return on_panel_event(app, e); }
};

TEST_F(PanelTest, OpenMakesTheTitleBarAndTheAppViewAndLaysThemOut) {
  panel("open", "mail");
  ASSERT_TRUE(app.side.title_bar);
  EXPECT_EQ(title_bar().url(), "talvo://localhost/sidepanel");
  // The options keep the small rectangle the view was created with, while bounds() below is what
  // the layout gave it afterwards. A missing layout step would leave the title bar at 10 x 10.
  EXPECT_EQ(title_bar().options().bounds, (LogicalRect{0, 0, 10, 10}));
  EXPECT_EQ(title_bar().bounds(), (LogicalRect{900, 80, 380, 44}));
  EXPECT_TRUE(title_bar().visible());
  EXPECT_EQ(app.side.open, "mail");
  EXPECT_EQ(app.settings.side_last_app, "mail");
  EXPECT_TRUE(app.settings_dirty);
  // Ids are handed out in the order in which views are made, not in list order: mail is second in
  // the settings but is opened first and gets base + 1, and zalo gets base + 2 later.
  EXPECT_EQ(view_id("mail"), kSideViewIdBase + 1);
  EXPECT_EQ(app_view("mail").url(), "https://mail.example.org/");
  EXPECT_EQ(app_view("mail").bounds(), (LogicalRect{900, 124, 380, 676}));
  EXPECT_TRUE(app_view("mail").visible());
  EXPECT_EQ(app_view("mail").background(), (platform::Colour{255, 255, 255, 255}));
  EXPECT_TRUE(app.side.apps.find("mail")->second.loading);
  EXPECT_TRUE(logged("thanh bên: mở Thư", core::log::Level::Info));
  // The page leaves the panel and the gap.
  EXPECT_EQ(app::content_rect(app).width, 1280 - 380 - 6);
  // The shell is told to keep 380 + 6 = 386 px free, the same amount the content rectangle has
  // lost. If the two differed, the shell's own drawing and the page would not line up.
  EXPECT_EQ(side_state_json(app)["reserve"], 386.0);

  // Another app: its view shows, the first one hides but stays.
  panel("open", "zalo");
  EXPECT_EQ(view_id("zalo"), kSideViewIdBase + 2);
  EXPECT_FALSE(app_view("mail").visible());
  EXPECT_TRUE(app_view("zalo").visible());

  // Without an id: the last app opened; closing keeps every view, hidden.
  panel("close");
  EXPECT_FALSE(app.side.open);
  EXPECT_FALSE(title_bar().visible());
  // Closing hides the views but does not drop them, so the pages stay loaded for the next opening.
  EXPECT_EQ(app.side.apps.size(), 2u);
  EXPECT_EQ(app::content_rect(app).width, 1280);
  EXPECT_EQ(side_state_json(app)["reserve"], 0);
  panel("toggle");
  EXPECT_EQ(app.side.open, "zalo");
  panel("toggle");
  EXPECT_FALSE(app.side.open);
}

TEST_F(PanelTest, AnEmptyListOrSafeModeLeavesThePanelClosed) {
  app.settings.side_apps.clear();
  for (const char* action : {"open", "toggle"}) panel(action);
  EXPECT_FALSE(app.side.open);
  EXPECT_FALSE(app.side.title_bar);
  // Two commands, two tabs: with nothing to show, the command leads to the part of the settings
  // where apps are added, and not even a title bar is made.
  ASSERT_EQ(app.window.tabs.tabs().size(), 2u);
  EXPECT_EQ(app.window.tabs.tabs()[0].url, "https://talvo.localhost/settings#sidebar");

  app.settings.side_apps = {{"zalo", "Zalo", "https://chat.zalo.me/"}};
  app.safe_mode = true;
  app.settings.side_autoload = true;
  panel("open", "zalo");
  // In safe mode autoload still marks itself as done although it loaded nothing, so the flag says
  // that the step was taken and not that views exist.
  autoload(app);
  EXPECT_FALSE(app.side.open);
  EXPECT_TRUE(app.side.apps.empty());
  EXPECT_TRUE(app.side.autoloaded);
}

TEST_F(PanelTest, StateGoesToTheReadyTitleBarOnlyWhenItChanged) {
  panel("open", "zalo");
  // A script sent before the page has loaded would be lost, so the state is held back until the
  // page reports with "ready".
  EXPECT_TRUE(states().empty()) << "not before the page is ready";
  panel("ready");
  auto sent = states();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["type"], "side");
  EXPECT_EQ(sent[0]["open"], "zalo");
  EXPECT_EQ(sent[0]["here"], true);
  EXPECT_EQ(sent[0]["width"], 380);
  EXPECT_EQ(sent[0]["apps"].size(), 3u);
  // The title bar and the shell are given the same object, and only the message to the title bar
  // carries a "type". Removing it must leave the two equal.
  Value shell = side_state_json(app);
  EXPECT_FALSE(shell.contains("type"));
  sent[0].erase("type");
  EXPECT_EQ(sent[0], shell);

  push_side_state(app);
  push_side_state(app);
  EXPECT_EQ(states().size(), 1u) << "an equal state is not sent again";
  const std::uint64_t zalo = view_id("zalo");
  // The unread count is read from the number in brackets at the start of the title. The second,
  // equal event changes nothing and so adds no message: two states in all, not three.
  EXPECT_TRUE(event(AppEvent::TitleChanged{"(3) Zalo", zalo}));
  EXPECT_TRUE(event(AppEvent::TitleChanged{"(3) Zalo", zalo}));
  sent = states();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1]["unread"], 3);
  // "ready" again (a reload of the page): the same state goes once more.
  panel("ready");
  EXPECT_EQ(states().size(), 3u);
}

TEST_F(PanelTest, WidthFromThePageTheButtonAndTheShell) {
  panel("open", "zalo");
  app::broadcast_settings(app);
  // The window would allow 1280 - 360 = 920, so here the fixed maximum of 720 decides.
  panel("resizeTo", std::nullopt, 1000);
  EXPECT_EQ(app.settings.side_panel_width, 720);
  EXPECT_EQ(app_view("zalo").bounds().width, 720);
  panel("resizeTo", std::nullopt, std::nan(""));
  EXPECT_EQ(app.settings.side_panel_width, 720);
  // The word lands in the id, not in the value, which therefore is missing.
  panel("resizeTo", "done");  // no value: the narrowest
  EXPECT_EQ(app.settings.side_panel_width, 320);
  // "resize" comes in the shell's zoomed pixels and is converted first: 400 x 1.25 = 500.
  app.window.shell_zoom = 1.25;
  panel("resize", std::nullopt, 400);
  EXPECT_EQ(app.settings.side_panel_width, 500);
  const std::pair<std::uint32_t, std::uint32_t> cycle[] = {{460, 560}, {560, 380}, {700, 380}};
  for (auto [from, to] : cycle) {
    app.settings.side_panel_width = from;
    panel("width");
    EXPECT_EQ(app.settings.side_panel_width, to) << from;
  }
  // Not in the panel window: nothing.
  const app::WindowId second = f.park_window();
  multiwin::activate_window(app, second);
  panel("resizeTo", std::nullopt, 600);
  // The last step of the loop took 700 back to 380. A 600 accepted from the wrong window would
  // show here.
  EXPECT_EQ(app.settings.side_panel_width, 380);
}

// With the panel open in another window, toggle brings it over instead of closing it; a toggle in
// the panel's own window closes it.
TEST_F(PanelTest, ToggleFromASecondWindowMovesThePanelThere) {
  panel("open", "zalo");
  panel("ready");
  const app::WindowId second = f.park_window();
  multiwin::activate_window(app, second);
  // Must follow activate_window, because app.window is now the second window. It has no insets
  // here, so the title bar starts at y = 0 and the app view at 44, with 700 - 44 = 656 px of
  // height and x = 1000 - 380 = 620.
  f.native(app.window).set_client_rect({0, 0, 1000, 700});
  // The platform's id of the native window, which the fake views report as their host. It is a
  // different type from the app's own window id in second.
  const platform::WindowId target = app.window.main_window->id();
  panel("toggle");
  EXPECT_EQ(app.side.host_window, second);
  EXPECT_EQ(app.side.open, "zalo");
  EXPECT_EQ(title_bar().host_window(), target);
  EXPECT_EQ(app_view("zalo").host_window(), target);
  EXPECT_EQ(app_view("zalo").bounds(), (LogicalRect{620, 44, 380, 656}));
  EXPECT_TRUE(title_bar().visible());
  EXPECT_EQ(side_state_json(app)["here"], true);
  // The first window's page has its room back.
  multiwin::activate_window(app, 0);
  EXPECT_EQ(app::content_rect(app).width, 1280);
  EXPECT_EQ(side_state_json(app)["here"], false);
  EXPECT_EQ(side_state_json(app)["reserve"], 0);
}

TEST_F(PanelTest, FailedMovesCloseTheTitleBarOrUnloadTheApp) {
  panel("open", "zalo");
  panel("open", "mail");
  panel("ready");
  // Read before the move, since a title bar that cannot be moved is closed and replaced. The
  // number is needed both to arm the failure and to check that the old view was closed.
  const std::uint64_t title_number = title_bar().number();
  f.platform.recorder().fail("reparent " + std::to_string(title_number));
  // Only the title bar and zalo are made to fail. The mail view moves normally, which shows that
  // one failure does not stop the others from being moved.
  f.platform.recorder().fail("reparent " + std::to_string(app_view("zalo").number()));
  const app::WindowId second = f.park_window();
  multiwin::activate_window(app, second);
  panel("open", "mail");
  EXPECT_TRUE(logged("thanh bên: không chuyển được thanh tiêu đề sang cửa sổ này: lỗi giả lập", core::log::Level::Warn));
  EXPECT_TRUE(logged("thanh bên: không chuyển được zalo sang cửa sổ này: lỗi giả lập", core::log::Level::Warn));
  EXPECT_TRUE(f.platform.recorder().called("view " + std::to_string(title_number) + " close"));
  // A new title bar, not yet ready; the app that moved is open, the other one gone.
  ASSERT_TRUE(app.side.title_bar);
  EXPECT_NE(title_bar().number(), title_number);
  // The replacement has to load its page again, so readiness starts over and no state is sent
  // until its own "ready".
  EXPECT_FALSE(app.side.page_ready);
  EXPECT_EQ(app.side.open, "mail");
  EXPECT_FALSE(app.side.apps.contains("zalo"));
  EXPECT_TRUE(logged("thanh bên: đã tắt zalo", core::log::Level::Info));
}

TEST_F(PanelTest, UnloadReloadAndPopOut) {
  panel("open", "zalo");
  panel("open", "mail");
  panel("unload", "zalo");
  EXPECT_EQ(app.side.open, "mail") << "another app: the panel stays";
  EXPECT_FALSE(app.side.apps.contains("zalo"));
  panel("unload", "music");  // no view: nothing but a push
  // Without an id the command means the open app, here mail.
  panel("unload");
  EXPECT_FALSE(app.side.open) << "the open app: the panel closes";
  EXPECT_TRUE(app.side.apps.empty());

  // A crashed view is made again, with the next id.
  panel("open", "zalo");
  const std::uint64_t first = view_id("zalo");
  const std::uint64_t number = app_view("zalo").number();
  // A live view is reloaded in place and keeps its number and id. After a crash the same command
  // closes the view and makes a new one.
  panel("reload");
  EXPECT_TRUE(f.platform.recorder().called("view " + std::to_string(number) + " reload"));
  EXPECT_TRUE(event(AppEvent::Crashed{first}));
  EXPECT_TRUE(app.side.apps.find("zalo")->second.crashed);
  EXPECT_TRUE(logged("thanh bên: trang của zalo đã dừng", core::log::Level::Warn));
  panel("reload");
  // The id is not reused, so a late event that carries the old one cannot be taken for the new
  // view's.
  EXPECT_EQ(view_id("zalo"), first + 1);
  EXPECT_FALSE(app.side.apps.find("zalo")->second.crashed);
  EXPECT_TRUE(app_view("zalo").visible());
  EXPECT_TRUE(f.platform.recorder().called("view " + std::to_string(number) + " close"));

  // Pop out: the page's own address when it is a web one, and the panel closes.
  ASSERT_TRUE(app_view("zalo").navigate("https://chat.zalo.me/c/42"));
  const std::size_t tabs = app.window.tabs.tabs().size();
  panel("popOut");
  EXPECT_FALSE(app.side.open);
  ASSERT_EQ(app.window.tabs.tabs().size(), tabs + 1);
  // The tab gets the address the view had reached, not the one the app was pinned with.
  EXPECT_EQ(app.window.tabs.find(*app.window.tabs.active())->url, "https://chat.zalo.me/c/42");
}

TEST_F(PanelTest, EventsOfAppViews) {
  panel("open", "zalo");
  const std::uint64_t zalo = view_id("zalo");
  // Held for the whole test while events change the entry behind it. That works because nothing
  // here unloads zalo, which would remove the entry.
  SideAppView& v = app.side.apps.find("zalo")->second;

  EXPECT_TRUE(event(AppEvent::NavStarting{"https://chat.zalo.me/x", zalo}));
  EXPECT_EQ(v.url, "https://chat.zalo.me/x");
  EXPECT_TRUE(v.loading);
  EXPECT_TRUE(event(AppEvent::NavCompleted{zalo, 0, true}));
  EXPECT_FALSE(v.loading);
  // Titles are cut to 300 characters and made valid text.
  EXPECT_TRUE(event(AppEvent::TitleChanged{std::string(400, 'a') + "\xff", zalo}));
  // Of the 401 bytes the first 300 are kept, so the bad byte at the end is cut off and needs no
  // replacement. The next title is nothing but a bad byte and becomes U+FFFD, three bytes in
  // UTF-8.
  EXPECT_EQ(v.title, std::string(300, 'a'));
  EXPECT_TRUE(event(AppEvent::TitleChanged{"\xff", zalo}));
  EXPECT_EQ(v.title, "\xEF\xBF\xBD");
  EXPECT_TRUE(event(AppEvent::Favicon{{1, 2, 3}, zalo}));
  EXPECT_EQ(v.favicon, 1u);
  // The count in the address changes with the icon, so the shell fetches a new picture instead of
  // showing a cached one. An icon without bytes sets the count to 0.
  EXPECT_EQ(side_state_json(app)["apps"][0]["icon"], "/favicon/" + std::to_string(zalo) + "?v=1");
  EXPECT_TRUE(event(AppEvent::Favicon{{}, zalo}));
  EXPECT_EQ(v.favicon, 0u);
  EXPECT_TRUE(event(AppEvent::Audio{zalo, true}));
  EXPECT_TRUE(v.audible);
  EXPECT_TRUE(event(AppEvent::Unresponsive{zalo}));
  EXPECT_TRUE(v.hung);
  EXPECT_TRUE(logged("thanh bên: zalo không phản hồi", core::log::Level::Warn));
  EXPECT_TRUE(event(AppEvent::Responsive{zalo}));
  EXPECT_FALSE(v.hung);
  EXPECT_TRUE(event(AppEvent::Zoom{zalo, 2.0})) << "any other: consumed";

  // Not consumed: they go on to the normal handling.
  EXPECT_FALSE(event(AppEvent::ContentFocused{zalo}));
  EXPECT_TRUE(app.side.focused_last);
  EXPECT_EQ(focused_app_view(app), &v.view);
  EXPECT_FALSE(event(AppEvent::DownloadStarted{"https://a/", "/tmp/a", zalo, 1, 0}));
  EXPECT_FALSE(event(AppEvent::Shortcut{zalo, std::nullopt, 1, 0}));
  EXPECT_FALSE(event(AppEvent::TitleChanged{"tab", 5})) << "a tab's";

  // Ids of the panel without a view: consumed, but downloads and shortcuts.
  const std::uint64_t gone = kSideViewIdBase + 99;
  // An event may arrive after its view was unloaded. It is swallowed, because the normal handling
  // would look for a tab with that id.
  EXPECT_TRUE(event(AppEvent::TitleChanged{"x", gone}));
  EXPECT_FALSE(event(AppEvent::DownloadStarted{"https://a/", "/tmp/a", gone, 2, 0}));
  EXPECT_FALSE(event(AppEvent::Shortcut{gone, std::nullopt, 1, 0}));
}

TEST_F(PanelTest, LinksAndPopUpsOfAppPagesOpenOnlyWebAddressesAsTabs) {
  panel("open", "zalo");
  const std::uint64_t zalo = view_id("zalo");
  const std::size_t tabs = app.window.tabs.tabs().size();
  // The first four name the browser's own host in other spellings: upper case, an explicit port, a
  // trailing dot and a user name. The rest use schemes that are not web ones. Each is tried as a
  // link and as a window the user asked for.
  const char* refused[] = {"https://TALVO.localhost/settings", "https://talvo.localhost:443/", "https://talvo.localhost./",
                           "https://u:p@talvo.localhost/", "talvo://settings", "file:///etc/passwd", "javascript:alert(1)"};
  for (const char* url : refused) {
    EXPECT_TRUE(event(AppEvent::OpenInNewTab{url, zalo}));
    EXPECT_TRUE(event(AppEvent::NewWindow{url, zalo, true}));
  }
  EXPECT_EQ(app.window.tabs.tabs().size(), tabs);
  // The flag tells whether the user asked for the window. False is enough to refuse a plain web
  // address, and the next line shows that true does not let about:blank through.
  EXPECT_TRUE(event(AppEvent::NewWindow{"https://example.org/ad", zalo, false}));
  EXPECT_TRUE(event(AppEvent::NewWindow{"about:blank", zalo, true}));
  EXPECT_TRUE(logged("thanh bên: chặn cửa sổ tự bật của zalo", core::log::Level::Info));
  EXPECT_EQ(app.window.tabs.tabs().size(), tabs);
  EXPECT_TRUE(event(AppEvent::NewWindow{"https://example.org/a", zalo, true}));
  EXPECT_TRUE(event(AppEvent::OpenInNewTab{"http://example.org/b", zalo}));
  ASSERT_EQ(app.window.tabs.tabs().size(), tabs + 2);
  EXPECT_EQ(app.window.tabs.find(*app.window.tabs.active())->url, "http://example.org/b");
}

TEST_F(PanelTest, AppLinksAndThePopOutOpenInThePanelWindowWhicheverWasCurrent) {
  panel("open", "zalo");
  const std::uint64_t zalo = view_id("zalo");
  const app::WindowId second = f.park_window();
  // Makes the wrong window current before each event and then takes the full event path, so the
  // switch back to the panel's window has to come from the handling itself.
  auto loop = [&](AppEvent e) {
    multiwin::activate_window(app, second);
    platform::LoopControl control;
    app::handle_event(app, std::move(e), f.platform, control);
  };
  auto active_url = [&] { return app.window.tabs.find(*app.window.tabs.active())->url; };
  loop(AppEvent{AppEvent::OpenInNewTab{"https://example.org/a", zalo}});
  EXPECT_EQ(app.window.window_id, 0u);
  EXPECT_EQ(active_url(), "https://example.org/a");
  ASSERT_TRUE(app_view("zalo").navigate("https://chat.zalo.me/c/7"));
  loop(AppEvent{AppEvent::SideIpc{R"({"cmd":"sidePanel","action":"popOut"})"}});
  EXPECT_EQ(app.window.window_id, 0u);
  EXPECT_EQ(active_url(), "https://chat.zalo.me/c/7");
  EXPECT_FALSE(app.side.open);
  // Had a link followed the current window, its tab would be here.
  EXPECT_TRUE(multiwin::window_by_id(app, second)->tabs.tabs().empty());
}

TEST_F(PanelTest, DraggingTheGap) {
  panel("open", "zalo");
  auto& native = f.native(app.window);
  // At a scale of 2 the client of 2560 x 1600 is again 1280 x 800 logical, so the earlier numbers
  // hold. The pointer positions passed below are physical.
  native.set_scale_factor(2);
  native.set_client_rect({0, 0, 2560, 1600});
  app::relayout(app);
  // The edge at x = 900 logical, 1800 physical.
  resize_drag(app, 1700, 400);
  EXPECT_EQ(native.cursor(), platform::Cursor::Default);
  resize_drag(app, 1790, 400);
  EXPECT_EQ(native.cursor(), platform::Cursor::ResizeEastWest);
  // True is a press and false a release. The press has no position of its own and relies on the
  // last resize_drag.
  resize_drop(app, true);
  EXPECT_TRUE(app.side.dragging);
  resize_drag(app, 1590, 400);  // 100 logical px to the left
  // The distance from the grab point counts: 895 - 795 = 100 on top of 380. Measured from the
  // window's right edge it would be 485, and the edge would jump by 5 px at the first move.
  EXPECT_EQ(app.settings.side_panel_width, 480);
  // Cleared in mid-drag to show that the release marks the settings for writing.
  app.settings_dirty = false;
  resize_drop(app, false);
  EXPECT_FALSE(app.side.dragging);
  EXPECT_TRUE(app.settings_dirty);
  end_resize(app);
  EXPECT_EQ(native.cursor(), platform::Cursor::Default);

  // Two presses on the edge 449 ms apart restore 380; 450 ms apart start a second drag.
  app::relayout(app);
  for (auto [gap, want_width, dragging] : {std::tuple{449, 380u, false}, std::tuple{450, 480u, true}}) {
    app.settings.side_panel_width = 480;
    app::relayout(app);
    // Forgets the presses of the previous round, which would otherwise pair up with the first
    // press of this one.
    app.side.last_press.reset();
    // At a width of 480 the edge is at 800 logical, so 1590, which is 795, lies on it.
    resize_drag(app, 1590, 400);
    resize_drop(app, true);
    resize_drop(app, false);
    f.clock.advance(gap);
    // The first release may have marked the settings already. Only the second press is of
    // interest: it marks them when it restores the width, but not when it starts a drag.
    app.settings_dirty = false;
    resize_drop(app, true);
    EXPECT_EQ(app.settings.side_panel_width, want_width) << gap;
    EXPECT_EQ(app.side.dragging, dragging) << gap;
    EXPECT_EQ(app.settings_dirty, !dragging) << gap;
    resize_drop(app, false);
  }
  // A double press at the default width still writes the settings.
  app.settings.side_panel_width = 380;
  app::relayout(app);
  app.side.last_press.reset();
  // The clock does not move between the two presses, so they count as a double press.
  resize_drag(app, 1790, 400);
  resize_drop(app, true);
  resize_drop(app, false);
  app.settings_dirty = false;
  resize_drop(app, true);
  EXPECT_TRUE(app.settings_dirty);
  EXPECT_FALSE(app.side.dragging);
}

TEST_F(PanelTest, AppListCommands) {
  const std::uint64_t page = f.open("https://talvo.localhost/settings");
  const auto source = commands::CmdSource::page(page);
  // Answers go to the page the command came from, so they are looked for in that tab's scripts and
  // not in the shell's messages.
  auto toasts = [&] {
    std::vector<std::string> out;
    for (const std::string& s : f.view(page).scripts_run()) {
      if (s.find("\"toast\"") != std::string::npos) out.push_back(s);
    }
    return out;
  };
  // Neither an id nor a name is given. Both come from the host: the dots become dashes in the id,
  // while the toast shows the host as it is, without port and path.
  commands::handle_cmd(app, C{C::SideAppAdd{std::nullopt, std::nullopt, "http://127.0.0.1:8080/app"}}, source);
  ASSERT_EQ(app.settings.side_apps.size(), 4u);
  EXPECT_EQ(app.settings.side_apps[3].id, "127-0-0-1");
  EXPECT_TRUE(app.settings_dirty);
  auto sent = toasts();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(R"({"text":"Đã ghim 127.0.0.1 vào thanh bên","type":"toast"})"), std::string::npos);
  log.clear();
  commands::handle_cmd(app, C{C::SideAppAdd{"zalo", std::nullopt, std::nullopt}}, source);
  sent = toasts();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[1].find(R"({"text":"Zalo đã có trên thanh bên.","type":"toast"})"), std::string::npos);
  EXPECT_TRUE(log.lines().empty()) << "a refusal logs nothing";

  // Moves at both ends change nothing and leave the settings alone.
  app.settings_dirty = false;
  // zalo is first and the new app last, so each move would leave the list.
  commands::handle_cmd(app, C{C::SideAppMove{"zalo", -1}}, source);
  commands::handle_cmd(app, C{C::SideAppMove{"127-0-0-1", 1}}, source);
  EXPECT_FALSE(app.settings_dirty);
  // A move by 2 takes zalo from index 0 to 2, giving mail, music, zalo, 127-0-0-1.
  commands::handle_cmd(app, C{C::SideAppMove{"zalo", 2}}, source);
  EXPECT_TRUE(app.settings_dirty);
  EXPECT_EQ(app.settings.side_apps[2].id, "zalo");

  // Removing the open app closes the panel and its view.
  panel("open", "zalo");
  commands::handle_cmd(app, C{C::SideAppRemove{"zalo"}}, source);
  EXPECT_FALSE(app.side.open);
  EXPECT_FALSE(app.side.apps.contains("zalo"));
  EXPECT_EQ(app.settings.side_apps.size(), 3u);
}

}  // namespace
}  // namespace talvo_browser::win::side
