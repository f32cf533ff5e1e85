/*
 * Drives the application's loop handler on a fake platform loop and checks the state it leaves
 * behind. Each test hands the fixture's application state to a LoopState, sends events through the
 * loop's proxy or a fake window, pumps the loop, and then reads the state.
 */
#include "win/wiring/start/app.h"

#include <gtest/gtest.h>

#include "app_loop.h"
#include "app_state_fixture.h"
#include "test_support.h"
#include "win/wiring/loop/handler.h"
#include "win/wiring/loop/loop.h"

namespace talvo_browser::win::app {
namespace {

// The present handler on the fake loop, through the loop handler as the program runs it.
class HandlerTest : public ::testing::Test {
 protected:
  HandlerTest() {
    f_.state.watchdog->window = f_.state.window.main_window->id();
    // Ownership moves to the loop state, while f_.state still names the same object, so tests can
    // read through it what the handler changed.
    loop_state_.app = std::move(f_.holder);
  }
  bool post(AppEvent event) { return AppProxy(f_.platform.loop().proxy()).send(std::move(event)); }

  testing::AppStateFixture f_;
  win::LoopState loop_state_;
  // The callback reaches f_ and loop_state_ through `this`, so both are declared before loop_ and
  // outlive it.
  talvo_browser::testing::AppLoop loop_{f_.platform.loop(), [this](LoopEvent e, platform::LoopControl& c) {
                                          win::on_loop_event(loop_state_, std::move(e), f_.platform, c);
                                        }};
  talvo_browser::testing::LogCapture logs_;
};

TEST_F(HandlerTest, HandedOverArgumentsOpenInTheShownWindowAndPingsAreAnswered) {
  auto reply = std::make_shared<PingReply>();
  // Hidden first, so that the visibility check at the end can only pass if the handler showed the
  // window.
  f_.state.window.main_window->hide();
  // Two arguments go in but one tab is expected: "--" opens none.
  post(AppEvent{AppEvent::ExternalOpen{{"https://a.example/", "--"}}});
  post(AppEvent{AppEvent::Ping{reply}});
  f_.platform.loop().pump();
  ASSERT_EQ(f_.state.window.tabs.tabs().size(), 1u);
  EXPECT_EQ(f_.state.window.tabs.tabs()[0].url, "https://a.example/");
  EXPECT_TRUE(reply->wait(0));
  EXPECT_TRUE(f_.state.window.main_window->visible());
  EXPECT_FALSE(f_.platform.loop().exited());
}

TEST(Handler, ATerminationRequestOrClosingTheMainWindowQuits) {
  talvo_browser::testing::TempDir data;
  for (bool by_signal : {true, false}) {
    testing::AppStateFixture f{data.path()};
    // Any nonzero id would do: it makes the final check for 0 prove a change.
    f.state.watchdog->window = 7;
    win::LoopState state{std::move(f.holder), {}};
    talvo_browser::testing::AppLoop loop{f.platform.loop(), [&](LoopEvent e, platform::LoopControl& c) {
                                           win::on_loop_event(state, std::move(e), f.platform, c);
                                         }};
    if (by_signal) {
      AppProxy(f.platform.loop().proxy()).send(AppEvent{AppEvent::Quit{}});
    } else {
      f.native(state.app->window).fire(platform::window_event::CloseRequested{});
    }
    f.platform.loop().pump();
    EXPECT_TRUE(state.app->quit);
    EXPECT_EQ(f.platform.loop().exit_code(), 0);
    EXPECT_EQ(state.app->watchdog->window.load(), 0u);  // the watchdog stops checking
  }
}

}  // namespace
}  // namespace talvo_browser::win::app
