// Costs of the tabs on the fake platform (the engine excluded):
//  - opening a tab in the foreground, then closing it, with its view made and dropped;
//  - switching between two tabs that both have views;
//  - a TitleChanged and a NavStarting through the dispatcher;
//  - opening 300 and 2,000 tabs in the background in one handling, as a crashed session
//    given back or a folder of bookmarks opens them;
//  - a page report for one tab of 10 and of 2,000 (finding it by id).
#include <benchmark/benchmark.h>

#include "core/clock.h"
#include "core/tabs/tab_list.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_system.h"
#include "win/wiring/loop/dispatch.h"
#include "win/state/state.h"
#include "win/app/tabs/tabs.h"

namespace talvo_browser::win::app {
namespace {

struct Fixture {
  core::ManualClock clock{1700000000000};
  platform::fake::FakePlatform platform{clock};
  std::unique_ptr<AppState> state = std::make_unique<AppState>(clock, AppProxy(platform.loop().proxy()));

  Fixture() {
    state->web_context = {.name = "talvo-ui", .data_dir = "/data/WebView"};
    state->environment = platform.web().environment(state->web_context).value();
    state->web_engine = &platform.web();
    state->content = std::make_shared<content::ContentShared>();
    state->profiles = core::profiles::ProfileStore::make_default();
    state->window.main_window = platform.windows().create_window({.title = "Talvo Browser"}).value();
    state->window.shell_view =
        state->environment->create_view(*state->window.main_window, {.url = "https://talvo.localhost/shell"}).value();
  }
  ~Fixture() { state.reset(); }
};

void BM_OpenAndCloseATab(benchmark::State& bench) {
  Fixture f;
  open_tab(*f.state, "https://keep.example/", std::nullopt, false, std::nullopt, true);
  for (auto _ : bench) {
    auto id = open_tab(*f.state, "https://a.example/", std::nullopt, false, std::nullopt, true);
    close_tab(*f.state, *id);
    f.state->closed_tabs.clear();
    f.platform.recorder().clear_calls();
  }
}
BENCHMARK(BM_OpenAndCloseATab);

void BM_SwitchTabs(benchmark::State& bench) {
  Fixture f;
  const std::uint64_t a = *open_tab(*f.state, "https://a.example/", std::nullopt, false, std::nullopt, true);
  const std::uint64_t b = *open_tab(*f.state, "https://b.example/", std::nullopt, false, std::nullopt, true);
  bool to_a = true;
  for (auto _ : bench) {
    activate_tab(*f.state, to_a ? a : b);
    to_a = !to_a;
    f.platform.recorder().clear_calls();
  }
}
BENCHMARK(BM_SwitchTabs);

void BM_PageReportThroughTheDispatcher(benchmark::State& bench) {
  Fixture f;
  const std::uint64_t a = *open_tab(*f.state, "https://a.example/", std::nullopt, false, std::nullopt, true);
  const bool navigation = bench.range(0) == 1;
  for (auto _ : bench) {
    if (navigation) {
      handle_app_event(*f.state, AppEvent{AppEvent::NavStarting{"https://a.example/next", a, true}});
    } else {
      handle_app_event(*f.state, AppEvent{AppEvent::TitleChanged{"Trang A", a}});
    }
  }
}
BENCHMARK(BM_PageReportThroughTheDispatcher)->Arg(0)->Arg(1);

void BM_OpenManyInTheBackground(benchmark::State& bench) {
  const auto count = static_cast<int>(bench.range(0));
  for (auto _ : bench) {
    bench.PauseTiming();
    auto f = std::make_unique<Fixture>();
    open_tab(*f->state, "https://keep.example/", std::nullopt, false, std::nullopt, true);
    bench.ResumeTiming();
    for (int i = 0; i < count; ++i) {
      open_tab(*f->state, "https://site" + std::to_string(i) + ".example/", std::nullopt, false, std::nullopt, false);
    }
    bench.PauseTiming();
    f.reset();
    bench.ResumeTiming();
  }
}
BENCHMARK(BM_OpenManyInTheBackground)->Arg(300)->Arg(2000)->Unit(benchmark::kMillisecond);

// A page report for one tab of a long list, the tick's pass over the counters of every view
// or the state builder's look-ups: each finds its tab by id, here the one at the end.
void BM_UpdateOneTabOfMany(benchmark::State& bench) {
  core::ManualClock clock{1700000000000};
  core::tabs::TabList list(clock);
  const auto count = static_cast<int>(bench.range(0));
  std::uint64_t last = 0;
  for (int i = 0; i < count; ++i) last = list.open("default", false, "https://site" + std::to_string(i) + ".example/", std::nullopt, i == 0);
  std::uint32_t n = 0;
  for (auto _ : bench) {
    list.update_tab(last, [&](core::tabs::Tab& t) { t.blocked = ++n; });
    benchmark::DoNotOptimize(list.find(last));
  }
}
BENCHMARK(BM_UpdateOneTabOfMany)->Arg(10)->Arg(2000);

}  // namespace
}  // namespace talvo_browser::win::app

BENCHMARK_MAIN();
