/*
 * Sends page reports through the content message handler and user actions through the command
 * dispatcher, then compares app_.media, the object for the shell and the states sent to the mini
 * player's page. A report stores a position together with the time it arrived, so later positions
 * can be worked out from the clock. The mini page receives nothing until it says it is ready, and
 * afterwards only real changes. Tabs can sit in parked windows; app_.window is whichever window
 * was activated last, so tests switch windows before opening or reporting there.
 */
#include "win/media/media.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/ipc/cmd.h"
#include "core/json/json.h"
#include "tabs_fixture.h"
#include "win/commands/commands.h"
#include "win/wiring/loop/content_messages.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::media {
namespace {

using core::json::Value;
using commands::CmdSource;

constexpr std::string_view kReport =
    R"({"t":"media","playing":true,"title":"Bài hát","artist":"Ca sĩ","duration":200,"position":10})";

class MediaTest : public ::testing::Test {
 protected:
  testing::TabsFixture f_;
  app::AppState& app_ = f_.state;

  // Takes the raw text a page would post, so the parsing of the report is exercised along with the
  // recording.
  void report(std::uint64_t tab, std::string_view text = kReport) {
    app::handle_content_message(app_, tab, "https://a.example/", text);
  }
  // Sets up window and view by hand and leaves ready as it is, so a test decides when the page
  // announces itself. The window comes first because the view is created inside it.
  void open_mini() {
    app_.mini_player.window = f_.platform.windows().create_window({.title = "Talvo — Đang phát"}).value();
    app_.mini_player.view =
        app_.environment->create_view(*app_.mini_player.window, {.url = "https://talvo.localhost/mini"}).value();
  }
  // The states the mini page was sent, as the guarded call wraps them.
  std::vector<Value> mini_states() {
    std::vector<Value> out;
    for (const std::string& s : testing::TabsFixture::fake(*app_.mini_player.view).scripts_run()) {
      constexpr std::string_view kCall = "try{window.__talvoReceive && window.__talvoReceive(";
      EXPECT_TRUE(s.starts_with(kCall)) << s;
      // Cuts the JSON out between the opening of the call and ");}catch", then parses it, so tests
      // compare values and do not depend on key order.
      out.push_back(core::json::parse(s.substr(kCall.size(), s.find(");}catch") - kCall.size())).value());
    }
    return out;
  }
  void command(core::ipc::Cmd cmd, CmdSource source = CmdSource::Shell) {
    commands::handle_cmd(app_, std::move(cmd), source);
  }
  // Without a value the command carries none; page actions then use 0.0.
  static core::ipc::Cmd media(std::string action, std::uint64_t id, std::optional<double> value = std::nullopt) {
    return core::ipc::Cmd::Media{std::move(action), id, value};
  }
  // A tab in a further, parked window; the first window stays current.
  std::uint64_t parked_tab(app::WindowId& window) {
    window = f_.park_window();
    // Tabs open in the current window, so the parked one is activated for the moment and window 0
    // is brought back afterwards.
    multiwin::activate_window(app_, window);
    const std::uint64_t tab = f_.open("https://b.example/");
    multiwin::activate_window(app_, 0);
    return tab;
  }
};

TEST_F(MediaTest, APageReportBecomesTheCurrentSourceOfTheShellAndTheMiniPlayer) {
  const std::uint64_t tab = f_.open("https://a.example/");
  open_mini();
  report(tab);
  EXPECT_TRUE(mini_states().empty()) << "nothing before the page is ready";
  const Value object = media_object(app_);
  EXPECT_EQ(object["current"], tab);
  ASSERT_EQ(object["sources"].size(), 1u);
  EXPECT_EQ(object["sources"][0]["title"], "Bài hát");
  // The time comes from the app's clock when the report arrives, not from the page.
  EXPECT_EQ(object["sources"][0]["at"], app_.clock.now_ms());
  EXPECT_EQ(object["mini"], true);

  app_.settings.accent = "#E8668F";
  // Ready sends the full state at once, with the accent colour and motion setting beside the
  // sources.
  command(core::ipc::Cmd::MiniPlayer{"ready"});
  auto states = mini_states();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0]["type"], "media");
  EXPECT_EQ(states[0]["accent"], "#E8668F");
  EXPECT_EQ(states[0]["motion"], true);
  EXPECT_EQ(states[0]["current"], tab);
  EXPECT_EQ(states[0]["now"], app_.clock.now_ms());

  // Time alone changes nothing worth sending; a report that only confirms the clock neither.
  f_.clock.advance(10'000);
  push_media_state(app_);
  // Ten seconds after position 10 the expected position is 20. The reported 20.5 is half a second
  // off and counts as the same playback, so nothing is sent.
  report(tab, R"({"t":"media","playing":true,"title":"Bài hát","artist":"Ca sĩ","duration":200,"position":20.5})");
  EXPECT_EQ(mini_states().size(), 1u);
  command(core::ipc::Cmd::MiniPlayer{"ready"});
  EXPECT_EQ(mini_states().size(), 2u) << "ready sends again";
  // A pause is a real change, so it goes out without another ready.
  report(tab, R"({"t":"media","playing":false,"title":"Bài hát","duration":200,"position":20})");
  states = mini_states();
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[2]["sources"][0]["playing"], false);

  // Leaving the page takes the source away.
  app_.window.ui_dirty = false;
  core::ipc::MediaReport none;
  none.none = true;
  report_media(app_, tab, none);
  EXPECT_TRUE(app_.window.ui_dirty);
  // With no source left, "current" is sent as null and the list as empty, so the page can clear
  // what it showed.
  EXPECT_EQ(mini_states().back()["current"], nullptr);
  EXPECT_TRUE(mini_states().back()["sources"].empty());
}

