/*
 * Keeps one Qt platform for the whole test process and hands out windows and environments made
 * from it. The first call of any helper that needs the platform starts it and installs the scheme
 * handler, which records each address asked for and answers from the built-in test pages. Waiting
 * is done by running the platform's own loop with a handler that polls a condition against a
 * deadline. Data folders are collected here and outlive the platform, because the profiles still
 * use them while it shuts down.
 */
#include "qt_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "core/clock.h"
#include "platform/qt/qt_platform.h"
#include "qt_test_pages_assets.h"

namespace talvo_browser::testing::qt {

namespace {

std::unique_ptr<platform::Platform> g_platform;
std::mutex g_requests_mutex;
std::vector<std::string> g_requests;
std::vector<std::unique_ptr<TempDir>> g_dirs;  // after the platform: the profiles use them

class PlatformEnvironment final : public ::testing::Environment {
 public:
  // The order is fixed: the platform goes first, then the folders its profiles write to. If
  // end_platform() has already run, the first reset does nothing.
  void TearDown() override {
    g_platform.reset();
    g_dirs.clear();
  }
};

// Registered while statics are initialised, before the tests run. The test library takes ownership
// of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new PlatformEnvironment);

}  // namespace

platform::Platform& real_platform() {
  if (g_platform) return *g_platform;
  ::setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  auto made = platform::qt::create_qt_platform();
  if (!made) {
    ADD_FAILURE() << "the Qt platform did not start: " << made.error().message();
    // The function returns a reference, so without a platform there is nothing it could return.
    std::abort();
  }
  g_platform = std::move(*made);
  g_platform->web().set_scheme_handler([](const platform::SchemeRequest& r) -> std::optional<platform::SchemeResponse> {
    {
      std::lock_guard lock(g_requests_mutex);
      g_requests.push_back(r.url);
    }
    // The path must hold more than its slash: "/" is refused, while "/index.html" is looked up as
    // "index.html". The address has been recorded by now, so refused requests also show in
    // scheme_requests().
    if (r.host != "localhost" || r.path.size() < 2) return std::nullopt;
    const platform::UiAsset* asset = assets::qt_test_pages().find(std::string_view(r.path).substr(1));
    if (asset == nullptr) return std::nullopt;
    return platform::SchemeResponse{std::string(asset->mime_type), asset->body, nullptr};
  });
  return *g_platform;
}

void end_platform() { g_platform.reset(); }

std::vector<std::string> scheme_requests() {
  std::lock_guard lock(g_requests_mutex);
  return g_requests;
}

bool run_until(const std::function<bool()>& done, int timeout_ms) {
  platform::Platform& p = real_platform();
  const core::Clock& clock = core::system_clock();
  const std::int64_t end = clock.monotonic_ms() + timeout_ms;
  bool met = false;
  class Handler final : public platform::LoopHandler {
   public:
    Handler(const std::function<bool()>& d, std::int64_t e, bool& m) : done(d), end(e), met(m) {}
    void handle(platform::LoopEvent, platform::LoopControl& control) override {
      const std::int64_t now = core::system_clock().monotonic_ms();
      // The condition is tested before the deadline, so something that comes true just as time
      // runs out still counts as met.
      if (done()) {
        met = true;
        control.exit(0);
      } else if (now >= end) {
        control.exit(1);
      } else {
        // Wakes after 20 ms even if no event comes, but never past the deadline: with 5 ms left it
        // waits 5.
        control.wait_until(std::min(now + 20, end));
      }
    }
    const std::function<bool()>& done;
    std::int64_t end;
    bool& met;
  } handler(done, end, met);
  p.loop().run(handler);
  return met;
}

void run_for(int ms) {
  const std::int64_t end = core::system_clock().monotonic_ms() + ms;
  // The time limit lies a second beyond the wanted span, so the condition ends the run: for 200 ms
  // the limit is 1200.
  run_until([end] { return core::system_clock().monotonic_ms() >= end; }, ms + 1000);
}

std::unique_ptr<platform::Window> make_window(int width, int height) {
  platform::WindowOptions o;
  o.title = "Talvo Browser";
  o.inner_size = {double(width), double(height)};
  auto w = real_platform().windows().create_window(o);
  if (!w) {
    ADD_FAILURE() << w.error().message();
    return nullptr;
  }
  (*w)->show();
  return std::move(*w);
}

std::shared_ptr<platform::WebEnvironment> make_environment(const std::string& name) {
  g_dirs.push_back(std::make_unique<TempDir>());
  auto env = real_platform().web().environment({name, *g_dirs.back() / "web"});
  if (!env) {
    ADD_FAILURE() << env.error().message();
    return nullptr;
  }
  return *env;
}

const platform::PageMessage* RecordingObserver::message_with(const std::string& part) const {
  // The pointer leads into the messages vector, so it holds only until another message is added,
  // which can happen whenever the loop runs again.
  for (auto& m : messages) {
    if (m.text.find(part) != std::string::npos) return &m;
  }
  return nullptr;
}

}  // namespace talvo_browser::testing::qt
