// The shell page's side of a state push, in the real engine offscreen through the page
// harness, for a window of 1 and of 2,000 tabs (in the strip, and 2,000 in the sidebar's list
// too), each with the whole state and with the delta a
// push sends: one title changed, and Ctrl+Tab: the next tab made active, its message built and
// written (native side), run in the
// page until the strip has laid out the new active tab (page side, timed inside the page on
// its real clock, so the harness's own round trip is left out); and the first whole state a
// page just loaded draws, as after a start with a restored session. Prints the median and
// slowest time over a number of rounds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/ipc/scripts.h"
#include "page_harness.h"
#include "qt_test_support.h"
#include "shell/shell_state.h"

namespace {

using namespace talvo_browser;
using testing::ui::PageHarness;
using testing::ui::ShellState;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 20;
constexpr int kFreshPages = 7;  // each round of the first state loads a page of its own

struct Row {
  std::string what;
  std::vector<double> micros;
};

template <class F>
void measure(Row& row, F&& f) {
  for (int r = 0; r < kRounds; ++r) row.micros.push_back(f(r));
}

template <class F>
double micros_of(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Runs the script as the program does and reads the active tab's box (which waits for style
// and layout); the page's own time in microseconds, or a negative value when the strip does
// not show `active` as the active tab.
double run_in_page(PageHarness& page, const std::string& script, std::uint64_t active, bool vertical) {
  const std::string id = std::to_string(active);
  const std::string strip = vertical ? "#tabs-v" : "#tabs-h";
  const core::json::Value v = page.value(
      "(function(){var now=function(){return Performance.prototype.now.call(performance);};var t0=now();" + script +
      "var e=document.querySelector('" + strip + " .tab.active');var ok=!!e&&e.dataset.id==='" + id +
      "'&&e.getBoundingClientRect().width>0;var t=now()-t0;return ok?t*1000:-1;})()");
  return v.is_number() ? v.get<double>() : -1;
}

void fill(ShellState& s, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string url = "https://site" + std::to_string(i % 97) + ".example/path/" + std::to_string(i);
    s.open(url, "Trang số " + std::to_string(i));
  }
}

void retitle(ShellState& s, int round) {
  const auto& list = s.tabs.tabs();
  s.edit(list[list.size() / 2].id, [&](core::tabs::Tab& t) { t.title = "Tiêu đề mới " + std::to_string(round); });
}

void next_tab(ShellState& s) {
  const auto& list = s.tabs.tabs();
  std::size_t at = 0;
  while (at < list.size() && list[at].id != *s.tabs.active()) ++at;
  s.tabs.activate(list[(at + 1) % list.size()].id);
}

}  // namespace

int main() {
  std::vector<Row> rows;
  // The sidebar's list with 2,000 tabs as well: its layout is not the strip's.
  for (const auto& [count, vertical] : {std::pair{1, false}, std::pair{2000, false}, std::pair{2000, true}}) {
    const std::string n = std::to_string(count) + (count == 1 ? " tab" : " tabs") + (vertical ? " vertical" : "");
    PageHarness page;
    ShellState s;
    s.settings.motion = false;
    if (vertical) s.settings.tab_layout = core::settings::TabLayout::Vertical;
    fill(s, count);
    s.tabs.activate(s.tabs.tabs().front().id);
    page.deliver(s.build());
    page.take_commands();

    // The rows of one way of pushing: `message` is what a push sends after the change.
    const auto push_rows = [&](const std::string& how, const std::function<core::json::Value()>& message) {
      Row title{how + ", one title changed: page, " + n, {}};
      measure(title, [&](int r) {
        retitle(s, r);
        return run_in_page(page, core::ipc::receive_script(message()), *s.tabs.active(), vertical);
      });
      Row native{"Ctrl+Tab, " + how + ": native, " + n, {}};
      Row shown{"Ctrl+Tab, " + how + ": page, " + n, {}};
      for (int r = 0; r < kRounds; ++r) {
        std::string script;
        native.micros.push_back(micros_of([&] {
          next_tab(s);
          script = core::ipc::receive_script(message());
        }));
        shown.micros.push_back(run_in_page(page, script, *s.tabs.active(), vertical));
      }
      return std::vector<Row>{std::move(title), std::move(native), std::move(shown)};
    };
    std::vector<Row> whole = push_rows("whole state", [&] { return s.build(); });
    win::app::ShellSent sent;
    page.deliver(s.next(sent));
    std::vector<Row> delta = push_rows("delta", [&] { return s.next(sent); });
    for (std::size_t i = 0; i < whole.size(); ++i) {
      rows.push_back(std::move(whole[i]));
      rows.push_back(std::move(delta[i]));
    }
    if (!page.take_commands("ready").empty()) std::fprintf(stderr, "the page could not apply a delta\n");
    page.take_commands();

    Row first{"first whole state: page, " + n, {}};
    const std::string script = core::ipc::receive_script(s.build());
    for (int r = 0; r < kFreshPages; ++r) {
      PageHarness fresh;
      first.micros.push_back(run_in_page(fresh, script, *s.tabs.active(), vertical));
    }
    rows.push_back(std::move(first));
  }
  std::printf("%-56s %12s %12s\n", "shell state push", "median ms", "slowest ms");
  for (auto& row : rows) {
    std::sort(row.micros.begin(), row.micros.end());
    if (row.micros.front() < 0) std::fprintf(stderr, "%s: the strip did not show the active tab\n", row.what.c_str());
    std::printf("%-56s %12.3f %12.3f\n", row.what.c_str(), row.micros[row.micros.size() / 2] / 1000.0,
                row.micros.back() / 1000.0);
  }
  std::fflush(stdout);
  testing::qt::end_platform();
  return 0;
}
