/*
 * Takes each event the loop delivers, names it for the log, hands it to the main handler and
 * measures how long that took. on_loop_event wraps the whole handling in contain_failure, so an
 * exception ends there and turns into a call of after_failure. That function holds back the
 * current window's timed work and keeps the times of recent failures in LoopState, which decide
 * when the process gives up. The label has to be made before the handling, because the event is
 * moved into it.
 */
#include "win/wiring/loop/loop.h"

#include <algorithm>
#include <exception>

#include "core/log/log.h"
#include "core/log/panic.h"
#include "core/unicode.h"
#include "win/wiring/loop/handler.h"
#include "win/state/state.h"
#include "win/sys/sys.h"

namespace talvo_browser::win::app {
namespace {

constexpr std::size_t kLabelChars = 32;

// Bytes of the character that starts at `pos`: a well-formed UTF-8 sequence is one
// character; every byte of an ill-formed one counts as one of its own.
std::size_t char_len(std::string_view text, std::size_t pos) {
  // Needs `pos` inside the text. The lead byte only proposes a length: 0xE1 proposes three bytes,
  // and they count as one character only if they fit in the text and pass the UTF-8 check.
  const auto lead = static_cast<unsigned char>(text[pos]);
  const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (n == 1 || pos + n > text.size() || !core::unicode::is_valid_utf8(text.substr(pos, n))) return 1;
  return n;
}

std::string_view window_label(const platform::WindowEventKind& kind) {
  using namespace platform::window_event;
  // Each branch returns a string literal, so the view stays valid after the event is gone.
  if (std::holds_alternative<Resized>(kind)) return "cửa sổ đổi kích thước";
  if (std::holds_alternative<Moved>(kind)) return "cửa sổ di chuyển";
  if (std::holds_alternative<CloseRequested>(kind)) return "đóng cửa sổ";
  if (std::holds_alternative<FocusChanged>(kind)) return "cửa sổ đổi focus";
  if (std::holds_alternative<PointerMoved>(kind)) return "di chuột";
  if (std::holds_alternative<MouseInput>(kind)) return "bấm chuột";
  return "sự kiện cửa sổ";
}

std::string with_cmd(std::string_view prefix, std::string_view message, std::string_view key) {
  std::string label(prefix);
  // A message without the field adds nothing, and the label is then the bare prefix.
  label += peek_json_string(message, key);
  return label;
}

std::string app_event_label(const AppEvent& e) {
  if (auto* m = std::get_if<AppEvent::ShellIpc>(&e.kind)) return with_cmd("giao diện: ", m->message, "cmd");
  if (auto* m = std::get_if<AppEvent::PopupIpc>(&e.kind)) return with_cmd("popup: ", m->message, "cmd");
  if (auto* m = std::get_if<AppEvent::SideIpc>(&e.kind)) return with_cmd("thanh bên/trình phát: ", m->message, "cmd");
  if (auto* m = std::get_if<AppEvent::MiniIpc>(&e.kind)) return with_cmd("thanh bên/trình phát: ", m->message, "cmd");
  // Page messages are looked up under "t", where the other message kinds use "cmd".
  if (auto* m = std::get_if<AppEvent::ContentIpc>(&e.kind)) return with_cmd("trang: ", m->message, "t");
  return std::string(e.name());
}

}  // namespace

std::string peek_json_string(std::string_view text, std::string_view key) {
  std::string pattern;
  pattern.reserve(key.size() + 4);
  pattern += '"';
  pattern += key;
  pattern += "\":\"";
  // Matches the exact bytes `"key":"`. With the key `cmd`, `{"cmd":"open"}` gives `open`, while a
  // space after the colon gives an empty result.
  const std::size_t at = text.find(pattern);
  if (at == std::string_view::npos) return {};
  std::string_view value = text.substr(at + pattern.size());
  value = value.substr(0, value.find('"'));
  std::size_t end = 0;
  // Counts characters, not bytes, so the cut never splits a well-formed sequence: 32 three-byte
  // letters keep 96 bytes. char_len returns at least 1, so the loop moves forward each time.
  for (std::size_t n = 0; n < kLabelChars && end < value.size(); ++n) end += char_len(value, end);
  // Ill-formed bytes stay as they came: the log writer makes them readable.
  return std::string(value.substr(0, end));
}

std::string event_label(const LoopEvent& event) {
  if (auto* e = std::get_if<AppEvent>(&event)) return app_event_label(*e);
  if (auto* w = std::get_if<platform::WindowEvent>(&event)) return std::string(window_label(w->kind));
  if (std::holds_alternative<platform::EndOfBatch>(event)) return "việc định kỳ";
  return "sự kiện khác";
}

void handle_event_timed(AppState& app, LoopEvent event, platform::Platform& target, platform::LoopControl& control) {
  const core::Instant t0 = app.clock.monotonic();
  // Made before the event is handed on: handling consumes it.
  std::string label = event_label(event);
  // An exception from here skips the timing below and goes up to contain_failure in on_loop_event.
  handle_event(app, std::move(event), target, control);
  // Once the exit is logged it stays the log's last line: a slow quit is no hang to report.
  if (app.quitting) return;
  warn_if_busy(std::max(app.clock.monotonic() - t0, core::Monotonic::duration::zero()), label);
}

void warn_if_busy(core::Monotonic::duration elapsed, std::string_view label) {
  if (elapsed >= kBusyWarning && core::log::enabled(core::log::Level::Warn, kLogTarget)) {
    core::log::warn(kLogTarget, "Talvo bận {} ms: {}",
                    std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), label);
  }
}

}  // namespace talvo_browser::win::app

