#pragma once
// An application state on the fake platform, as start-up leaves it: the main window with its
// shell and popup windows and views, the "talvo-ui" environment, a tab list, and further
// windows parked on demand.
//
//   testing::AppStateFixture f;
//   f.state.window.tabs.open("default", false, "https://a.example/", std::nullopt, true);
//   WindowId second = f.park_window();          // a parked window with its own tab ids
//   multiwin::activate_window(f.state, second);

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "core/clock.h"
#include "platform/fake/fake_instance.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_system.h"
#include "platform/fake/fake_threads.h"
#include "win/state/state.h"

namespace talvo_browser::win::testing {

inline core::tabs::Tab tab_at(std::uint64_t id, std::string url, std::uint32_t favicon = 0, bool muted = false) {
  core::tabs::Tab t;
  t.id = id;
  t.url = std::move(url);
  t.favicon = favicon;
  t.muted = muted;
  return t;
}

// A new folder under the temporary folder, removed with its owner; none when asked for none.
class ScratchFolder {
 public:
  explicit ScratchFolder(bool wanted) {
    if (!wanted) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "talvo-state-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct AppStateFixture {
  // First, so that it outlives the state: where the state's files go when the test names no
  // folder, never beside the test or into the user's own data.
  ScratchFolder scratch;
  core::ManualClock clock{1700000000000};
  platform::fake::FakeDialogs dialogs;
  platform::fake::FakeDesktop desktop;
  platform::fake::FakeProcesses processes;
  platform::fake::FakeSleeper sleeper{clock};
  platform::fake::FakeInstanceHost instances;
  // Worker threads keep their bodies until a test runs them.
  platform::fake::FakeThreads threads;
  app::Services services{dialogs, desktop, processes, sleeper, clock, instances, threads};
  // Before the state: every window and view must go before the platform.
  platform::fake::FakePlatform platform{clock};
  // holder.reset() destroys the state; a loop state may take the holder over.
  std::unique_ptr<app::AppState> holder = std::make_unique<app::AppState>(clock, app::AppProxy(platform.loop().proxy()));
  app::AppState& state = *holder;

  // data_dir: the folder the state's files go to (a test that reads or writes them makes its
  // own and names it here); a scratch folder otherwise.
  explicit AppStateFixture(std::filesystem::path data_dir = {}) : scratch(data_dir.empty()) {
    state.data_dir = data_dir.empty() ? scratch.path() : std::move(data_dir);
    state.services = &services;
    state.web_context = {.name = "talvo-ui", .data_dir = "/data/WebView"};
    state.environment = platform.web().environment(state.web_context).value();
    state.web_engine = &platform.web();
    state.effects = &platform.effects();
    state.content = std::make_shared<content::ContentShared>();
    state.content->images = state.images;
    dress(state.window);
    state.settings.side_apps = {{"zalo", "Zalo", "https://chat.zalo.me/"}, {"local", "Ghi chú", "notes"}};
  }

  // A further window of that kind, parked; its id comes from the state's counter and its tab
  // counter starts at its own first id.
  app::WindowId park_window(app::WindowKind kind = app::WindowKind::Normal) {
    app::BrowserWindow w(clock, state.next_window_id++);
    w.window_kind = kind;
    w.wake_at = clock.monotonic();
    w.sleep_scan_at = clock.monotonic();
    dress(w);
    state.windows.push_back(std::move(w));
    return state.windows.back().window_id;
  }

  // The fake of a window's native window.
  platform::fake::FakeWindow& native(const app::BrowserWindow& w) { return *platform.windows().window(w.main_window->id()); }

 private:
  // The native windows and chrome views a window has once it is made.
  void dress(app::BrowserWindow& w) {
    w.main_window = platform.windows().create_window({.title = "Talvo Browser"}).value();
    w.popup_window = platform.windows().create_window({.owner = w.main_window.get()}).value();
    w.shell_view = state.environment->create_view(*w.main_window, {.url = "https://talvo.localhost/shell"}).value();
    w.popup_view = state.environment->create_view(*w.popup_window, {.url = "https://talvo.localhost/popup"}).value();
  }
};

}  // namespace talvo_browser::win::testing
