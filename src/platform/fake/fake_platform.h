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
//   "evaluate_script" and "capture_preview" (the callback gets the error at once),
//   "set_corner_preference".

#include "core/clock.h"
#include "platform/fake/fake_event_loop.h"
#include "platform/fake/fake_recorder.h"
#include "platform/fake/fake_web.h"
#include "platform/fake/fake_windows.h"
#include "platform/platform.h"

namespace talvo_browser::platform::fake {

// Records "corner <window> <value>"; fails as "set_corner_preference".
class FakeWindowEffects final : public WindowEffects {
 public:
  explicit FakeWindowEffects(FakeRecorder& recorder) : recorder_(recorder) {}
  Result<void> set_corner_preference(Window& window, CornerPreference preference) override {
    if (auto e = recorder_.take_failure("set_corner_preference")) return std::unexpected(std::move(*e));
    recorder_.record("corner " + std::to_string(window.id()) + " " +
                     std::to_string(static_cast<std::uint32_t>(preference)));
    return {};
  }

 private:
  FakeRecorder& recorder_;
};

class FakePlatform final : public Platform {
 public:
  explicit FakePlatform(const core::Clock& clock) : loop_(clock), windows_(recorder_, loop_), web_(recorder_), effects_(recorder_) {
    windows_.on_destroyed = [this](WindowId id) { web_.detach_views_of(id); };
  }

  FakeEventLoop& loop() override { return loop_; }
  FakeWindowSystem& windows() override { return windows_; }
  FakeWebEngine& web() override { return web_; }
  FakeWindowEffects& effects() override { return effects_; }
  FakeRecorder& recorder() { return recorder_; }

 private:
  FakeRecorder recorder_;
  FakeEventLoop loop_;
  FakeWindowSystem windows_;
  FakeWebEngine web_;
  FakeWindowEffects effects_;
};

}  // namespace talvo_browser::platform::fake
