#pragma once
// The in-memory twin of the platform, for tests of everything above it.
//
//   core::ManualClock clock;
//   fake::FakePlatform platform(clock);
//   ... the code under test creates windows and views through `platform` ...
//   platform.web().views()[0]->fire_title_changed("x");   // play the engine
//   platform.loop().pump();                                  // deliver what was posted
//   EXPECT_TRUE(platform.recorder().called("view 1 navigate https://a/"));
//
// Operations a test can make fail (recorder().fail(op, message, times)):
//   "create_window", "start_drag_move", "focus" (returns false), "runtime", "environment",
//   "set_browser_arguments", "create_view", "navigate", "reparent", "set_lifecycle",
//   "evaluate_script" and "capture_preview" (the callback gets the error at once).

#include "core/clock.h"
#include "platform/fake/fake_event_loop.h"
#include "platform/fake/fake_recorder.h"
#include "platform/fake/fake_web.h"
#include "platform/fake/fake_windows.h"
#include "platform/platform.h"

namespace talvo_browser::platform::fake {

class FakePlatform final : public Platform {
 public:
  explicit FakePlatform(const core::Clock& clock) : loop_(clock), windows_(recorder_, loop_), web_(recorder_) {
    windows_.on_destroyed = [this](WindowId id) { web_.detach_views_of(id); };
  }

  FakeEventLoop& loop() override { return loop_; }
  FakeWindowSystem& windows() override { return windows_; }
  FakeWebEngine& web() override { return web_; }
  FakeRecorder& recorder() { return recorder_; }

 private:
  FakeRecorder recorder_;
  FakeEventLoop loop_;
  FakeWindowSystem windows_;
  FakeWebEngine web_;
};

}  // namespace talvo_browser::platform::fake
