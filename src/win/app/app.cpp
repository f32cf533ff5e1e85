/*
 * Brings the application up, runs its event loop and takes it down again. run() makes the
 * platform, checks that the web runtime is there, opens the pipe for later starts and then calls
 * start(), which builds the state with its window and watchdog. After that every loop event goes
 * through one lambda to win::on_loop_event. The platform is made first and must go last, because
 * the state owns windows made from it.
 */
#include "win/app/app.h"

#include <algorithm>

#include "core/log/log.h"
#include "core/runstate.h"
#include "win/app/loop.h"
#include "win/single.h"
#include "win/tasks/sampling.h"
#include "win/watchdog.h"

namespace talvo_browser::win::app {

Result<std::unique_ptr<AppState>> start(platform::Platform& platform, AppProxy proxy, const Services& services) {
  auto app = std::make_unique<AppState>(services.clock, proxy);
  // Only a pointer is kept, so the services must outlive the state. run() passes a member of its
  // own parameter, which lives until run() returns.
  app->services = &services;

  platform::WindowOptions options;
  options.title = std::string(kMainWindowTitle);
  options.inner_size = {1100, 720};
  options.min_inner_size = {480, 320};
  Result<std::unique_ptr<platform::Window>> made = platform.windows().create_window(options);
  if (!made) return std::unexpected(std::move(made.error()).context("không tạo được cửa sổ chính"));
  app->window.main_window = std::move(*made);
  app->window.main_window->show();

  // Both values are stored before the watchdog starts, so it finds them set from its first look.
  app->watchdog->window.store(app->window.main_window->id(), std::memory_order_relaxed);
  // A negative clock reading counts as 0, since the cast to unsigned would turn -5 into a huge
  // number and push the end of the pause out of reach.
  app->watchdog->paused_until.store(
      static_cast<std::uint64_t>(std::max<std::int64_t>(services.clock.now_ms(), 0)) + watchdog::kStartPauseMs,
      std::memory_order_relaxed);
  watchdog::start(app->watchdog, std::move(proxy), services.processes, services.sleeper, services.clock);
  // The task manager's measurements read /proc on a thread of their own.
  app->tasks.start_worker = tasks::start_worker_thread;
  return app;
}

void handle_args(AppState&, const std::vector<std::string>& args, bool at_start) {
  if (at_start && !args.empty()) core::log::info(kLogTarget, "tham số khởi động: {}", single::encode_args(args));
}

Result<void> run(Switches switches, RunServices s) {
  std::unique_ptr<platform::Platform> platform = TRY(s.create_platform());
  // Only whether the engine can run matters; why it cannot is not the user's to read.
  if (!platform->web().runtime()) return std::unexpected(Error(std::string(kMissingRuntimeText)));

  AppProxy proxy(platform->loop().proxy());
  single::run_pipe_server(single::pipe_name(s.system.instances.user_id()), proxy, s.system.instances,
                          s.system.sleeper);
  if (s.on_loop_ready) s.on_loop_ready(proxy);

  Result<std::unique_ptr<AppState>> started = start(*platform, proxy, s.system);
  if (!started) {
    core::runstate::mark_clean_exit(core::runstate::path());
    platform.reset();
    return std::unexpected(std::move(started.error()));
  }
  handle_args(**started, switches.args, true);

  // The state takes over the AppState, leaving a null pointer in `started`; from here on only
  // `state` may be used.
  win::LoopState state{std::move(*started), {}};
  platform::run_event_loop<AppEvent>(platform->loop(), [&](LoopEvent event, platform::LoopControl& control) {
    win::on_loop_event(state, std::move(event), *platform, control);
  });
  core::log::info(kLogTarget, "Talvo thoát");
  state.app.reset();  // every window and view before the platform
  return {};
}

}  // namespace talvo_browser::win::app
