/*
 * Turns the last process measurement and the open tabs into the report the tasks page shows.
 * build_rows gathers the inputs from the application state, process_rows sorts the processes into
 * rows and adds the tabs left over, and the JSON functions write the result. process_rows works
 * from its arguments alone and touches no shared state. push_task_list sends one report to the
 * tasks pages with a live view, while request_tasks first tries for a new measurement and falls
 * back on the stored data.
 */
#include "win/tasks/report.h"

#include <algorithm>
#include <chrono>

#include "core/omnibox.h"
#include "core/privacy.h"
#include "win/app/chrome/messages.h"
#include "win/multiwin/multiwin.h"
#include "win/tasks/sampling.h"

namespace talvo_browser::win::tasks {
namespace {

using core::json::Value;
using namespace std::chrono_literals;

// The browser group's order of kinds.
constexpr std::array<std::string_view, 9> kBrowserOrder = {"talvo", "ui",      "side",  "browser", "gpu",
                                                           "utility", "aux", "spare", "other"};

// Sort key of a row in the tabs group: position is the tab's index in the tab list, sub is 0 for
// the tab itself and 1 for an embedded frame's process, which then lands below its tab.
struct TabGroupRow {
  std::size_t position = 0;
  int sub = 0;
  TaskRow row;
};

struct KindText {
  std::string_view kind, title, detail;
  bool can_end;
};

// The empty titles are filled in by process_rows: the side apps' names, and a running number for
// utilities. Kind "other" has no entry and takes browser_row's fallback title.
constexpr std::array<KindText, 8> kBrowserKinds = {{
    {"talvo", "Talvo", "Cửa sổ, điều khiển các thẻ, chặn quảng cáo", false},
    {"ui", "Giao diện Talvo", "Thanh tab, thanh địa chỉ, menu", false},
    {"side", "", "Ứng dụng ghim cạnh trang", true},
    {"browser", "Nhân trình duyệt", "Microsoft Edge WebView2 — điều phối mọi trang", false},
    {"gpu", "Đồ hoạ (GPU)", "Vẽ trang, video và hiệu ứng", false},
    {"utility", "", "Mạng, âm thanh, lưu trữ…", false},
    {"aux", "Trang phụ", "Bảng của tiện ích, công cụ nhà phát triển…", true},
    {"spare", "Tiến trình nền", "Tiện ích chạy nền, hoặc dự phòng cho thẻ mở sau", true},
}};

// A kind not in the list gives 9, one past the last index, and so sorts to the end; "gpu" gives 4.
std::size_t browser_order(std::string_view kind) {
  return static_cast<std::size_t>(std::ranges::find(kBrowserOrder, kind) - kBrowserOrder.begin());
}

// Empty text counts as blank too, since all_of holds on an empty range.
bool blank(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; });
}

bool contains(std::span<const std::uint32_t> ids, std::uint32_t id) { return std::ranges::find(ids, id) != ids.end(); }

std::string tab_status(bool unresponsive, bool crashed) {
  // A hang outranks a crash when tabs sharing one process are in different states.
  if (unresponsive) return "unresponsive";
  if (crashed) return "crashed";
  return {};
}

TaskRow process_row(const ProcessRecord& r, std::string kind, const std::unordered_map<std::uint32_t, float>& shares) {
  TaskRow row;
  // The letter keeps process keys apart from tab keys: pid 7 gives "p7", while tab 7 without a
  // process row gives "t7".
  row.key = "p" + std::to_string(r.pid);
  row.kind = std::move(kind);
  row.pid = r.pid;
  row.memory = r.memory;
  // Without a known share cpu stays unset, which cpu_json writes as null, so it is not mistaken
  // for 0.
  if (auto s = shares.find(r.pid); s != shares.end()) row.cpu = s->second;
  return row;
}

TaskRow browser_row(const ProcessRecord& r, std::string_view kind, const std::unordered_map<std::uint32_t, float>& shares) {
  TaskRow row = process_row(r, std::string(kind), shares);
  row.group = "browser";
  for (const KindText& k : kBrowserKinds) {
    if (k.kind != kind) continue;
    row.title = k.title;
    row.detail = k.detail;
    row.can_end = k.can_end;
    return row;
  }
  row.title = "Tiến trình khác";
  return row;
}

std::string join(const std::vector<std::string>& items, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < std::min(count, items.size()); ++i) {
    if (i > 0) out += ", ";
    out += items[i];
  }
  return out;
}

