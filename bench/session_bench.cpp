// Capture and restore of a large session: 2,000 tabs in 50 groups across 5 profiles.
// Prints the median and fastest time of each step over a number of rounds. The files are
// written and read through the state store (plain, as no data key is loaded here).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/clock.h"
#include "core/tabs/tabs.h"

namespace {

using namespace talvo_browser::core;
using Clock = std::chrono::steady_clock;

constexpr int kTabs = 2000;
constexpr int kGroups = 50;
constexpr int kRounds = 30;

const std::vector<std::string> kProfiles = {"default", "p1", "p2", "p3", "p4"};

// Tabs are dealt to the profiles in turn, which gives each of the five 400 tabs. by_profile keeps
// their ids in opening order, and the groups, pins and split below pick tabs by position in it.
tabs::TabList build(const talvo_browser::core::Clock& clock) {
  tabs::TabList list(clock);
  std::vector<std::vector<std::uint64_t>> by_profile(kProfiles.size());
  for (int i = 0; i < kTabs; ++i) {
    // Tab 7 goes to index 2, the profile "p2".
    const std::size_t p = static_cast<std::size_t>(i) % kProfiles.size();
    const std::string url = "https://site" + std::to_string(i % 97) + ".example/path/" + std::to_string(i) + "?q=talvo";
    const std::uint64_t id = list.open(kProfiles[p], false, url, std::nullopt, i % 50 == 0);
    list.update_tab(id, [&](tabs::Tab& tab) { tab.title = "Trang số " + std::to_string(i) + " — một tiêu đề dài vừa phải"; });
    list.set_space(id, static_cast<std::uint32_t>(i % 3));
    by_profile[p].push_back(id);
  }
  // Ten groups per profile, of eight tabs each; a few pinned tabs per profile.
  for (int g = 0; g < kGroups; ++g) {
    const auto& ids = by_profile[static_cast<std::size_t>(g) % kProfiles.size()];
    // Groups of one profile start 30 positions apart and take 8, so they cannot overlap. Group 7
    // belongs to profile 2 and takes positions 40 to 47; the last groups start at 9 * 30 + 10 =
    // 280 and end at 287, within the 400. Starting at 10 leaves the first positions for the pins
    // and the split.
    const std::size_t first = static_cast<std::size_t>(g / 5) * 30 + 10;
    std::vector<std::uint64_t> members(ids.begin() + static_cast<std::ptrdiff_t>(first),
                                       ids.begin() + static_cast<std::ptrdiff_t>(first + 8));
    list.create_group(members, "Nhóm " + std::to_string(g), std::nullopt);
  }
  for (const auto& ids : by_profile)
    for (int k = 0; k < 3; ++k) list.set_pinned(ids[static_cast<std::size_t>(k)], true);
  // Positions 5 and 6 are neither pinned (0 to 2) nor in a group (10 and up).
  list.split_with(by_profile[0][5], by_profile[0][6]);
  return list;
}

struct Timing {
  const char* step;
  std::vector<double> micros;
};

template <class F>
void measure(Timing& t, F&& f) {
  // The end time is read before push_back runs, so growth of the vector is not measured.
  const auto start = Clock::now();
  f();
  t.micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
}

}  // namespace

int main() {
  ManualClock clock(1'700'000'000'000);
  const tabs::TabList list = build(clock);
  // The process id keeps the files of two simultaneous runs apart.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("talvo-session-bench-" + std::to_string(::getpid()));
  const std::filesystem::path file = dir / "session.json";
  Timing capture{"capture", {}}, serialize{"serialize (text)", {}}, save{"write (session.json)", {}};
  Timing parse{"parse (text)", {}}, load{"read (session.json)", {}}, restore{"restore", {}};
  std::size_t bytes = 0, restored = 0;
  for (int round = 0; round < kRounds; ++round) {
    // These live outside the measured lambdas because each step hands its result to a later one:
    // saved feeds serialize and write, text feeds parse. The order of the steps therefore matters.
    tabs::SavedSession saved;
    std::string text;
    tabs::SavedSession back;
    measure(capture, [&] { saved = list.capture(); });
    measure(serialize, [&] { text = tabs::serialize_saved_session(saved).value(); });
    measure(save, [&] { (void)tabs::save_session(file, saved).value(); });
    measure(parse, [&] { back = tabs::parse_saved_session(text).value(); });
    // Needs the file that the write step has just saved. It replaces the parsed session in back,
    // so restore works on what came from the file.
    measure(load, [&] { back = tabs::load_session(file); });
    // The restored list is a temporary that dies inside the lambda, so its teardown is part of the
    // figure; only the tab count is kept.
    measure(restore, [&] { restored = tabs::TabList::restore(back, kProfiles, false, 0, clock).tabs().size(); });
    bytes = text.size();
  }
  std::filesystem::remove_all(dir);
  std::printf("session of %d tabs, %zu groups, %zu profiles: %zu bytes of session.json, %zu tabs restored\n", kTabs,
              list.groups().size(), kProfiles.size(), bytes, restored);
  std::printf("%-22s %12s %12s\n", "step", "median µs", "fastest µs");
  // Pointers, so that the sort works on the timings themselves. Of 30 sorted samples the median
  // shown is index 15, and the front is the fastest.
  for (Timing* t : {&capture, &serialize, &save, &parse, &load, &restore}) {
    std::sort(t->micros.begin(), t->micros.end());
    std::printf("%-22s %12.1f %12.1f\n", t->step, t->micros[t->micros.size() / 2], t->micros.front());
  }
  return 0;
}
