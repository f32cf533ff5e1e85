/*
 * Runs the small application object against a fake platform: the fixture posts events through the
 * proxy, and pumping the loop hands them to the app's handler. Results are checked after the pump,
 * since the events wait in the loop until then. The app and the tests share a watchdog state,
 * whose window id goes to zero when the app quits. The last test does without the fixture and
 * calls the top-level run with fake services.
 */
#include "win/app/app.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_instance.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_system.h"
#include "app_loop.h"
#include "test_support.h"

namespace talvo_browser::win::app {
namespace {

class MinimalAppTest : public ::testing::Test {
 protected:
  MinimalAppTest() : window_(platform_.windows().create_window({}).value()), app_(*window_, state_) {
    state_->window = window_->id();
  }
  bool post(AppEvent event) { return proxy_.send(std::move(event)); }

  // Declaration order matters, because members are built in it whatever the initialiser list says:
  // the platform needs the clock, window_ comes from the platform, and app_ is bound to window_
  // and state_.
  core::ManualClock clock_;
  platform::fake::FakePlatform platform_{clock_};
  AppProxy proxy_{platform_.loop().proxy()};
  std::shared_ptr<watchdog::WatchdogState> state_ = std::make_shared<watchdog::WatchdogState>();
  std::unique_ptr<platform::Window> window_;
  MinimalApp app_;
  talvo_browser::testing::AppLoop loop_{platform_.loop(),
                              [this](platform::Event<AppEvent> e, platform::LoopControl& c) { app_.handle(std::move(e), c); }};
  testing::LogCapture logs_;
};

TEST_F(MinimalAppTest, LogsHandedOverArgumentsAndAnswersPings) {
  auto reply = std::make_shared<PingReply>();
  post(AppEvent{AppEvent::ExternalOpen{{"https://a.example/", "--"}}});
  post(AppEvent{AppEvent::Ping{reply}});
  platform_.loop().pump();
  ASSERT_EQ(logs_.lines().size(), 1u);
  EXPECT_EQ(logs_.lines()[0].message, R"(nhận tham số từ lần mở khác: ["https://a.example/","--"])");
  // A wait of zero succeeds just when the answer came during the pump.
  EXPECT_TRUE(reply->wait(0));
  EXPECT_TRUE(window_->visible());
  EXPECT_FALSE(platform_.loop().exited());
}

TEST_F(MinimalAppTest, QuitsWhenAskedOrWhenTheWindowCloses) {
  post(AppEvent{AppEvent::Quit{}});
  platform_.loop().pump();
  EXPECT_EQ(platform_.loop().exit_code(), 0);
  EXPECT_EQ(state_->window.load(), 0u);  // the watchdog stops checking
}

TEST_F(MinimalAppTest, ClosingTheMainWindowQuits) {
  platform_.windows().window(window_->id())->fire(platform::window_event::CloseRequested{});
  platform_.loop().pump();
  EXPECT_EQ(platform_.loop().exit_code(), 0);
}

TEST(AppRun, AMissingEngineIsAnError) {
  core::ManualClock clock;
  platform::fake::FakeInstanceHost host;
  platform::fake::FakeProcesses processes;
  platform::fake::FakeSleeper sleeper(clock);
  RunServices services{[&]() -> Result<std::unique_ptr<platform::Platform>> {
                         auto p = std::make_unique<platform::fake::FakePlatform>(clock);
                         // The failure is planted before the platform is moved out, as the caller
                         // of the factory owns it afterwards.
                         p->recorder().fail("runtime", "không có tiến trình phụ", 0);
                         return std::unique_ptr<platform::Platform>(std::move(p));
                       },
                       host, processes, sleeper, clock, nullptr};
  Result<void> r = run({}, services);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("Không tìm thấy Qt WebEngine")) << r.error().message();
}

}  // namespace
}  // namespace talvo_browser::win::app