std::string quoted_title(const TaskTab& tab) { return "trong thẻ “" + tab_title(tab) + "”"; }

Value cpu_json(const std::optional<float>& cpu) {
  // The 32-bit share written as the double it is exactly.
  return cpu ? Value(static_cast<double>(*cpu)) : Value(nullptr);
}

}  // namespace

std::string tab_title(const TaskTab& tab) {
  if (!blank(tab.title)) return tab.title;
  if (!tab.host.empty()) return tab.host;
  return "Thẻ mới";
}

TaskTab tab_entry(const core::tabs::Tab& tab, std::optional<std::uint64_t> main_active, std::uint32_t frame_id) {
  TaskTab t;
  t.id = tab.id;
  t.title = tab.title;
  t.internal = core::omnibox::is_internal_url(tab.url);
  t.host = t.internal ? "Talvo" : core::privacy::url_host(tab.url).value_or("");
  // The favicon number goes into the query so that a new picture gets a new address: tab 12 with
  // favicon 3 gives /favicon/12?v=3. Number 0 leaves the address unset.
  if (tab.favicon != 0) t.favicon = "/favicon/" + std::to_string(tab.id) + "?v=" + std::to_string(tab.favicon);
  t.active = main_active && *main_active == tab.id;
  t.sleeping = tab.sleeping;
  t.unresponsive = tab.unresponsive;
  t.crashed = tab.crashed;
  t.audible = tab.audible;
  t.incognito = tab.incognito;
  t.frame_id = frame_id;
  return t;
}

std::vector<TaskTab> task_tabs(app::AppState& app) {
  const app::WindowId main = multiwin::main_window(app);
  // Only the main window's active tab is marked active. That window may be the current one, held
  // in app.window, or one of those in app.windows, so both are searched.
  std::optional<std::uint64_t> main_active;
  if (main == app.window.window_id) {
    main_active = app.window.tabs.active();
  } else {
    for (const app::BrowserWindow& w : app.windows) {
      if (w.window_id == main) main_active = w.tabs.active();
    }
  }
  std::vector<TaskTab> out;
  auto add = [&](const app::BrowserWindow& w) {
    for (const core::tabs::Tab& tab : w.tabs.tabs()) {
      auto view = w.views.find(tab.id);
      // Frame number 0 stands for a tab with no live page; process_rows never matches it to a
      // process.
      out.push_back(tab_entry(tab, main_active, view == w.views.end() || !view->second.web ? 0 : view->second.frame_id));
    }
  };
  add(app.window);
  for (const app::BrowserWindow& w : app.windows) add(w);
  return out;
}

