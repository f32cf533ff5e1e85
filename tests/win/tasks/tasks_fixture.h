#pragma once
// An application state for the task manager's tests: a data folder of its own (run-state
// goes there), posted events collected, the log captured, and tabs with fake views whose
// renderer pids the test sets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_state_fixture.h"
#include "content/posted_events.h"
#include "platform/fake/fake_web.h"
#include "test_support.h"
#include "win/state/task_state.h"

namespace talvo_browser::win::tasks::testing {

struct TasksTest : ::testing::Test {
  talvo_browser::testing::TempDir data;
  win::testing::AppStateFixture f{data.path()};
  win::testing::PostedEvents posted;
  talvo_browser::testing::LogCapture log;
  app::AppState& app = f.state;

  TasksTest() { app.proxy = posted.proxy(); }

  // A tab of the current window (or of `w`) with a fake view served by `pid` (0: none).
  std::uint64_t tab(std::string url, std::uint32_t pid = 0, bool active = false, app::BrowserWindow* w = nullptr) {
    app::BrowserWindow& win = w ? *w : app.window;
    std::uint64_t id = win.tabs.open("default", false, url, std::nullopt, active);
    auto view = app.environment->create_view(*win.main_window, {.url = url}).value();
    fake_view(*view).set_renderer_pid(pid == 0 ? std::nullopt : std::optional<std::int64_t>(pid));
    content::ContentView record{id, std::move(view)};
    record.frame_id = record.web->frame_number();
    win.views[id] = std::move(record);
    return id;
  }

  static platform::fake::FakeWebView& fake_view(platform::WebView& v) {
    return dynamic_cast<platform::fake::FakeWebView&>(v);
  }
  platform::fake::FakeWebView& shell() { return fake_view(*app.window.shell_view); }

  std::uint32_t frame_of(std::uint64_t tab) { return app.window.views.at(tab).frame_id; }

  // A renderer of ours that the kill accepts.
  void page_process(std::uint32_t pid, std::uint64_t start = 0) {
    platform::fake::FakeProcess p{std::string(platform::kPageProcessImage), true};
    p.start_time = start;
    f.processes.table[pid] = p;
  }

  // A fresh answer: the program, then renderers (pid, frames).
  void answer(std::vector<ProcessRecord> records) {
    records.insert(records.begin(), ProcessRecord{.pid = f.processes.self, .kind = "talvo"});
    app.tasks.processes = std::move(records);
    app.tasks.last_process_info = f.clock.monotonic();
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& l : log.lines()) {
      if (l.target == "talvo_browser::win::tasks") out.push_back(l.message);
    }
    return out;
  }

  const core::tabs::Tab& tab_of(std::uint64_t id) { return *app.window.tabs.find(id); }
};

}  // namespace talvo_browser::win::tasks::testing
