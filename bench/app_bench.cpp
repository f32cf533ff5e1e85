// Costs of the application core's loop:
//  - labelling and timing one event, for a shell message of 200 bytes and of 256 KiB (the
//    label's search walks the text; nothing else depends on its length);
//  - moving an event through the loop's payload box, empty and carrying 1 MiB (moved, never
//    copied, so both cost the same);
//  - a post from a worker thread to its handling on the real Qt loop, one at a time (median
//    and 99th percentile).
// The Qt part runs offscreen: QT_QPA_PLATFORM=offscreen (and QTWEBENGINE_DISABLE_SANDBOX=1 as
// root) are set when unset.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "platform/payload.h"
#include "platform/qt/qt_platform.h"
#include "win/wiring/loop/loop.h"

namespace talvo_browser::win::app {
namespace {

// A shell message of about `size` bytes whose "cmd" comes last, so the search reads it all.
std::string shell_message(std::size_t size) {
  std::string text = R"({"input":")";
  text.append(size > 40 ? size - 40 : 0, 'a');
  text += R"(","cmd":"navigate"})";
  return text;
}

void BM_LabelAndTime(benchmark::State& state) {
  const core::Clock& clock = core::system_clock();
  const LoopEvent event(AppEvent{AppEvent::ShellIpc{shell_message(static_cast<std::size_t>(state.range(0))), 0}});
  for (auto _ : state) {
    const core::Instant t0 = clock.monotonic();
    std::string label = event_label(event);
    warn_if_busy(clock.monotonic() - t0, label);
    benchmark::DoNotOptimize(label);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LabelAndTime)->Arg(200)->Arg(256 << 10);

void BM_MoveThroughTheLoop(benchmark::State& state) {
  AppEvent event{AppEvent::Thumbnail{std::vector<std::uint8_t>(static_cast<std::size_t>(state.range(0)), 1), 7}};
  for (auto _ : state) {
    platform::Payload boxed = platform::Payload::of<AppEvent>(std::move(event));
    event = std::move(*boxed.get<AppEvent>());
    benchmark::DoNotOptimize(event);
  }
}
BENCHMARK(BM_MoveThroughTheLoop)->Arg(0)->Arg(1 << 20);

void BM_PostToHandlingOnTheQtLoop(benchmark::State& state) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  static std::unique_ptr<platform::Platform> qt = std::move(platform::qt::create_qt_platform().value());
  const core::Clock& clock = core::system_clock();
  constexpr std::size_t kPosts = 5000;
  std::vector<std::int64_t> latencies;
  for (auto _ : state) {
    std::vector<std::int64_t> posted(kPosts), handled(kPosts);
    std::atomic<std::size_t> done{0};
    AppProxy proxy(qt->loop().proxy());
    std::thread worker([&] {
      for (std::size_t i = 0; i < kPosts; ++i) {
        posted[i] = clock.monotonic_ns();
        proxy.send(AppEvent{AppEvent::DownloadProgress{i, 0, 0}});
        while (done.load(std::memory_order_acquire) <= i) std::this_thread::yield();
      }
      proxy.send(AppEvent{AppEvent::Quit{}});
    });
    platform::run_event_loop<AppEvent>(qt->loop(), [&](LoopEvent event, platform::LoopControl& control) {
      auto* e = std::get_if<AppEvent>(&event);
      if (e == nullptr) return;
      if (auto* p = std::get_if<AppEvent::DownloadProgress>(&e->kind)) {
        handled[p->download] = clock.monotonic_ns();
        done.store(p->download + 1, std::memory_order_release);
      } else if (std::holds_alternative<AppEvent::Quit>(e->kind)) {
        control.exit(0);
      }
    });
    worker.join();
    for (std::size_t i = 0; i < kPosts; ++i) latencies.push_back(handled[i] - posted[i]);
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["median_us"] = static_cast<double>(latencies[latencies.size() / 2]) / 1000.0;
  state.counters["p99_us"] = static_cast<double>(latencies[latencies.size() * 99 / 100]) / 1000.0;
  state.SetItemsProcessed(static_cast<std::int64_t>(latencies.size()));
}
BENCHMARK(BM_PostToHandlingOnTheQtLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvo_browser::win::app

BENCHMARK_MAIN();