// Each record yields one row. A renderer is tested in a fixed order: tab pages, the browser's
// interface, side apps, embedded frames, then the rest. The first match wins, so a process that
// serves both a tab and a frame embedded in another tab is listed under the tab it hosts.
TaskRows process_rows(std::span<const ProcessRecord> records, std::span<const TaskTab> tabs,
                      std::span<const std::uint32_t> chrome_ids, std::span<const SideAppEntry> side_apps,
                      const std::unordered_map<std::uint32_t, float>& shares) {
  std::vector<TabGroupRow> tab_group;
  std::vector<TaskRow> browser_group;
  std::vector<bool> covered(tabs.size(), false);
  std::size_t utilities = 0;

  for (const ProcessRecord& r : records) {
    if (r.kind == "talvo" || r.kind == "browser" || r.kind == "gpu") {
      browser_group.push_back(browser_row(r, r.kind, shares));
    } else if (r.kind == "utility") {
      TaskRow row = browser_row(r, "utility", shares);
      row.title = "Dịch vụ nền " + std::to_string(++utilities);
      browser_group.push_back(std::move(row));
    } else if (r.kind == "renderer") {
      std::vector<std::size_t> hosted;
      for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i].frame_id != 0 && contains(r.frame_ids, tabs[i].frame_id)) hosted.push_back(i);
      }
      // A shared renderer gets one row, at the place of its first tab. If it hosts the tabs at
      // indexes 0 and 2, the row stands at 0 and lists both ids, and covered keeps the tab at 2
      // from getting a row of its own below.
      if (!hosted.empty()) {
        TaskRow row = process_row(r, "tab", shares);
        row.group = "tabs";
        const TaskTab& first = tabs[hosted.front()];
        row.title = tab_title(first);
        row.detail = hosted.size() == 1 ? first.host
                                        : std::to_string(hosted.size()) + " thẻ dùng chung một tiến trình";
        bool unresponsive = false, crashed = false;
        for (std::size_t i : hosted) {
          row.tabs.push_back(tabs[i].id);
          unresponsive = unresponsive || tabs[i].unresponsive;
          crashed = crashed || tabs[i].crashed;
          covered[i] = true;
        }
        row.status = tab_status(unresponsive, crashed);
        row.can_end = true;
        tab_group.push_back({hosted.front(), 0, std::move(row)});
        continue;
      }
      if (std::ranges::any_of(r.frame_ids, [&](std::uint32_t f) { return contains(chrome_ids, f); })) {
        browser_group.push_back(browser_row(r, "ui", shares));
        continue;
      }
      std::vector<std::string> names;
      for (const SideAppEntry& s : side_apps) {
        if (s.frame_id != 0 && contains(r.frame_ids, s.frame_id)) names.push_back(s.name);
      }
      if (!names.empty()) {
        TaskRow row = browser_row(r, "side", shares);
        row.title = "Thanh bên: " + join(names, names.size());
        browser_group.push_back(std::move(row));
        continue;
      }
      if (!r.embeds.empty()) {
        // The owner is the first tab whose own frame is the top frame of one of the embeds, tried
        // in embed order. When no listed tab matches, the process counts as "aux".
        std::optional<std::size_t> owner;
        for (const app::EmbeddedFrame& e : r.embeds) {
          for (std::size_t i = 0; i < tabs.size() && !owner; ++i) {
            if (e.top_frame_id != 0 && tabs[i].frame_id == e.top_frame_id) owner = i;
          }
          if (owner) break;
        }
        if (!owner) {
          browser_group.push_back(browser_row(r, "aux", shares));
          continue;
        }
        std::vector<std::string> hosts;
        for (const app::EmbeddedFrame& e : r.embeds) {
          if (!e.host.empty() && std::ranges::find(hosts, e.host) == hosts.end()) hosts.push_back(e.host);
        }
        TaskRow row = process_row(r, "embed", shares);
        row.group = "tabs";
        if (hosts.empty()) {
          row.title = "Khung nhúng";
        } else if (hosts.size() <= 3) {
          row.title = "Khung nhúng: " + join(hosts, 3);
        } else {
          // Three hosts are named and the rest counted: five give "a, b, c +2".
          row.title = "Khung nhúng: " + join(hosts, 3) + " +" + std::to_string(hosts.size() - 3);
        }
        row.detail = quoted_title(tabs[*owner]);
        row.tabs = {tabs[*owner].id};
        row.can_end = true;
        tab_group.push_back({*owner, 1, std::move(row)});
        continue;
      }
      // A renderer without any frame is "spare"; one with frames that matched nothing above is
      // "aux".
      browser_group.push_back(browser_row(r, r.frame_ids.empty() ? "spare" : "aux", shares));
    } else {
      browser_group.push_back(browser_row(r, "other", shares));
    }
  }

  for (std::size_t i = 0; i < tabs.size(); ++i) {
    // What remains are tabs that no record hosts, sleeping ones among them. Their rows get no pid,
    // memory or share here.
    if (covered[i]) continue;
    const TaskTab& t = tabs[i];
    TaskRow row;
    row.key = "t" + std::to_string(t.id);
    row.group = "tabs";
    row.title = tab_title(t);
    row.tabs = {t.id};
    if (t.sleeping) {
      row.kind = "sleeping";
      row.detail = "Đang ngủ — không dùng bộ nhớ";
      row.status = "sleeping";
    } else {
      row.kind = "tab";
      row.detail = t.host;
      row.status = tab_status(t.unresponsive, t.crashed);
    }
    tab_group.push_back({i, 0, std::move(row)});
  }

  // Gives the order (0,0), (0,1), (1,0): a tab, its embedded frames, the next tab. The stable sort
  // keeps rows with equal keys in record order, so two embed processes of one tab do not swap
  // places.
  std::ranges::stable_sort(tab_group, [](const TabGroupRow& a, const TabGroupRow& b) {
    return std::pair(a.position, a.sub) < std::pair(b.position, b.sub);
  });
  std::ranges::stable_sort(browser_group, [](const TaskRow& a, const TaskRow& b) {
    return browser_order(a.kind) < browser_order(b.kind);
  });

  TaskRows out;
  for (TabGroupRow& g : tab_group) out.rows.push_back(std::move(g.row));
  for (TaskRow& r : browser_group) out.rows.push_back(std::move(r));
  double cpu = 0;
  bool any_share = false;
  for (const ProcessRecord& r : records) {
    out.totals.memory += r.memory;
    if (auto s = shares.find(r.pid); s != shares.end()) {
      cpu += s->second;
      any_share = true;
    }
  }
  out.totals.processes = records.size();
  out.totals.tabs = tabs.size();
  // The sum is capped at 100, so shares of 60 and 45 report 100. With no share known the total
  // stays unset, which differs from 0.
  if (any_share) out.totals.cpu = static_cast<float>(std::min(cpu, 100.0));
  return out;
}