TEST_F(MediaTest, ASourceWhoseTabIsGoneIsSkippedAndIsNotReplacedAsCurrent) {
  const std::uint64_t tab = f_.open("https://a.example/");
  report(tab);
  // Makes the next report the later one, so 999 becomes the current source.
  f_.clock.advance(1000);
  core::ipc::MediaReport playing;
  playing.playing = true;
  report_media(app_, 999, playing);
  EXPECT_EQ(app_.media.current(), 999u) << "recorded although no window holds it";
  const Value object = media_object(app_);
  ASSERT_EQ(object["sources"].size(), 1u);
  EXPECT_EQ(object["sources"][0]["id"], tab);
  // The list falls back to sources with a tab, but "current" does not: it is null and does not
  // move on to the tab that is still there.
  EXPECT_EQ(object["current"], nullptr);
}

TEST_F(MediaTest, LongSilenceWhilePlayingIsAPause) {
  const std::uint64_t tab = f_.open("https://a.example/");
  // Rate 2 makes the media run twice as fast as the clock, which the position worked out below
  // must allow for.
  report(tab, R"({"t":"media","playing":true,"title":"x","duration":200,"position":10,"rate":2})");
  const std::uint64_t reported = static_cast<std::uint64_t>(app_.clock.now_ms());
  f_.clock.advance(3000);
  touch_tab_media(app_, tab, false);
  EXPECT_TRUE(app_.media.entries.at(tab).playing) << "3 s of silence";
  // Does not restart the wait: the pause comes 2 s later, 5 s after the report, though 3 s of
  // silence were not enough.
  touch_tab_media(app_, tab, true);
  f_.clock.advance(2000);
  app_.window.ui_dirty = false;
  touch_tab_media(app_, tab, false);
  const core::media::MediaEntry& e = app_.media.entries.at(tab);
  EXPECT_FALSE(e.playing);
  // 10 + 5 s x 2 = 20. The position is fixed at the moment of the pause and "at" moves with it, so
  // the two still belong together.
  EXPECT_DOUBLE_EQ(e.position, 20) << "5 s at rate 2";
  EXPECT_EQ(e.at, reported + 5000);
  EXPECT_TRUE(app_.window.ui_dirty);
  // A clock that went back before the report moves nothing.
  report(tab, R"({"t":"media","playing":true,"title":"x","duration":200,"position":10})");
  // The report now lies 60 s in the future. Subtracted as unsigned numbers, the times would wrap
  // to a huge silence and pause a playing source.
  f_.clock.set(f_.clock.now_ms() - 60'000);
  touch_tab_media(app_, tab, false);
  EXPECT_TRUE(app_.media.entries.at(tab).playing);
}

TEST_F(MediaTest, MiniPlayerActions) {
  const struct {
    // Opening only sets wanted and leaves window and view null when the command returns. Closing
    // drops both at once.
    const char* action;
    bool open_before;
    bool open_after;
    bool wanted;
  } cases[] = {
      {"toggle", true, false, false}, {"toggle", false, false, true}, {"open", true, true, false},
      {"open", false, false, true},   {"close", true, false, false},  {"drag", true, true, false},
      {"explode", true, true, false},
  };
  for (const auto& c : cases) {
    app_.mini_player = {};
    if (c.open_before) open_mini();
    // Set even when no window is open, so the check can tell that only closing clears it.
    app_.mini_player.ready = true;
    // Five seconds ahead, so an action that asks the loop to wake at once visibly pulls the time
    // back to now.
    app_.window.wake_at = app_.clock.monotonic() + std::chrono::seconds(5);
    // Without this, the drag recorded in an earlier round could satisfy the check below.
    f_.platform.recorder().clear_calls();
    command(core::ipc::Cmd::MiniPlayer{c.action});
    EXPECT_EQ(app_.mini_player.window != nullptr, c.open_after) << c.action << " " << c.open_before;
    EXPECT_EQ(app_.mini_player.view != nullptr, c.open_after) << c.action;
    EXPECT_EQ(app_.mini_player.wanted, c.wanted) << c.action << " " << c.open_before;
    EXPECT_EQ(app_.mini_player.ready, !(c.open_before && !c.open_after)) << c.action;
    if (std::string_view(c.action) != "explode") {
      EXPECT_EQ(app_.window.wake_at, app_.clock.monotonic()) << c.action;
    }
    EXPECT_EQ(f_.platform.recorder().called(fmt::format("window {} drag move", app_.mini_player.window
                                                                                   ? app_.mini_player.window->id()
                                                                                   : 0)),
              std::string_view(c.action) == "drag");
  }
  app_.mini_player = {};
  command(core::ipc::Cmd::MiniPlayer{"drag"});  // no window: nothing to move
}

TEST_F(MediaTest, MuteATabInAnotherWindowThroughTheDispatcher) {
  app::WindowId window = 0;
  const std::uint64_t tab = parked_tab(window);
  multiwin::activate_window(app_, window);  // as the event's routing does
  // The report is handled while the tab's window is current, then the first window comes back to
  // the front.
  report(tab);
  multiwin::activate_window(app_, 0);
  // The tab's window becomes current and the tab is muted there, its page first.
  for (const bool muted : {true, false}) {
    // Goes back to the first window in every round, so unmuting also has to find the tab's window
    // by itself.
    multiwin::activate_window(app_, 0);
    command(media("mute", tab));
    EXPECT_EQ(app_.window.window_id, window) << muted;
    EXPECT_EQ(app_.window.tabs.find(tab)->muted, muted);
    EXPECT_EQ(f_.view(tab).muted(), muted);
    EXPECT_TRUE(app_.window.ui_dirty) << muted;
    EXPECT_EQ(media_object(app_)["sources"][0]["muted"], muted);
  }
}

TEST_F(MediaTest, FocusBringsAParkedMinimisedWindowForwardOnTheTab) {
  app::WindowId window = 0;
  const std::uint64_t tab = parked_tab(window);
  multiwin::activate_window(app_, window);
  // Opened after the tab and therefore active in that window, so the command has to switch tabs
  // and not just windows.
  const std::uint64_t other = f_.open("https://c.example/");
  app_.window.main_window->show();
  app_.window.main_window->set_minimized(true);
  multiwin::activate_window(app_, 0);
  // Checked beforehand, because otherwise the window might already be last in the order and the
  // test would prove nothing.
  ASSERT_NE(app_.focus_order.back(), window);

  // One command has to do four things: make the window current, restore it, give it the focus once
  // and activate the tab.
  command(media("focus", tab));
  EXPECT_EQ(app_.window.window_id, window);
  EXPECT_FALSE(app_.window.main_window->minimized());
  EXPECT_EQ(f_.native(app_.window).focus_count(), 1);
  EXPECT_EQ(app_.focus_order.back(), window);
  EXPECT_EQ(app_.window.tabs.active(), tab);
  EXPECT_NE(app_.window.tabs.active(), other);
}

TEST_F(MediaTest, PageActionsRunInTheTabAndAValueThatIsNoNumberIsZero) {
  const std::uint64_t tab = f_.open("https://a.example/");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::string action;
    std::optional<double> value;
    std::string script;  // empty: none
  } cases[] = {
      {"seek", 42.5, R"(window.__talvoMedia && window.__talvoMedia("seek", 42.5))"},
      {"seek", nan, R"(window.__talvoMedia && window.__talvoMedia("seek", 0.0))"},
      {"seekBy", std::nullopt, R"(window.__talvoMedia && window.__talvoMedia("seekBy", 0.0))"},
      {"toggle", std::nullopt, R"(window.__talvoMedia && window.__talvoMedia("toggle", 0.0))"},
      {"pip", std::nullopt, ""},
      {"explode", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const std::size_t before = f_.view(tab).scripts_run().size();
    command(media(c.action, tab, c.value));
    const auto& scripts = f_.view(tab).scripts_run();
    if (c.script.empty()) {
      EXPECT_EQ(scripts.size(), before) << c.action;
    } else {
      ASSERT_EQ(scripts.size(), before + 1) << c.action;
      EXPECT_EQ(scripts.back(), c.script);
    }
  }
  // No window holds this id, so the command has to end without reaching for a view.
  command(media("toggle", 777));  // no such tab
}

}  // namespace
}  // namespace talvo_browser::win::media
