// Costs of the platform layer on the real backend:
//  - our part of intercepting one request (address conversion, the call into the core's
//    interceptor, checking and converting its verdict), without the engine's own work;
//  - a page message from window.ipc.postMessage to the view's observer, end to end, both as
//    one message at a time (latency) and as a burst (throughput).
// Runs offscreen: QT_QPA_PLATFORM=offscreen (and QTWEBENGINE_DISABLE_SANDBOX=1 as root) are set
// when unset.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/clock.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_web_engine.h"

namespace talvo_browser::platform {
namespace {

void BM_InterceptorOurPart(benchmark::State& state) {
  // A core interceptor of the usual shape: a look at the address, a header on some requests.
  RequestInterceptor core = [](InterceptedRequest& r) {
    if (r.url.find("/ads/") != std::string_view::npos) r.block();
    if (r.resource_type == ResourceType::Document) r.set_header("Sec-GPC", "1");
  };
  const QUrl urls[] = {QUrl("https://cdn.example.com/static/js/app.min.js?v=1234567"),
                       QUrl("https://www.example.com/articles/2024/some-long-article-name.html"),
                       QUrl("https://tracker.example.net/ads/pixel.gif?id=abcdef&ts=1700000000")};
  const QUrl first_party("https://www.example.com/articles/2024/some-long-article-name.html");
  const QUrl initiator("https://www.example.com");
  const QByteArray method("GET");
  std::size_t i = 0;
  for (auto _ : state) {
    const QUrl& url = urls[i++ % 3];
    auto verdict = qt::decide_request(core, url, first_party, initiator, i % 3 == 1 ? 0 : 3, 0, method);
    benchmark::DoNotOptimize(verdict);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InterceptorOurPart);

void BM_InterceptorInternalPage(benchmark::State& state) {
  RequestInterceptor core = [](InterceptedRequest&) {};
  const QUrl url("https://talvo.localhost/ui/shell.css");
  const QUrl first_party("talvo://localhost/shell");
  const QByteArray method("GET");
  for (auto _ : state) {
    auto verdict = qt::decide_request(core, url, first_party, QUrl(), 2, 0, method);
    benchmark::DoNotOptimize(verdict);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InterceptorInternalPage);

constexpr std::string_view kPage = R"(<!doctype html><meta charset="utf-8"><script>
window.burst = function (n) { for (var i = 0; i < n; i++) ipc.postMessage('{"t":"m","i":' + i + '}'); };
ipc.postMessage('ready');
</script>)";

struct Wake {};

// Counts messages and wakes the loop (through its proxy) when the count it waits for is met.
class Counter final : public WebViewObserver {
 public:
  explicit Counter(Proxy proxy) : proxy_(std::move(proxy)) {}
  void on_message(const PageMessage&) override {
    if (++received == wanted) proxy_.post(Payload::of(Wake{}));
  }
  std::size_t received = 0;
  std::size_t wanted = 0;

 private:
  Proxy proxy_;
};

struct Engine {
  Engine() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    platform = std::move(qt::create_qt_platform().value());
    platform->web().set_scheme_handler([](const SchemeRequest&) -> std::optional<SchemeResponse> {
      return SchemeResponse{"text/html; charset=utf-8", kPage, nullptr};
    });
    WindowOptions o;
    o.inner_size = {400, 300};
    window = std::move(platform->windows().create_window(o).value());
    window->show();
    environment = platform->web().environment({"talvo-bench", dir}).value();
    counter = std::make_shared<Counter>(platform->loop().proxy());
    WebViewOptions v;
    v.bounds = {0, 0, 400, 300};
    v.url = "https://talvo.localhost/bench";
    v.observer = counter;
    view = std::move(environment->create_view(*window, std::move(v)).value());
    if (!wait_for(1)) std::abort();
  }
  ~Engine() {
    view.reset();
    window.reset();
    environment.reset();
    platform.reset();
    std::filesystem::remove_all(dir);
  }

  // Runs the loop until the counter has seen `count` more messages; false after 30 s.
  bool wait_for(std::size_t count) {
    counter->wanted = counter->received + count;
    if (counter->received >= counter->wanted) return true;
    struct Handler final : LoopHandler {
      void handle(LoopEvent event, LoopControl& control) override {
        if (std::holds_alternative<UserEvent>(event)) {
          met = true;
          control.exit(0);
        } else if (auto* n = std::get_if<LoopNotice>(&event)) {
          if (*n == LoopNotice::DeadlineReached) control.exit(1);
          if (*n == LoopNotice::Started) control.wait_until(core::system_clock().monotonic_ms() + 30000);
        }
      }
      bool met = false;
    } handler;
    platform->loop().run(handler);
    return handler.met;
  }

  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("talvo-bench-" + std::to_string(::getpid()));
  std::unique_ptr<Platform> platform;
  std::unique_ptr<Window> window;
  std::shared_ptr<WebEnvironment> environment;
  std::shared_ptr<Counter> counter;
  std::unique_ptr<WebView> view;
};

std::unique_ptr<Engine> g_engine;

Engine& engine() {
  if (!g_engine) g_engine = std::make_unique<Engine>();
  return *g_engine;
}

void BM_PageMessageOneAtATime(benchmark::State& state) {
  Engine& e = engine();
  for (auto _ : state) {
    e.view->execute_script("ipc.postMessage('{\"t\":\"ping\"}')");
    if (!e.wait_for(1)) state.SkipWithError("a message did not arrive");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageMessageOneAtATime)->Unit(benchmark::kMicrosecond);

void BM_PageMessageBurst(benchmark::State& state) {
  Engine& e = engine();
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    e.view->execute_script("burst(" + std::to_string(n) + ")");
    if (!e.wait_for(n)) state.SkipWithError("messages did not arrive");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
  state.counters["per_message"] =
      benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PageMessageBurst)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

// The engine goes before the process's static objects do.
void shut_down_engine() { g_engine.reset(); }

}  // namespace talvo_browser::platform

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  talvo_browser::platform::shut_down_engine();
  return 0;
}
