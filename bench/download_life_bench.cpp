// While something downloads, the downloads pages get the whole list every 500 ms and every
// progress report of the engine passes through the UI thread: the list message of a full
// list of 400 records, and one progress report.

#include <benchmark/benchmark.h>

#include <string>

#include "core/clock.h"
#include "win/state/state.h"
#include "win/downloads/lifecycle.h"

using namespace talvo_browser;

namespace {

void fill(win::app::AppState& app) {
  for (std::uint64_t id = 1; id <= core::downloads::kMaxRecords; ++id) {
    std::string n = std::to_string(id);
    app.downloads.add(id, "https://cdn.example.com/releases/v" + n + "/bộ-cài-đặt-" + n + ".zip?token=abcdef" + n,
                      "/home/người-dùng/Tải về/bộ-cài-đặt-" + n + ".zip", 1 << 20, 1'750'000'000'000 + id);
    app.downloads.set_progress(id, 1 << 19, 1 << 20, 1'750'000'001'000 + id);
    if (id % 3 != 0) app.downloads.set_state(id, core::downloads::kDone, 0, {}, 1'750'000'002'000 + id);
  }
}

}  // namespace

static void ListMessage(benchmark::State& state) {
  core::ManualClock clock(1'750'000'003'000);
  win::app::AppState app(clock, win::app::AppProxy());
  fill(app);
  for (auto _ : state) benchmark::DoNotOptimize(win::downloads::list_message(app));
}
BENCHMARK(ListMessage)->Unit(benchmark::kMicrosecond);

static void ProgressReport(benchmark::State& state) {
  core::ManualClock clock(1'750'000'003'000);
  win::app::AppState app(clock, win::app::AppProxy());
  fill(app);
  std::int64_t received = 1 << 19;
  for (auto _ : state) {
    clock.advance(1);
    win::downloads::on_download_progress(app, 3, ++received, 1 << 20);
  }
}
BENCHMARK(ProgressReport)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
