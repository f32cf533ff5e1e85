// How soon a popup shows: from show_popup to the page's placement call, on the real engine
// offscreen with the program's popup page, median and slowest of 50 openings of a kind whose
// size is not kept (each opening waits for the page's own size report). The popup window
// is hidden at once between openings. Argument 1 runs the popup page in the renderer of a
// shell page, as the program does; 0 in a renderer of its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "core/clock.h"
#include "platform/qt/qt_platform.h"
#include "win/app/chrome/chrome_windows.h"
#include "win/wiring/loop/dispatch.h"
#include "win/wiring/loop/loop.h"
#include "win/app/popups/popup.h"
#include "win/state/state.h"
#include "win/sys/scheme_server.h"

namespace talvo_browser::win::app {
namespace {

// One pass of the event loop collects this many samples before it ends.
constexpr int kOpenings = 50;
// 120 seconds in nanoseconds, shared by all openings of one pass rather than granted to each.
constexpr std::int64_t kBoundNs = 120'000'000'000;

void BM_PopupShowToPlaced(benchmark::State& state) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  static std::unique_ptr<platform::Platform> qt = std::move(platform::qt::create_qt_platform().value());
  const core::Clock& clock = core::system_clock();
  auto images = std::make_shared<ImageStore>();
  qt->web().set_scheme_handler(sys::serve_internal_scheme(images, {}));
  std::vector<std::int64_t> latencies;
  for (auto _ : state) {
    AppProxy proxy(qt->loop().proxy());
    auto app = std::make_unique<AppState>(clock, proxy);
    app->settings.motion = false;
    app->environment = qt->web().environment({std::string(sys::kUiEnvironment), {}, true}).value();
    BrowserWindow& w = app->window;
    platform::WindowOptions main;
    main.inner_size = {900, 640};
    w.main_window = qt->windows().create_window(main).value();
    w.main_window->show();
    if (state.range(0) != 0) w.shell_view = create_shell_view(*w.main_window, *app->environment, proxy, 0, false).value();
    w.popup_window = build_popup_window(*qt, *w.main_window).value();
    w.popup_view =
        create_popup_view(*w.popup_window, *app->environment, images, proxy, 0, false, true, w.shell_view.get()).value();

    std::int64_t shown_at = 0;
    const std::int64_t end = clock.monotonic_ns() + kBoundNs;
    auto open = [&] {
      shown_at = clock.monotonic_ns();
      show_popup(*app, "site", {120, 30, 32, 24}, core::json::Value::object(), false, "below");
    };
    platform::run_event_loop<AppEvent>(qt->loop(), [&](LoopEvent event, platform::LoopControl& control) {
      if (clock.monotonic_ns() > end) control.exit(1);
      auto* e = std::get_if<AppEvent>(&event);
      if (e == nullptr || !std::holds_alternative<AppEvent::PopupIpc>(e->kind)) return;
      const bool ready = std::get<AppEvent::PopupIpc>(e->kind).message.find("\"popupReady\"") != std::string::npos;
      handle_app_event(*app, std::move(*e));
      if (ready && shown_at == 0) {
        open();
      } else if (w.popup.shown) {
        latencies.push_back(clock.monotonic_ns() - shown_at);
        hide_popup(*app);
        if (static_cast<int>(latencies.size()) % kOpenings == 0) {
          control.exit(0);
        } else {
          open();
        }
      }
    });
    app.reset();
  }
  if (latencies.empty()) {
    state.SkipWithError("the popup page never answered");
    return;
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["median_ms"] = static_cast<double>(latencies[latencies.size() / 2]) / 1e6;
  state.counters["max_ms"] = static_cast<double>(latencies.back()) / 1e6;
  state.SetItemsProcessed(static_cast<std::int64_t>(latencies.size()));
}
BENCHMARK(BM_PopupShowToPlaced)->ArgName("beside_shell")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvo_browser::win::app

BENCHMARK_MAIN();
