#pragma once
// Folder wiring/loop/: the event loop's handler, the dispatch of events, workers' results and
// page messages and the tick, on top of src/win with wiring/start/ (see wiring/start/app.h).
//
// The event loop's side of the application core: every event the loop delivers passes
// through the loop handler, which contains a failure of its handling, and through the timed
// handling, which labels the event, hands it on and warns about slow handling.

#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/log/panic.h"
#include "platform/event_loop.h"
#include "platform/platform.h"
#include "win/state/events.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::app {

// Handling this long is logged.
inline constexpr std::chrono::milliseconds kBusyWarning{250};

using LoopEvent = platform::Event<AppEvent>;

// The value of a string field of a JSON text, found by a plain text search: after the first
// `"key":"` up to the next double quote (or the end), escapes not read, at most 32
// characters. Empty when the pattern is not there. For labels only.
std::string peek_json_string(std::string_view text, std::string_view key);

// The short text that names an event in the slow-handling warning.
std::string event_label(const LoopEvent& event);

// Labels the event, hands it to the main handler and logs a WARN when that took 250 ms or
// more. The target is the platform, through which handlers make windows and views.
void handle_event_timed(AppState& app, LoopEvent event, platform::Platform& target, platform::LoopControl& control);

// The WARN "Talvo bận {ms} ms: {label}" for a handling of 250 ms or more (ms rounded down).
void warn_if_busy(core::Monotonic::duration elapsed, std::string_view label);

}  // namespace talvo_browser::win::app

namespace talvo_browser::win {

inline constexpr std::string_view kLoopLogTarget = "talvo_browser::win";
// Failures kept for the repeated-failure rule, and how long each counts.
inline constexpr std::size_t kFailuresBeforeExit = 11;
inline constexpr std::chrono::seconds kFailureWindow{30};
inline constexpr std::chrono::milliseconds kPauseAfterFailure{250};
inline constexpr int kRepeatedFailureExitCode = 3;

inline constexpr std::string_view kRepeatedFailureText =
    "Talvo gặp lỗi lặp lại và cần đóng.\n\nLần mở tiếp theo Talvo sẽ tự khắc phục; các tab của bạn vẫn được giữ.";

// What the loop owns for the rest of the process's life.
struct LoopState {
  std::unique_ptr<app::AppState> app;
  std::vector<core::Instant> failure_times;  // failed handlings of the last 30 seconds
};

// The handler the loop calls for every event. A failure inside the handling (a panic or any
// other exception) is contained: logged, the event dropped, the current window's periodic
// work held off for 250 ms; the twelfth failure within 30 seconds shows the error box and
// ends the process with code 3, leaving the run marked as running.
void on_loop_event(LoopState& state, app::LoopEvent event, platform::Platform& target, platform::LoopControl& control);

// The crash report of a failure that did not come through core::panic (which writes its own
// before it unwinds).
void report_uncaught(std::string_view what);

// Runs the handling; false when it failed. A panic has been reported where it was raised;
// any other exception is reported here. Nothing escapes.
template <class F>
bool contain_failure(F&& handling) noexcept {
  try {
    handling();
    return true;
  } catch (const core::Panic&) {
  } catch (const std::exception& e) {
    report_uncaught(e.what());
  } catch (...) {
    report_uncaught({});
  }
  return false;
}

// What follows a contained failure: the ERROR line, the pause of the current window's
// periodic work, and the repeated-failure rule.
void after_failure(LoopState& state, platform::LoopControl& control);

// The deadline a loop control takes for an instant: the millisecond at or after it, so the
// loop never wakes before the instant has come.
std::int64_t deadline_ms(core::Instant at);

}  // namespace talvo_browser::win
