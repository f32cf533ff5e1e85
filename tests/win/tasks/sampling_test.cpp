/*
 * Checks how a listing of processes turns into CPU shares, per-tab memory and watchdog candidates.
 * The first tests call the calculations directly with hand-made rows; those on the Sampling
 * fixture use a fake process list and a clock moved by hand. There measure lists the processes and
 * posts the rows as an event, and the test itself hands rows to on_process_infos, which ends the
 * request and updates the tabs and the watchdog. Steps inside a test build on the state earlier
 * ones left behind, so their order matters.
 */
#include "win/tasks/sampling.h"

#include <gtest/gtest.h>

#include "core/runstate.h"
#include "tasks/tasks_fixture.h"
#include "win/app/tabs/recovery.h"

namespace talvo_browser::win::tasks {
namespace {

using namespace std::chrono_literals;
using platform::ProcessEntry;
using testing::TasksTest;

// The image name marks a process as the engine's. Rows without it, such as the updater below, are
// left out even when the program is their parent.
constexpr std::string_view kEngine = platform::kPageProcessImage;

TEST(CollectProcessInfos, KindsAndFramesFromTheTree) {
  // Frame 2 is listed twice and frame 7 has pid 0, a view with no process: the repeat must
  // collapse and frame 7 must reach no record.
  const std::vector<ViewProcess> views = {{1, 300}, {2, 300}, {5, 301}, {2, 300}, {7, 0}};
  const std::vector<ProcessEntry> tree = {
      {.pid = 100, .parent = 1, .image = "talvo-browser", .memory = 9, .cpu_time = 8},
      {.pid = 200, .parent = 100, .start_time = 20, .type = "zygote", .image = std::string(kEngine)},
      {.pid = 210, .parent = 100, .type = "gpu-process", .image = std::string(kEngine)},
      {.pid = 220, .parent = 100, .type = "utility", .image = std::string(kEngine)},
      {.pid = 230, .parent = 100, .image = "talvo-updater"},  // a program of its own
      {.pid = 201, .parent = 200, .type = "zygote", .image = std::string(kEngine)},
      {.pid = 300, .parent = 201, .start_time = 30, .type = "zygote", .image = std::string(kEngine), .memory = 5},
      {.pid = 301, .parent = 201, .type = "zygote", .image = std::string(kEngine)},
      {.pid = 302, .parent = 201, .type = "zygote", .image = std::string(kEngine)},  // a spare
      {.pid = 303, .parent = 100, .type = "renderer", .image = std::string(kEngine)},
  };
  // The type alone does not settle the kind. Zygote 200 hangs directly under the program and is
  // "other", while 201, whose parent is itself a zygote, counts as a renderer, and so do its
  // children. Records keep the order of the tree, and as 230 is dropped, index 5 below is pid 300,
  // 6 is 301 and 7 is 302.
  const std::vector<ProcessRecord> got = collect_process_infos(views, tree);
  std::vector<std::pair<std::uint32_t, std::string>> kinds;
  for (const auto& r : got) kinds.emplace_back(r.pid, r.kind);
  EXPECT_EQ(kinds, (std::vector<std::pair<std::uint32_t, std::string>>{{100, "talvo"},
                                                                       {200, "other"},
                                                                       {210, "gpu"},
                                                                       {220, "utility"},
                                                                       {201, "renderer"},
                                                                       {300, "renderer"},
                                                                       {301, "renderer"},
                                                                       {302, "renderer"},
                                                                       {303, "renderer"}}));
  EXPECT_EQ(got[0].memory, 9u);
  EXPECT_EQ(got[0].cpu_time, 8u);
  EXPECT_EQ(got[5].frame_ids, (std::vector<std::uint32_t>{1, 2}));  // each frame once, in view order
  EXPECT_EQ(got[5].start_time, 30u);
  EXPECT_EQ(got[6].frame_ids, (std::vector<std::uint32_t>{5}));
  EXPECT_TRUE(got[7].frame_ids.empty());
  // Views alone make no records; each record comes from a process in the tree.
  EXPECT_TRUE(collect_process_infos(views, {}).empty());
}

TEST(SampleCpu, SharesNeedTwoSamplesAFifthOfASecondApart) {
  CpuSampler s;
  const Instant t0{std::chrono::seconds(100)};
  // Times are in units of 100 ns, so 10'000'000 is one second of CPU.
  std::vector<ProcessRecord> r = {{.pid = 7, .cpu_time = 1'000'000}, {.pid = 8, .cpu_time = 50}};
  sample_cpu(s, r, t0, 2);
  EXPECT_TRUE(s.shares.empty());  // nothing to compare with yet
  // One second later, 0.5 s of CPU on two processors: 25 %.
  r = {{.pid = 7, .cpu_time = 6'000'000}, {.pid = 8, .cpu_time = 10}};
  // Pid 7 used 6'000'000 - 1'000'000 = 5'000'000 units. Two processors offer 20'000'000 in that
  // second, hence 25 %. Pid 8 fell from 50 to 10, and an unsigned difference would have wrapped to
  // a huge share.
  sample_cpu(s, r, t0 + 1s, 2);
  ASSERT_TRUE(s.shares.contains(7));
  EXPECT_EQ(s.shares.at(7), 25.0f);
  EXPECT_FALSE(s.shares.contains(8));  // its time went back: no share this time
  // 0.1 s later: samples and shares stay as they were.
  r = {{.pid = 7, .cpu_time = 9'000'000}};
  sample_cpu(s, r, t0 + 1100ms, 2);
  EXPECT_EQ(s.shares.at(7), 25.0f);
  // The sample must stay with the share: had 9'000'000 been stored here, the next share would
  // start from the wrong base.
  EXPECT_EQ(s.samples.at(7).cpu_time, 6'000'000u);
  EXPECT_FALSE(s.samples.contains(8));  // absent from the answer: gone
  // Capped at 100; one processor when the system reports none.
  r = {{.pid = 7, .cpu_time = 99'000'000}};
  // Measured from the sample at 1 s: 93'000'000 units in one second on one processor would be 930
  // %, so the cap applies. The processor count of 0 must not end up as a divisor.
  sample_cpu(s, r, t0 + 2s, 0);
  EXPECT_EQ(s.shares.at(7), 100.0f);
}

TEST(TabMemory, ARenderersBytesSplitOverItsTabsInWholeMiB) {
  const std::vector<TaskTab> tabs = {{.id = 1, .frame_id = 11}, {.id = 2, .frame_id = 12}, {.id = 3, .frame_id = 13},
                                     {.id = 4, .frame_id = 14}, {.id = 5, .frame_id = 15}, {.id = 6, .frame_id = 0}};
  const std::vector<ProcessRecord> records = {
      {.pid = 1, .kind = "renderer", .frame_ids = {11, 12, 13}, .memory = 10u << 20},
      {.pid = 2, .kind = "renderer", .frame_ids = {14}, .memory = 3u << 19},  // 1.5 MiB
      {.pid = 3, .kind = "renderer", .frame_ids = {15, 0}, .memory = 0},
      {.pid = 4, .kind = "gpu", .frame_ids = {16}, .memory = 99u << 20},
  };
  // 10 MiB over three tabs is 3 each and 1.5 MiB becomes 1, so fractions are dropped. Tab 5 shows
  // 1 although its renderer reports 0 bytes: a matched tab never shows less than 1. Tab 6 has
  // frame 0, which means no frame, so it gets no entry even though a record lists 0.
  EXPECT_EQ(tab_memory(records, tabs), (std::map<std::uint64_t, std::uint32_t>{{1, 3}, {2, 3}, {3, 3}, {4, 1}, {5, 1}}));
}

TEST(IsPageRenderer, OnlyRenderersDrawingNoneOfTheProgramsPages) {
  const std::vector<ProcessRecord> records = {
      {.pid = 100, .kind = "talvo"},
      {.pid = 1, .kind = "browser"},
      {.pid = 2, .kind = "gpu"},
      {.pid = 3, .kind = "utility"},
      {.pid = 4, .kind = "renderer", .frame_ids = {10, 99}},  // a tab and the shell
      {.pid = 5, .kind = "renderer", .frame_ids = {10}},
      {.pid = 6, .kind = "renderer"},
  };
  const std::vector<std::uint32_t> chrome = {99};
  // Pid 4 is refused because a single frame of the program's own is enough, even beside a tab. Pid
  // 6 draws nothing and still passes. Pids 0 and 7 are in no record, and an unknown pid is not a
  // page renderer.
  const std::pair<std::uint32_t, bool> cases[] = {{0, false}, {100, false}, {1, false}, {2, false}, {3, false},
                                                  {4, false}, {5, true},    {6, true},  {7, false}};
  for (auto [pid, expected] : cases) EXPECT_EQ(is_page_renderer(records, chrome, pid), expected) << pid;
}

// Adds access to the rows measure posted, one inner vector for each answer. Posting alone changes
// no tab; a test has to pass the rows to on_process_infos.
struct Sampling : TasksTest {
  std::vector<std::vector<ProcessRecord>> answers() {
    std::vector<std::vector<ProcessRecord>> out;
    for (auto& m : posted.take_of<app::AppEvent::Memory>()) out.push_back(std::move(m.rows));
    return out;
  }
};

TEST_F(Sampling, MeasureAsksAtMostOnceAndNeverWhenSwitchedOff) {
  f.processes.tree = {{.pid = f.processes.self, .parent = 1, .image = "talvo-browser"}};
  // True means that an answer is on its way, from this call or from an earlier one still in
  // flight.
  EXPECT_TRUE(measure(app, 300ms));
  EXPECT_EQ(f.processes.listed, 1);
  EXPECT_EQ(answers().size(), 1u);
  // The first request of a run is marked at risk; the frames mark is put back afterwards.
  EXPECT_EQ(app.risk, core::runstate::kRiskMemory);
  EXPECT_EQ(core::runstate::load(core::runstate::path(app.data_dir)).risk, "memory");
  EXPECT_EQ(app.page_frames, app::PageFrames::Done);

  // Still in flight (no answer taken): the same answer serves, for 15 s.
  f.clock.advance(14'999);
  EXPECT_TRUE(measure(app, 0ms));
  EXPECT_EQ(f.processes.listed, 1);
  // Even an empty answer ends the request; otherwise the calls below would be served by the one in
  // flight.
  on_process_infos(app, {});
  EXPECT_FALSE(app.tasks.measure_in_flight);
  // Answered: the minimum interval counts from the last request.
  EXPECT_FALSE(measure(app, 15s));
  EXPECT_TRUE(measure(app, 14s));
  EXPECT_EQ(f.processes.listed, 2);

  // Clears the request in flight, which would make measure return true, and the risk mark, so that
  // the last line can show that a refused call sets none.
  app.tasks = {};
  app.risk = {};
  app.settings.tab_memory = false;
  EXPECT_FALSE(measure(app, 0ms));
  // Switched back on so that safe mode alone explains the next refusal.
  app.settings.tab_memory = true;
  app.safe_mode = true;
  EXPECT_FALSE(measure(app, 0ms));
  EXPECT_EQ(f.processes.listed, 2);
  EXPECT_TRUE(app.risk.empty());
}

TEST_F(Sampling, AnAnswerSetsTabMemoryRenderersAndTheWatchdog) {
  const std::uint64_t a = tab("https://a.vn/", 300, true);
  const std::uint64_t b = tab("https://b.vn/", 300);
  const std::uint64_t sleeping = tab("https://c.vn/", 301);
  app.window.tabs.update_tab(sleeping, [](core::tabs::Tab& t) {
    t.sleeping = true;
    t.memory_mb = 40;
  });
  app.window.tabs.update_tab(b, [](core::tabs::Tab& t) { t.unresponsive = true; });
  const std::uint32_t fa = frame_of(a), fb = frame_of(b), fc = frame_of(sleeping);
  std::vector<ProcessRecord> records = {{.pid = f.processes.self, .kind = "talvo"},
                                        {.pid = 300, .kind = "renderer", .frame_ids = {fa, fb}, .memory = 8u << 20, .start_time = 77},
                                        {.pid = 301, .kind = "renderer", .frame_ids = {fc}, .memory = 4u << 20}};
  // The 8 MiB of renderer 300 split into 4 for each of its two tabs. The sleeping tab drops from
  // 40 to 0 although 301 still holds 4 MiB, yet it keeps its entry in tab_renderers.
  on_process_infos(app, records);
  EXPECT_EQ(tab_of(a).memory_mb, 4u);
  EXPECT_EQ(tab_of(b).memory_mb, 4u);
  EXPECT_EQ(tab_of(sleeping).memory_mb, 0u);
  EXPECT_EQ(app.tasks.tab_renderers, (std::map<std::uint64_t, std::uint32_t>{{a, 300}, {b, 300}, {sleeping, 301}}));
  EXPECT_EQ(app.tasks.processes, records);
  // The hanging tab's renderer first, the active tab's second, each with its start time.
  EXPECT_EQ(app.watchdog->window.load(), app.window.main_window->id());
  EXPECT_EQ(app.watchdog->candidate1.load(), 300u);
  EXPECT_EQ(app.watchdog->start1.load(), 77u);
  EXPECT_EQ(app.watchdog->candidate2.load(), 300u);

  // 90 s after the answer the data is stale: no candidates.
  f.clock.advance(89'999);
  // Moving the clock changes nothing by itself; the candidates are judged anew at each publish.
  // 89'999 ms is still fresh, and 90'000 ms exactly is already stale.
  publish_watchdog_target(app);
  EXPECT_EQ(app.watchdog->candidate1.load(), 300u);
  f.clock.advance(1);
  publish_watchdog_target(app);
  EXPECT_EQ(app.watchdog->candidate1.load(), 0u);
  EXPECT_EQ(app.watchdog->candidate2.load(), 0u);
}

TEST_F(Sampling, WithFramesOffNoTabIsMatched) {
  const std::uint64_t a = tab("https://a.vn/", 300, true);
  app.window.tabs.update_tab(a, [](core::tabs::Tab& t) { t.memory_mb = 12; });
  // The renderer is in the tree with 1 GiB, so a match would show at once as 1024 in place of the
  // tab's 12.
  f.processes.tree = {{.pid = f.processes.self, .parent = 1, .image = "talvo-browser"},
                      {.pid = 300, .parent = f.processes.self, .type = "renderer", .image = std::string(kEngine), .memory = 1u << 30}};
  app.page_frames = app::PageFrames::Off;
  ASSERT_TRUE(measure(app, 0ms));
  auto got = answers();
  ASSERT_EQ(got.size(), 1u);
  // Row 0 is the program itself, row 1 the renderer. Its record is still there, only without
  // frames, so the tab keeps its old figure and the watchdog gets no active candidate.
  EXPECT_TRUE(got[0][1].frame_ids.empty());
  on_process_infos(app, std::move(got[0]));
  EXPECT_EQ(tab_of(a).memory_mb, 12u);
  EXPECT_TRUE(app.tasks.tab_renderers.empty());
  EXPECT_EQ(app.watchdog->candidate2.load(), 0u);
}

TEST_F(Sampling, ChromeFramesAreEveryWindowsShellAndPopup) {
  // Afterwards app.windows holds a second window beside app.window; the ids list the current
  // window first, shell before popup.
  f.park_window();
  const std::vector<std::uint32_t> ids = chrome_frame_ids(app);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{app.window.shell_view->frame_number(), app.window.popup_view->frame_number(),
                                             app.windows[0].shell_view->frame_number(),
                                             app.windows[0].popup_view->frame_number()}));
}

}  // namespace
}  // namespace talvo_browser::win::tasks
