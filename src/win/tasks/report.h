#pragma once
// The task report: the rows of processes and tabs that the tasks page shows, with their
// titles, what may be ended, the order and the totals; and its delivery to every open tasks
// page.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/json/value.h"
#include "core/tabs/tab.h"
#include "win/state/fwd.h"
#include "win/tasks/task_row.h"
#include "win/state/task_state.h"

namespace talvo_browser::win::tasks {

// An open side-panel app with a main frame.
struct SideAppEntry {
  std::uint32_t frame_id = 0;
  std::string name;
};

struct TaskRow {
  std::string key;    // "p" + pid, or "t" + tab id for a tab without measured process
  std::string group;  // "tabs" or "browser"
  std::string kind;
  std::uint32_t pid = 0;
  std::string title;
  std::string detail;
  std::uint64_t memory = 0;
  std::optional<float> cpu;
  std::vector<std::uint64_t> tabs;
  std::string status;  // "", "unresponsive", "crashed" or "sleeping"
  bool can_end = false;
  friend bool operator==(const TaskRow&, const TaskRow&) = default;
};

struct TaskTotals {
  std::uint64_t memory = 0;
  std::optional<float> cpu;
  std::uint64_t processes = 0;
  std::uint64_t tabs = 0;
  friend bool operator==(const TaskTotals&, const TaskTotals&) = default;
};

struct TaskRows {
  std::vector<TaskRow> rows;
  TaskTotals totals;
};

// The title a row shows for a tab: its title unless blank, else its host, else "Thẻ mới".
std::string tab_title(const TaskTab& tab);

// The tab as the report lists it; `main_active` is the main window's active tab.
TaskTab tab_entry(const core::tabs::Tab& tab, std::optional<std::uint64_t> main_active, std::uint32_t frame_id);

// Every tab: the current window's first, then the parked windows' in their order.
std::vector<TaskTab> task_tabs(app::AppState& app);

// The rows and totals of the records (all of them, none when nothing was measured).
TaskRows process_rows(std::span<const ProcessRecord> records, std::span<const TaskTab> tabs,
                      std::span<const std::uint32_t> chrome_ids, std::span<const SideAppEntry> side_apps,
                      const std::unordered_map<std::uint32_t, float>& shares);

core::json::Value task_row_json(const TaskRow& row);
core::json::Value task_totals_json(const TaskTotals& totals);

// The whole report {"type":"tasks", ...}.
core::json::Value build_rows(app::AppState& app);

// The tabs showing the tasks page, with a content view, in every window.
std::vector<std::uint64_t> find_tasks_page(app::AppState& app);

// Builds the report once and sends it to every open tasks page; nothing when none is open.
void push_task_list(app::AppState& app);

// A page's request: a new measurement when one may be asked for (its answer is pushed),
// else the report at once to the asking view, or to every tasks page without one.
void request_tasks(app::AppState& app, std::optional<std::uint64_t> view);

}  // namespace talvo_browser::win::tasks
