#include "win/app/handler.h"

#include <chrono>

#include "core/log/log.h"
#include "win/app/loop.h"
#include "win/multiwin/multiwin.h"
#include "win/single.h"
#include "win/tasks/actions.h"
#include "win/tasks/sampling.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;

// How long an idle window sleeps between two ticks.
constexpr auto kIdleWake = 500ms;

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

// A tab's event is handled with the tab's window current.
template <class F>
void in_tab_window(AppState& app, std::uint64_t tab, F&& f) {
  const multiwin::WindowOfView where = multiwin::window_of_tab(app, tab);
  if (where.found && where.window != app.window.window_id && !multiwin::activate_window(app, where.window)) return;
  f();
}

void on_app_event(AppState& app, AppEvent& event) {
  std::visit(Overload{
                 [&](AppEvent::ExternalOpen& open) {
                   core::log::info(kLogTarget, "nhận tham số từ lần mở khác: {}", single::encode_args(open.args));
                   if (platform::Window* w = app.window.main_window.get()) {
                     w->show();
                     w->raise();
                     w->focus();
                   }
                 },
                 [&](AppEvent::WatchdogActed& acted) { tasks::watchdog_stopped_page(app, acted.pid); },
                 [&](AppEvent::Memory& m) { tasks::on_process_infos(app, std::move(m.rows)); },
                 [&](AppEvent::Unresponsive& e) { in_tab_window(app, e.view, [&] { tasks::on_unresponsive(app, e.view); }); },
                 [&](AppEvent::Responsive& e) { in_tab_window(app, e.view, [&] { tasks::on_responsive(app, e.view); }); },
                 [&](AppEvent::Crashed& e) { in_tab_window(app, e.view, [&] { tasks::on_process_failed(app, e.view); }); },
                 // Answered here and nowhere noted: it only proves that the UI thread handles events.
                 [&](AppEvent::Ping& ping) {
                   if (ping.reply) ping.reply->answer();
                 },
                 [&](AppEvent::Quit&) {
                   core::log::info(kLogTarget, "hệ thống yêu cầu thoát");
                   app.quit = true;
                 },
                 [](auto&) {},
             },
             event.kind);
}

void on_window_event(AppState& app, const platform::WindowEvent& event) {
  const platform::Window* main = app.window.main_window.get();
  if (main != nullptr && event.window == main->id() &&
      std::holds_alternative<platform::window_event::CloseRequested>(event.kind)) {
    app.quit = true;
  }
}

// Each window whose wake-up time has come sleeps again for the idle time; the loop sleeps
// until the earliest wake-up time of any window.
void end_of_batch(AppState& app, platform::LoopControl& control) {
  tasks::on_tick(app);
  const Instant now = app.clock.monotonic();
  if (app.window.wake_at <= now) app.window.wake_at = now + kIdleWake;
  for (BrowserWindow& w : app.windows) {
    if (w.wake_at <= now) w.wake_at = now + kIdleWake;
  }
  control.wait_until(deadline_ms(earliest_wake(app)));
}

void quit(AppState& app, platform::LoopControl& control) {
  // The watchdog must not count the end of the loop as a hang.
  app.watchdog->window.store(0, std::memory_order_relaxed);
  control.exit(0);
}

}  // namespace

void handle_event(AppState& app, platform::Event<AppEvent> event, platform::Platform&, platform::LoopControl& control) {
  if (auto* e = std::get_if<AppEvent>(&event)) {
    on_app_event(app, *e);
  } else if (auto* w = std::get_if<platform::WindowEvent>(&event)) {
    on_window_event(app, *w);
  } else if (std::holds_alternative<platform::EndOfBatch>(event)) {
    end_of_batch(app, control);
  }
  if (app.quit) quit(app, control);
}

}  // namespace talvo_browser::win::app