Value task_row_json(const TaskRow& row) {
  return Value{{"canEnd", row.can_end}, {"cpu", cpu_json(row.cpu)}, {"detail", row.detail},
               {"group", row.group},    {"key", row.key},          {"kind", row.kind},
               {"memory", row.memory},  {"pid", row.pid},          {"status", row.status},
               {"tabs", row.tabs},      {"title", row.title}};
}

Value task_totals_json(const TaskTotals& totals) {
  return Value{{"cpu", cpu_json(totals.cpu)},
               {"memory", totals.memory},
               {"processes", totals.processes},
               {"tabs", totals.tabs}};
}

Value build_rows(app::AppState& app) {
  const std::vector<TaskTab> tabs = task_tabs(app);
  // With the setting off or in safe mode the report still lists the tabs: process_rows without
  // records gives each tab a row of its own and a total of zero processes.
  const bool available = app.settings.tab_memory && !app.safe_mode;
  TaskRows rows;
  if (available) {
    const std::vector<std::uint32_t> chrome = chrome_frame_ids(app);
    std::vector<SideAppEntry> side_apps;
    for (const auto& [id, record] : app.side.apps) {
      if (record.view.web == nullptr) continue;
      // The id serves as the name when the settings do not list the app.
      std::string name = id;
      for (const auto& a : app.settings.side_apps) {
        if (a.id == id) name = a.name;
      }
      side_apps.push_back({record.view.web->frame_number(), std::move(name)});
    }
    rows = process_rows(app.tasks.processes, tabs, chrome, side_apps, app.tasks.cpu.shares);
  } else {
    rows = process_rows({}, tabs, {}, {}, {});
  }
  Value row_list = Value::array();
  for (const TaskRow& r : rows.rows) row_list.push_back(task_row_json(r));
  Value tab_list = Value::array();
  for (const TaskTab& t : tabs) tab_list.push_back(task_row_json(t));
  // "measured" stays false while no process list is stored, even though measuring is available.
  // Safe mode outranks the setting as the reason given.
  return Value{{"type", "tasks"},
               {"available", available},
               {"measured", available && !app.tasks.processes.empty()},
               {"reason", app.safe_mode ? "safeMode" : (available ? "" : "disabled")},
               {"rows", std::move(row_list)},
               {"totals", task_totals_json(rows.totals)},
               {"tabs", std::move(tab_list)}};
}

std::vector<std::uint64_t> find_tasks_page(app::AppState& app) {
  std::vector<std::uint64_t> out;
  auto add = [&out](const app::BrowserWindow& w) {
    for (const core::tabs::Tab& tab : w.tabs.tabs()) {
      if (core::omnibox::internal_page_name(tab.url) != "tasks") continue;
      // A tasks tab without a web object cannot receive a message and is left out, so the result
      // can be empty although such a tab exists.
      if (auto view = w.views.find(tab.id); view != w.views.end() && view->second.web) out.push_back(tab.id);
    }
  };
  add(app.window);
  for (const app::BrowserWindow& w : app.windows) add(w);
  return out;
}

void push_task_list(app::AppState& app) {
  const std::vector<std::uint64_t> pages = find_tasks_page(app);
  // Checked before build_rows, so the frequent calls after each change cost little while no tasks
  // page is open.
  if (pages.empty()) return;
  const Value report = build_rows(app);
  for (std::uint64_t id : pages) app::send_to_view(app, id, report);
}

void request_tasks(app::AppState& app, std::optional<std::uint64_t> view) {
  // True means a measurement is on its way, so nothing is sent from here. Otherwise the stored
  // figures go out at once, to the asking view if there is one, else to the tasks pages.
  if (measure(app, 900ms)) return;
  if (view) {
    app::send_to_view(app, *view, build_rows(app));
  } else {
    push_task_list(app);
  }
}

}  // namespace talvo_browser::win::tasks
