/*
 * Checks how process measurements become the rows, totals and JSON of the task manager.
 * process_rows is first tested on plain values, where frame ids link a process to tabs, the shell
 * or side apps. The fixture tests then go through build_rows, which takes the same data from the
 * application state, and through the push, request and command paths that bring the report to the
 * tasks pages. Settings and safe mode decide whether measurements are used; the tabs are listed
 * either way.
 */
#include "win/tasks/report.h"

#include <gtest/gtest.h>

#include "core/ipc/cmd.h"
#include "core/json/json.h"
#include "tasks/tasks_fixture.h"
#include "win/commands/commands.h"

namespace talvo_browser::win::tasks {
namespace {

using core::json::Value;
using testing::TasksTest;

// Object keys come out in alphabetical order, which the expected strings in these tests rely on.
std::string compact(const Value& v) { return core::json::to_compact(v).value(); }

// key kind group title detail status canEnd tabs
std::string line(const TaskRow& r) {
  std::string tabs;
  for (auto t : r.tabs) tabs += (tabs.empty() ? "" : ",") + std::to_string(t);
  return r.key + " " + r.kind + " " + r.group + " [" + r.title + "] [" + r.detail + "] " + r.status + " " +
         (r.can_end ? "end" : "-") + " {" + tabs + "}";
}

// Flattening each row to one string lets a single comparison check both the content and the order
// of the table.
std::vector<std::string> lines(const TaskRows& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows.rows) out.push_back(line(r));
  return out;
}

TEST(TabTitle, TitleElseHostElseNewTab) {
  EXPECT_EQ(tab_title({.title = "Tin tức", .host = "a.vn"}), "Tin tức");
  // A title of nothing but white space counts as missing, so the host takes its place.
  EXPECT_EQ(tab_title({.title = " \t\n", .host = "a.vn"}), "a.vn");
  EXPECT_EQ(tab_title({.title = "  ", .host = ""}), "Thẻ mới");
}

// The records are out of order on purpose, and the expected table shows the grouping: rows of tabs
// first, then those of the browser. A tab without a process still gets a row, with a key starting
// with t instead of p.
TEST(ProcessRows, EveryKindGroupedAndOrdered) {
  const std::vector<TaskTab> tabs = {
      {.title = "A", .host = "a.vn", .id = 1, .frame_id = 11},
      {.title = "B", .host = "b.vn", .id = 2, .unresponsive = true, .frame_id = 12},
      {.title = "C", .host = "c.vn", .id = 3, .crashed = true, .frame_id = 13},
      {.title = "", .host = "", .id = 4, .frame_id = 14},
      {.title = "Ngủ", .host = "e.vn", .id = 5, .sleeping = true},
      {.title = "F", .host = "f.vn", .id = 6, .crashed = true},
  };
  // Process 10 lists its frames as 12, 11, 13, yet the row names tabs 1, 2, 3 and takes its title
  // from the first. Its status comes from tab 2, since unresponsive goes before the crashed state
  // of tab 3. Process 13 embeds six different hosts, a.com being repeated, so three are named and
  // the rest become +3. It is listed under tab 4 alone, although c.com sits in the frame of tab 1.
  const std::vector<ProcessRecord> records = {
      {.pid = 50, .kind = "other", .memory = 1},
      {.pid = 40, .kind = "utility"},
      {.pid = 41, .kind = "gpu"},
      {.pid = 42, .kind = "utility"},
      {.pid = 10, .kind = "renderer", .frame_ids = {12, 11, 13}, .memory = 300},  // three tabs
      {.pid = 11, .kind = "renderer", .frame_ids = {99, 77}},                       // the shell and a side app
      {.pid = 12, .kind = "renderer", .frame_ids = {77, 78}},
      {.pid = 13, .kind = "renderer",
       .embeds = {{0, "x.vn"}, {14, "a.com"}, {14, "b.com"}, {14, "a.com"}, {11, "c.com"}, {14, "d.com"}, {14, "e.com"}}},
      {.pid = 14, .kind = "renderer", .embeds = {{55, "z.vn"}}},
      {.pid = 15, .kind = "renderer", .frame_ids = {56}},
      {.pid = 16, .kind = "renderer"},
      {.pid = 17, .kind = "renderer", .embeds = {{14, ""}}},
      {.pid = 18, .kind = "renderer", .frame_ids = {14}},
      {.pid = 100, .kind = "talvo", .memory = 5},
      {.pid = 43, .kind = "browser"},
  };
  // Process 11 holds this frame and a side app's frame; the shell takes precedence, so the row
  // cannot be ended.
  const std::vector<std::uint32_t> chrome = {99};
  // The title of process 12 follows the order of this list, not that of its frame ids 77, 78.
  const std::vector<SideAppEntry> side = {{78, "Zalo"}, {77, "Ghi chú"}};
  // Only two processes have a share. The others get no value instead of zero, which the JSON
  // writes as null.
  const std::unordered_map<std::uint32_t, float> shares = {{10, 0.1f}, {100, 2.5f}};
  const TaskRows rows = process_rows(records, tabs, chrome, side, shares);
  EXPECT_EQ(lines(rows), (std::vector<std::string>{
                             "p10 tab tabs [A] [3 thẻ dùng chung một tiến trình] unresponsive end {1,2,3}",
                             "p18 tab tabs [Thẻ mới] []  end {4}",
                             "p13 embed tabs [Khung nhúng: x.vn, a.com, b.com +3] [trong thẻ “Thẻ mới”]  end {4}",
                             "p17 embed tabs [Khung nhúng] [trong thẻ “Thẻ mới”]  end {4}",
                             "t5 sleeping tabs [Ngủ] [Đang ngủ — không dùng bộ nhớ] sleeping - {5}",
                             "t6 tab tabs [F] [f.vn] crashed - {6}",
                             "p100 talvo browser [Talvo] [Cửa sổ, điều khiển các thẻ, chặn quảng cáo]  - {}",
                             "p11 ui browser [Giao diện Talvo] [Thanh tab, thanh địa chỉ, menu]  - {}",
                             "p12 side browser [Thanh bên: Zalo, Ghi chú] [Ứng dụng ghim cạnh trang]  end {}",
                             "p43 browser browser [Nhân trình duyệt] [Microsoft Edge WebView2 — điều phối mọi trang]  - {}",
                             "p41 gpu browser [Đồ hoạ (GPU)] [Vẽ trang, video và hiệu ứng]  - {}",
                             "p40 utility browser [Dịch vụ nền 1] [Mạng, âm thanh, lưu trữ…]  - {}",
                             "p42 utility browser [Dịch vụ nền 2] [Mạng, âm thanh, lưu trữ…]  - {}",
                             "p14 aux browser [Trang phụ] [Bảng của tiện ích, công cụ nhà phát triển…]  end {}",
                             "p15 aux browser [Trang phụ] [Bảng của tiện ích, công cụ nhà phát triển…]  end {}",
                             "p16 spare browser [Tiến trình nền] [Tiện ích chạy nền, hoặc dự phòng cho thẻ mở sau]  end {}",
                             "p50 other browser [Tiến trình khác] []  - {}",
                         }));
  EXPECT_EQ(rows.rows[0].pid, 10u);
  EXPECT_EQ(rows.rows[0].memory, 300u);
  EXPECT_EQ(rows.rows[0].cpu, 0.1f);
  EXPECT_FALSE(rows.rows[1].cpu);
  // Memory is 300 + 5 + 1. There are 17 rows but 15 processes, because the sleeping tab 5 and the
  // crashed tab 6 have none.
  EXPECT_EQ(rows.totals, (TaskTotals{.memory = 306, .cpu = 2.6f, .processes = 15, .tabs = 6}));
  // The 32-bit share is written as the double it exactly is; a row of an unmeasured tab
  // carries no process.
  EXPECT_EQ(compact(task_row_json(rows.rows[0])),
            R"({"canEnd":true,"cpu":0.10000000149011612,"detail":"3 thẻ dùng chung một tiến trình","group":"tabs",)"
            R"("key":"p10","kind":"tab","memory":300,"pid":10,"status":"unresponsive","tabs":[1,2,3],"title":"A"})");
  EXPECT_EQ(compact(task_row_json(rows.rows[5])),
            R"({"canEnd":false,"cpu":null,"detail":"f.vn","group":"tabs","key":"t6","kind":"tab","memory":0,"pid":0,)"
            R"("status":"crashed","tabs":[6],"title":"F"})");
  // Without any record the tabs are still counted, and the CPU total is null, not 0.
  EXPECT_EQ(compact(task_totals_json(process_rows({}, tabs, {}, {}, {}).totals)),
            R"({"cpu":null,"memory":0,"processes":0,"tabs":6})");
}

struct Report : TasksTest {};

TEST_F(Report, AvailabilityAndTheTabsOfEveryWindow) {
  const std::uint64_t a = tab("https://a.vn/x", 300, true);
  app.window.tabs.update_tab(a, [](core::tabs::Tab& t) {
    t.title = "A";
    t.favicon = 3;
  });
  // One of the application's own pages: it is reported as internal, under the host name Talvo.
  const std::uint64_t settings = tab("https://talvo.localhost/settings", 301);
  const app::WindowId other = f.park_window();
  // Opened in the parked window, to show that the report covers more than the current one.
  const std::uint64_t far = app.windows[0].tabs.open("default", true, "https://far.vn/", std::nullopt, true);
  (void)other;
  answer({{.pid = 300, .kind = "renderer", .frame_ids = {frame_of(a)}, .memory = 7}});

  Value report = build_rows(app);
  EXPECT_EQ(report["available"], true);
  EXPECT_EQ(report["measured"], true);
  EXPECT_EQ(report["reason"], "");
  ASSERT_EQ(report["tabs"].size(), 3u);
  EXPECT_EQ(compact(report["tabs"][0]),
            fmt::format(R"({{"active":true,"audible":false,"crashed":false,"favicon":"/favicon/{0}?v=3","host":"a.vn",)"
                        R"("id":{0},"incognito":false,"internal":false,"sleeping":false,"title":"A","unresponsive":false}})",
                        a));
  EXPECT_EQ(report["tabs"][1]["host"], "Talvo");
  EXPECT_EQ(report["tabs"][1]["internal"], true);
  EXPECT_EQ(report["tabs"][2]["id"], far);
  EXPECT_EQ(report["tabs"][2]["incognito"], true);
  EXPECT_EQ(report["rows"][0]["key"], "p300");
  // The answer did not include a process for the settings tab, so it falls back to a row of its
  // own.
  EXPECT_EQ(report["rows"][1]["key"], "t" + std::to_string(settings));
  EXPECT_EQ(report["totals"]["processes"], 2);

  // Measuring off: every tab still listed, nothing measured.
  app.settings.tab_memory = false;
  // The earlier answer is still held in app.tasks; turning the setting off is enough to keep it
  // out of the rows and totals.
  report = build_rows(app);
  EXPECT_EQ(report["available"], false);
  EXPECT_EQ(report["measured"], false);
  EXPECT_EQ(report["reason"], "disabled");
  EXPECT_EQ(compact(report["totals"]), R"({"cpu":null,"memory":0,"processes":0,"tabs":3})");
  ASSERT_EQ(report["rows"].size(), 3u);
  EXPECT_EQ(report["rows"][0]["key"], "t" + std::to_string(a));
  app.safe_mode = true;
  // Turned back on so that safe mode is the only reason left.
  app.settings.tab_memory = true;
  EXPECT_EQ(build_rows(app)["reason"], "safeMode");
  // Available without an answer yet.
  app.safe_mode = false;
  app.tasks.processes.clear();
  report = build_rows(app);
  // Not measured with an empty reason means that the answer is still to come, unlike the two cases
  // above where measuring is off.
  EXPECT_EQ(report["measured"], false);
  EXPECT_EQ(report["reason"], "");
}

TEST_F(Report, DeliveredOnceBuiltToEveryTasksPageWithAView) {
  const std::uint64_t page1 = tab("https://talvo.localhost/tasks", 0, true);
  const std::uint64_t page2 = tab("https://talvo.localhost/tasks?x", 0);
  app.window.tabs.open("default", false, "https://talvo.localhost/tasks", std::nullopt, false);  // no view
  (void)tab("https://a.vn/");
  // The address with a query counts as a tasks page too. The tab without a view is left out, as
  // there is nothing to run a script in.
  EXPECT_EQ(find_tasks_page(app), (std::vector<std::uint64_t>{page1, page2}));
  push_task_list(app);
  for (std::uint64_t id : {page1, page2}) {
    const auto& run = fake_view(*app.window.views.at(id).web).scripts_run();
    ASSERT_EQ(run.size(), 1u);
    EXPECT_NE(run[0].find(R"("type":"tasks")"), std::string::npos);
  }
  // A request while measuring is off answers the asking page alone, at once.
  app.settings.tab_memory = false;
  // No measurement will follow while measuring is off, so the reply cannot wait for one. The first
  // page keeps its single script and the second gets another.
  request_tasks(app, page2);
  EXPECT_EQ(fake_view(*app.window.views.at(page1).web).scripts_run().size(), 1u);
  EXPECT_EQ(fake_view(*app.window.views.at(page2).web).scripts_run().size(), 2u);
}

TEST_F(Report, TheTasksCommandsReachTheTaskManager) {
  using commands::CmdSource;
  // Commands come from the shell unless a test names a page as the source, as pageReady does so
  // that the reply goes to that tab.
  auto run = [&](std::string_view text, CmdSource source = CmdSource::Shell) {
    commands::handle_cmd(app, core::ipc::parse_cmd(text).value(), source);
  };
  const std::uint64_t page = tab("https://talvo.localhost/tasks", 0, true);
  // Gives the measurement a process tree to list, with the application as its only entry.
  f.processes.tree = {{.pid = f.processes.self, .parent = 1, .image = "talvo-browser"}};
  run(R"({"cmd":"pageReady","page":"tasks"})", CmdSource::page(page));
  const auto& scripts = fake_view(*app.window.views.at(page).web).scripts_run();
  // The order matters here: the ui message comes first, then a task list built from what is
  // already known.
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_NE(scripts[0].find(R"("type":"ui")"), std::string::npos);
  EXPECT_NE(scripts[1].find(R"("type":"tasks")"), std::string::npos);
  EXPECT_EQ(f.processes.listed, 1);  // and a measurement asked for
  // The measurement comes back as an event on the queue and not within the command.
  EXPECT_EQ(posted.take_of<app::AppEvent::Memory>().size(), 1u);

  // Process 0 is refused, so the log line proves that the command arrived without anything being
  // stopped.
  run(R"({"cmd":"taskEndProcess","pid":0})");
  EXPECT_EQ(messages().back(), "từ chối dừng tiến trình 0: không phải tiến trình trang đang chạy");
  const std::uint64_t other = tab("https://a.vn/", 300);
  // Makes stopTab act at once, with no measurement or tick needed. The tab is in the background,
  // so it stays asleep instead of being woken again.
  app.settings.tab_memory = false;
  run(fmt::format(R"({{"cmd":"stopTab","id":{}}})", other));
  EXPECT_TRUE(tab_of(other).sleeping);
}

}  // namespace
}  // namespace talvo_browser::win::tasks