namespace talvo_browser::win {

// Called from the catch blocks of contain_failure, which is noexcept: an exception leaving this
// function would end the process. `what` is empty when the thrown object was no std::exception.
void report_uncaught(std::string_view what) {
  std::string message = what.empty() ? std::string("uncaught exception") : fmt::format("uncaught exception: {}", what);
  core::run_panic_hook({message, "?", 0, 0});
}

std::int64_t deadline_ms(core::Instant at) {
  const std::int64_t ns = at.time_since_epoch().count();
  // Rounds up: 1,500,001 ns gives 2 ms, and exactly 2,000,000 ns stays 2 ms.
  return ns / 1'000'000 + (ns % 1'000'000 > 0 ? 1 : 0);
}

void on_loop_event(LoopState& state, app::LoopEvent event, platform::Platform& target, platform::LoopControl& control) {
  if (contain_failure([&] { app::handle_event_timed(*state.app, std::move(event), target, control); })) return;
  after_failure(state, control);
}

void after_failure(LoopState& state, platform::LoopControl& control) {
  app::AppState& app = *state.app;
  core::log::error(kLoopLogTarget, "đã bỏ qua một lỗi khi xử lý sự kiện — chi tiết ở mục PANIC trong log");
  const core::Instant now = app.clock.monotonic();
  const core::Instant resume = now + kPauseAfterFailure;
  // Keeps a later wake-up that was already set; the pause can only move it back.
  app.window.wake_at = std::max(app.window.wake_at, resume);
  control.wait_until(deadline_ms(resume));

  std::erase_if(state.failure_times, [&](core::Instant t) { return now - t >= kFailureWindow; });
  // Counted after the expired entries are gone and before this failure is added. With 10 kept the
  // function returns; with 11 kept this is the twelfth and the process ends. An entry exactly 30
  // seconds old no longer counts.
  const std::size_t kept = state.failure_times.size();
  state.failure_times.push_back(now);
  if (kept < kFailuresBeforeExit) return;

  core::log::error(kLoopLogTarget, "lỗi lặp lại {} lần trong 30 giây — đóng Talvo", kept + 1);
  show_error(app.services->dialogs, kRepeatedFailureText);
  // Nothing is saved: the run stays marked as running, so the next start treats it as unclean.
  app.services->processes.end_self(kRepeatedFailureExitCode);
  // Reached only if end_self returns; the loop is then asked to stop with the same code.
  control.exit(kRepeatedFailureExitCode);
}

}  // namespace talvo_browser::win
