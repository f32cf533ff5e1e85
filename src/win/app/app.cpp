#include "win/app/app.h"

#include "core/log/log.h"
#include "win/single.h"

namespace talvo_browser::win::app {


namespace {

constexpr std::string_view kTarget = "talvo_browser::win::app";

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

}  // namespace

void MinimalApp::quit(platform::LoopControl& control) {
  // The watchdog must not count the end of the loop as a hang.
  watchdog_->window.store(0, std::memory_order_relaxed);
  control.exit(0);
}

void MinimalApp::handle(platform::Event<AppEvent> event, platform::LoopControl& control) {
  if (auto* app_event = std::get_if<AppEvent>(&event)) {
    std::visit(Overload{
                   [&](AppEvent::ExternalOpen& open) {
                     core::log::info(kTarget, "nhận tham số từ lần mở khác: {}", single::encode_args(open.args));
                     main_window_.show();
                     main_window_.raise();
                     main_window_.focus();
                   },
                   [&](AppEvent::WatchdogActed& acted) {
                     core::log::info(kTarget, "bộ canh chừng đã dừng tiến trình trang {}", acted.pid);
                   },
                   [&](AppEvent::Ping& ping) {
                     if (ping.reply) ping.reply->answer();
                   },
                   [&](AppEvent::Quit&) {
                     core::log::info(kTarget, "hệ thống yêu cầu thoát");
                     quit(control);
                   },
               },
               app_event->kind);
    return;
  }
  if (auto* window = std::get_if<platform::WindowEvent>(&event)) {
    if (window->window == main_window_.id() &&
        std::holds_alternative<platform::window_event::CloseRequested>(window->kind)) {
      quit(control);
    }
  }
}

Result<void> run(Switches switches, RunServices s) {
  std::unique_ptr<platform::Platform> platform = TRY(s.create_platform());
  if (Result<platform::RuntimeInfo> runtime = platform->web().runtime(); !runtime) {
    return std::unexpected(std::move(runtime.error()).context("Không tìm thấy Qt WebEngine, phần hiển thị trang web của Talvo."));
  }
  AppProxy proxy(platform->loop().proxy());
  single::run_pipe_server(single::pipe_name(s.instances.user_id()), proxy, s.instances, s.sleeper);
  if (s.on_loop_ready) s.on_loop_ready(proxy);

  platform::WindowOptions options;
  options.title = std::string(kMainWindowTitle);
  options.inner_size = {1100, 720};
  options.min_inner_size = {480, 320};
  Result<std::unique_ptr<platform::Window>> made = platform->windows().create_window(options);
  if (!made) return std::unexpected(std::move(made.error()).context("không tạo được cửa sổ chính"));
  std::unique_ptr<platform::Window> window = std::move(*made);
  window->show();

  auto state = std::make_shared<watchdog::WatchdogState>();
  state->window.store(window->id(), std::memory_order_relaxed);
  state->paused_until.store(static_cast<std::uint64_t>(std::max<std::int64_t>(s.clock.now_ms(), 0)) +
                                watchdog::kStartPauseMs,
                            std::memory_order_relaxed);
  watchdog::start(state, proxy, s.processes, s.sleeper, s.clock);

  if (!switches.args.empty()) {
    core::log::info(kTarget, "tham số khởi động: {}", single::encode_args(switches.args));
  }
  MinimalApp app(*window, state);
  platform::run_event_loop<AppEvent>(platform->loop(), [&](platform::Event<AppEvent> event, platform::LoopControl& c) {
    app.handle(std::move(event), c);
  });
  core::log::info(kTarget, "Talvo thoát");
  window.reset();
  return {};
}

}  // namespace talvo_browser::win::app
