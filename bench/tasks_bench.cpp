// Costs of the task manager:
//  - the collecting job that runs on its worker: reading a process tree of the program and 20
//    engine processes (a /proc-like folder on disk, so the figures of the machine running the
//    benchmark do not change it) and turning it into records;
//  - the report's rows and their JSON for 200 tabs, half of them sharing renderers, which the
//    UI thread builds for every push to a tasks page.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/posix/proc_tree.h"
#include "win/tasks/report.h"
#include "win/tasks/sampling.h"

namespace talvo_browser::win::tasks {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

// The program (pid 100), its zygote and 20 engine processes below it.
fs::path make_tree() {
  fs::path root = fs::temp_directory_path() / fmt::format("talvo-tasks-bench-{}", ::getpid());
  fs::remove_all(root);
  auto add = [&](std::uint32_t pid, std::uint32_t parent, std::string_view type) {
    fs::path dir = root / std::to_string(pid);
    fs::create_directories(dir);
    write(dir / "stat", fmt::format("{} (QtWebEngineProc) S {} 1 1 0 -1 0 0 0 0 0 40 20 0 0 20 0 8 0 {} 1 1 0\n", pid,
                                    parent, 5000 + pid));
    std::string cmdline = "/usr/lib/qt6/libexec/QtWebEngineProcess";
    cmdline.push_back('\0');
    if (!type.empty()) cmdline += fmt::format("--type={}", type);
    write(dir / "cmdline", cmdline);
    write(dir / "statm", "5000 2500 800 0 0 0 0\n");
    write(dir / "smaps_rollup", "Rss: 9000 kB\nPrivate_Clean: 100 kB\nPrivate_Dirty: 4000 kB\nSwap: 0 kB\n");
    fs::create_symlink("/usr/lib/qt6/libexec/QtWebEngineProcess", dir / "exe");
  };
  add(100, 1, "");
  add(200, 100, "zygote");
  add(201, 200, "zygote");
  for (std::uint32_t i = 0; i < 19; ++i) add(300 + i, 201, "zygote");
  return root;
}

void BM_CollectJob(benchmark::State& state) {
  const fs::path root = make_tree();
  std::vector<ViewProcess> views;
  for (std::uint32_t i = 0; i < 40; ++i) views.push_back({i + 1, 300 + i % 19});
  for (auto _ : state) {
    std::vector<platform::ProcessEntry> tree = platform::posix::read_descendants(root, 100);
    std::vector<ProcessRecord> records = collect_process_infos(views, tree);
    benchmark::DoNotOptimize(records);
  }
  fs::remove_all(root);
}
BENCHMARK(BM_CollectJob)->Unit(benchmark::kMicrosecond);

void BM_RowsFor200Tabs(benchmark::State& state) {
  std::vector<TaskTab> tabs;
  std::vector<ProcessRecord> records = {{.pid = 100, .kind = "talvo", .memory = 1u << 28}};
  std::unordered_map<std::uint32_t, float> shares;
  for (std::uint32_t i = 0; i < 200; ++i) {
    tabs.push_back({.title = fmt::format("Trang {}", i), .host = fmt::format("site{}.vn", i), .id = 1000 + i,
                    .frame_id = i + 1});
  }
  for (std::uint32_t r = 0; r < 150; ++r) {
    ProcessRecord rec{.pid = 300 + r, .kind = "renderer", .memory = 50u << 20};
    rec.frame_ids.push_back(r + 1);
    if (r < 50) rec.frame_ids.push_back(r + 151);  // the last 50 tabs share a renderer
    records.push_back(std::move(rec));
    shares[300 + r] = 0.5f;
  }
  const std::vector<std::uint32_t> chrome = {9001, 9002};
  for (auto _ : state) {
    TaskRows rows = process_rows(records, tabs, chrome, {}, shares);
    core::json::Value list = core::json::Value::array();
    for (const TaskRow& row : rows.rows) list.push_back(task_row_json(row));
    for (const TaskTab& t : tabs) list.push_back(task_row_json(t));
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_RowsFor200Tabs)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace talvo_browser::win::tasks

BENCHMARK_MAIN();
