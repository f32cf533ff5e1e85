// The periodic tick and the session save over 5 windows of 400 tabs each, on the fake
// platform: the save (capture, serialise, write, rename), an idle tick (no window due and
// one due), and the quit's saves. Prints the median and fastest time over a number of rounds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app_state_fixture.h"
#include "win/wiring/start/quit.h"
#include "win/app/tabs/session.h"
#include "win/wiring/loop/tick.h"

namespace {

using namespace talvo_browser;
using Clock = std::chrono::steady_clock;

constexpr int kWindows = 5;
constexpr int kTabsPerWindow = 400;
// Samples per step; it must stay above zero, since the report reads the front and the middle of
// each list.
constexpr int kRounds = 30;

struct Timing {
  const char* step;
  std::vector<double> micros;
};

// Adds one sample per call; main repeats the rounds itself, because the steps of a round follow on
// from each other and need a new state each time.
template <class F>
void measure(Timing& t, F&& f) {
  const auto start = Clock::now();
  f();
  t.micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
}

void fill(win::app::BrowserWindow& w, int window) {
  for (int i = 0; i < kTabsPerWindow; ++i) {
    // The remainder spreads 400 tabs over 97 hosts: tabs 3 and 100 are both on site3, and the
    // window number and index keep their addresses distinct.
    const std::string url = "https://site" + std::to_string(i % 97) + ".example/w" + std::to_string(window) + "/" +
                            std::to_string(i) + "?q=talvo";
    const std::uint64_t id = w.tabs.open("default", false, url, std::nullopt, i == 0);
    w.tabs.update_tab(id, [&](core::tabs::Tab& tab) { tab.title = "Trang số " + std::to_string(i); });
  }
}

}  // namespace

int main() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("talvo-tick-bench-" + std::to_string(::getpid()));
  Timing save{"save_session", {}}, idle{"tick, nothing due", {}}, due{"tick, every window due", {}};
  Timing quit{"quit's saves", {}};
  for (int round = 0; round < kRounds; ++round) {
    win::testing::AppStateFixture f{dir};
    f.state.profiles = core::profiles::ProfileStore::make_default();
    fill(f.state.window, 0);
    // Window 0 is the state's own; the other four are parked one by one and filled through the
    // back of the list, 2,000 tabs in all.
    for (int w = 1; w < kWindows; ++w) {
      (void)f.park_window();
      fill(f.state.windows.back(), w);
    }
    measure(save, [&] { win::app::save_session(f.state); });
    // Left untimed: it takes what is already due, so that the idle tick after it does not pay for
    // that.
    win::app::tick(f.state);
    f.clock.advance(1);
    measure(idle, [&] { win::app::tick(f.state); });
    // Now 601 past the untimed tick, by the fixture's clock, with no real waiting.
    f.clock.advance(600);
    measure(due, [&] { win::app::tick(f.state); });
    platform::LoopControl control;
    f.state.quit = true;
    // Last in the round, as the fixture is dropped right after it.
    measure(quit, [&] { win::app::quit(f.state, control); });
  }
  std::filesystem::remove_all(dir);
  std::printf("%d windows of %d tabs\n", kWindows, kTabsPerWindow);
  std::printf("%-24s %12s %12s\n", "step", "median µs", "fastest µs");
  for (Timing* t : {&save, &idle, &due, &quit}) {
    std::sort(t->micros.begin(), t->micros.end());
    // With 30 sorted samples the median shown is index 15, the upper of the middle two.
    std::printf("%-24s %12.1f %12.1f\n", t->step, t->micros[t->micros.size() / 2], t->micros.front());
  }
  return 0;
}
