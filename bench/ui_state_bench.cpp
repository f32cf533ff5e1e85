// One push of the shell's state, on the native side: building the message and writing the
// script that carries it, for a window of 1 and of 2,000 tabs: the whole state (what the old
// push sent for any change, and what a new shell gets) and the delta a push sends for one
// change (a title, the active tab, a tab opened and then closed: two pushes). Prints the median and fastest
// time over a number of rounds, and the size of the script.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/ipc/scripts.h"
#include "win/app/chrome/ui_delta.h"
#include "win/app/chrome/ui_state.h"

namespace {

using namespace talvo_browser;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 40;

struct Window {
  core::ManualClock clock{1767603600000};
  core::tabs::TabList tabs{clock, 1, 1};
  core::profiles::ProfileStore profiles = core::profiles::ProfileStore::make_default();
  core::settings::Settings settings;
  win::app::UiInputs in;

  explicit Window(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string url = "https://site" + std::to_string(i % 97) + ".example/path/" + std::to_string(i) + "?q=talvo";
      const std::uint64_t id = tabs.open("default", false, url, std::nullopt, i == 0);
      tabs.update_tab(id, [&](core::tabs::Tab& t) {
        t.title = "Trang số " + std::to_string(i) + " - một tiêu đề dài vừa phải";
        t.favicon = 3;
        t.thumb = 2;
      });
    }
    in.tabs = &tabs;
    in.profiles = &profiles;
    in.settings = &settings;
    in.layout = {{6, 96, 1268, 698}, 96, {1280, 800}, 1.0};
  }
};

struct Row {
  std::string what;
  std::vector<double> micros;
  std::size_t bytes = 0;
};

template <class F>
void measure(Row& row, F&& f) {
  for (int r = 0; r < kRounds; ++r) {
    const auto start = Clock::now();
    row.bytes = f(r);
    row.micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
}

std::size_t full_push(Window& w) { return core::ipc::receive_script(win::app::build_ui_state(w.in)).size(); }

// A title of the tab in the middle changes, as a loading page's does.
void retitle(Window& w, int round) {
  const auto& list = w.tabs.tabs();
  const std::uint64_t id = list[list.size() / 2].id;
  w.tabs.update_tab(id, [&](core::tabs::Tab& t) { t.title = "Tiêu đề mới " + std::to_string(round); });
}

}  // namespace

int main() {
  std::vector<Row> rows;
  for (int count : {1, 2000}) {
    const std::string n = std::to_string(count) + (count == 1 ? " tab" : " tabs");
    Window w(count);
    Row full{"full state, " + n, {}, 0};
    measure(full, [&](int) { return full_push(w); });
    rows.push_back(std::move(full));
    Row one{"one title changed, " + n, {}, 0};
    measure(one, [&](int r) {
      retitle(w, r);
      return full_push(w);
    });
    rows.push_back(std::move(one));
    win::app::ShellSent sent;
    win::app::next_ui_message(w.in, sent);
    Row delta{"one title changed, delta, " + n, {}, 0};
    measure(delta, [&](int r) {
      retitle(w, r);
      return core::ipc::receive_script(win::app::next_ui_message(w.in, sent)).size();
    });
    rows.push_back(std::move(delta));
    Row switched{"active tab changed, delta, " + n, {}, 0};
    measure(switched, [&](int r) {
      const auto& list = w.tabs.tabs();
      w.tabs.activate(list[static_cast<std::size_t>(r) % list.size()].id);
      return core::ipc::receive_script(win::app::next_ui_message(w.in, sent)).size();
    });
    rows.push_back(std::move(switched));
    Row opened{"one tab opened and closed, delta, " + n, {}, 0};
    measure(opened, [&](int r) {
      const std::uint64_t id = w.tabs.open("default", false, "https://new.example/" + std::to_string(r), std::nullopt, false);
      std::size_t bytes = core::ipc::receive_script(win::app::next_ui_message(w.in, sent)).size();
      w.tabs.close(id);
      bytes += core::ipc::receive_script(win::app::next_ui_message(w.in, sent)).size();
      return bytes;
    });
    rows.push_back(std::move(opened));
  }
  std::printf("%-44s %12s %12s %12s\n", "one push (build + script)", "median ms", "fastest ms", "script KiB");
  for (auto& row : rows) {
    std::sort(row.micros.begin(), row.micros.end());
    std::printf("%-44s %12.3f %12.3f %12.1f\n", row.what.c_str(), row.micros[row.micros.size() / 2] / 1000.0,
                row.micros.front() / 1000.0, static_cast<double>(row.bytes) / 1024.0);
  }
  return 0;
}
