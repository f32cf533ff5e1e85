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
//   "set_browser_arguments", "create_view", "navigate", "reparent" (or "reparent <view number>"
//   for one view), "set_lifecycle",
//   "evaluate_script" and "capture_preview" (the callback gets the error at once),
//   "set_corner_preference", the backdrops' "apply_acrylic", "clear_acrylic", "apply_mica",
//   "clear_mica", "apply_blur", "clear_blur" and "set_accent".

#include <fmt/format.h>

#include "core/clock.h"
#include "platform/fake/fake_event_loop.h"
#include "platform/fake/fake_recorder.h"
#include "platform/fake/fake_web.h"
#include "platform/fake/fake_windows.h"
#include "platform/platform.h"

namespace talvo_browser::platform::fake {

// Records "corner <window> <value>"; fails as "set_corner_preference". Records every backdrop
// call as "effect <window> <op>[ <argument>]" ("effect 3 acrylic 16,20,25,140", "effect 3 clear
// mica", "effect 3 mica dark"), every accent as "accent <window> <state> <flags> <colour in hex>"
// and every theme as "window theme <window> <system|light|dark>"; each backdrop and accent call
// fails as its own name ("apply_acrylic", "clear_mica", "set_accent", ...).
class FakeWindowEffects final : public WindowEffects {
 public:
  explicit FakeWindowEffects(FakeRecorder& recorder) : recorder_(recorder) {}
  Result<void> set_corner_preference(Window& window, CornerPreference preference) override {
    if (auto e = recorder_.take_failure("set_corner_preference")) return std::unexpected(std::move(*e));
    recorder_.record("corner " + std::to_string(window.id()) + " " +
                     std::to_string(static_cast<std::uint32_t>(preference)));
    return {};
  }
  Result<void> apply_acrylic(Window& window, Rgba tint) override {
    return effect("apply_acrylic", window, "acrylic " + tint_text(tint));
  }
  Result<void> clear_acrylic(Window& window) override { return effect("clear_acrylic", window, "clear acrylic"); }
  Result<void> apply_mica(Window& window, bool dark) override {
    return effect("apply_mica", window, dark ? "mica dark" : "mica light");
  }
  Result<void> clear_mica(Window& window) override { return effect("clear_mica", window, "clear mica"); }
  Result<void> apply_blur(Window& window, Rgba tint) override {
    return effect("apply_blur", window, "blur " + tint_text(tint));
  }
  Result<void> clear_blur(Window& window) override { return effect("clear_blur", window, "clear blur"); }
  Result<void> set_accent(Window& window, std::uint32_t state, std::uint32_t flags, std::uint32_t colour) override {
    recorder_.record(fmt::format("accent {} {} {} {:08x}", window.id(), state, flags, colour));
    if (auto e = recorder_.take_failure("set_accent")) return std::unexpected(std::move(*e));
    return {};
  }
  void set_theme(Window& window, WindowTheme theme) override {
    static constexpr std::string_view kNames[] = {"system", "light", "dark"};
    recorder_.record(fmt::format("window theme {} {}", window.id(), kNames[static_cast<int>(theme)]));
  }

 private:
  static std::string tint_text(Rgba c) { return fmt::format("{},{},{},{}", c.r, c.g, c.b, c.a); }
  Result<void> effect(const std::string& op, Window& window, const std::string& what) {
    recorder_.record(fmt::format("effect {} {}", window.id(), what));
    if (auto e = recorder_.take_failure(op)) return std::unexpected(std::move(*e));
    return {};
  }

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
