// Profiles on the real engine up to the engine's own end, as the program's exit ends it. The
// engine starts only once in a process, so this test has a program of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "loopback_server.h"
#include "qt_test_support.h"

namespace talvo_browser::platform {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackServer;
using testing::qt::RecordingObserver;
using testing::qt::run_until;

// Enough entries that clearing them takes the engine a while.
constexpr int kResources = 3000;

std::size_t files_under(const fs::path& dir) {
  std::size_t n = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec)) ++n;
  }
  return n;
}

// A page that fetches many small resources the engine may keep for a day.
std::map<std::string, LoopbackServer::Reply> cached_site() {
  std::map<std::string, LoopbackServer::Reply> replies;
  // In batches: the engine refuses a page thousands of requests at once.
  replies["/"] = {"text/html",
                  "<title>cache</title><script>(async () => {"
                  "  for (let i = 0; i < " + std::to_string(kResources) + "; i += 100)"
                  "    await Promise.all(Array.from({length: 100}, (_, j) => fetch('/r/' + (i + j)).then(r => r.text())));"
                  "  window.__talvoSend({t: 'fetched'});"
                  "})();</script>"};
  for (int i = 0; i < kResources; ++i) {
    replies["/r/" + std::to_string(i)] = {"text/plain", std::string(512, 'x'), 200,
                                          {{"Cache-Control", "public, max-age=86400"}}};
  }
  return replies;
}

// Clearing the browsing data and quitting at once: the engine, cut off in its clear, used to
// corrupt the heap in the profile's teardown and leave the cache on disk.
TEST(QtWebEngine, ACacheClearedJustBeforeTheEndIsGoneAfterIt) {
  LoopbackServer server(cached_site());
  testing::TempDir dir;  // the engine writes into it until it ends
  const fs::path cache = dir / "web" / "Cache";
  {
    Platform& platform = testing::qt::real_platform();
    auto env = platform.web().environment({"talvo-test-clear", dir / "web"});
    ASSERT_TRUE(env) << env.error().message();
    auto window = testing::qt::make_window();
    auto observer = std::make_shared<RecordingObserver>();
    WebViewOptions o;
    o.bounds = {0, 0, 400, 300};
    o.url = server.url("/");
    o.observer = observer;
    auto view = (*env)->create_view(*window, std::move(o));
    ASSERT_TRUE(view) << view.error().message();
    ASSERT_TRUE(run_until([&] { return observer->message_with("fetched") != nullptr; }, 120000));
    ASSERT_TRUE(run_until([&] { return files_under(cache) >= kResources; })) << files_under(cache);
    view->reset();

    ASSERT_TRUE((*env)->clear_browsing_data());
    // The program ends while the engine is still deleting the entries.
    ASSERT_TRUE(run_until([&] { return files_under(cache) < kResources; }));
  }
  testing::qt::end_platform();
  EXPECT_LT(files_under(cache), 10u) << "the clear was cut off";
}

}  // namespace
}  // namespace talvo_browser::platform
