// The internal pages that list many records, in the real engine (offscreen, through the page
// harness): the time from the program starting to build what a page receives until the page's
// first screen of rows is laid out, for lists of growing size.
//
//   build/bench/pages_bench              one run, a table of figures in milliseconds
//   build/bench/pages_bench 30000        only the cases of at most this many records
//   build/bench/pages_bench 30000 history    and only the pages whose name holds the text
//
// The bookmarks are built by the program's own message builder from a tree in memory, so
// their figures include turning the tree into messages; "the whole tree in the page" goes on
// until the last piece is in. The other pages get messages shaped as the program sends them
// (the history page's long lists: every page of 100 rows, as "Xem thêm" asks, all counted).
// "first screen" ends when a forced layout of the page has answered where its last row in
// sight lies.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/bookmarks/bookmarks.h"
#include "core/json/json.h"
#include "page_harness.h"
#include "qt_test_support.h"
#include "win/commands/browsing_data.h"

namespace {

namespace ui = talvo_browser::testing::ui;
namespace bm = talvo_browser::core::bookmarks;
namespace commands = talvo_browser::win::commands;
using talvo_browser::core::json::Value;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

ui::PageOptions page(const char* name) {
  ui::PageOptions o;
  o.url = std::string("talvo://localhost/") + name;
  o.environment = "talvo-content";
  o.ready_command = "pageReady";
  o.width = 1280;
  o.height = 800;
  return o;
}

// The bottom of what the page shows, read after a layout: the rows in sight exist and are placed.
constexpr std::string_view kLaidOut =
    "(function(){var r=document.elementFromPoint(640,760);return document.body.scrollHeight+(r?1:0);})()";

// The median of a few runs of `show` (messages built and delivered), each after `reset`.
double median_ms(ui::PageHarness& h, const std::function<void()>& reset, const std::function<void()>& show) {
  std::vector<double> runs;
  for (int i = 0; i < kRuns; ++i) {
    reset();
    (void)h.eval(kLaidOut);
    const auto start = Clock::now();
    show();
    (void)h.eval(kLaidOut);
    runs.push_back(ms_since(start));
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

std::string site(int i) { return fmt::format("https://trang{}.example/bai-viet/{}", i % 997, i); }

// An imported profile: a few links at the top and the rest in folders of a hundred links,
// ten folders to a parent folder.
bm::Bookmarks nested_tree(int links) {
  bm::Bookmarks tree;
  std::uint64_t id = 1;
  auto link = [&](int i) {
    bm::Bookmark b;
    b.id = id++;
    b.title = fmt::format("Bài viết số {} về ẩm thực đường phố", i);
    b.url = site(i);
    b.added = 1;
    return b;
  };
  int made = 0;
  for (; made < std::min(links, 20); ++made) tree.items.push_back(link(made));
  while (made < links) {
    bm::Bookmark parent;
    parent.id = id++;
    parent.title = fmt::format("Thư mục {}", made);
    for (int f = 0; f < 10 && made < links; ++f) {
      bm::Bookmark folder;
      folder.id = id++;
      folder.title = fmt::format("Chủ đề {}", made);
      for (int k = 0; k < 100 && made < links; ++k) folder.children.push_back(link(made++));
      parent.children.push_back(std::move(folder));
    }
    tree.items.push_back(std::move(parent));
  }
  tree.next_id = id;
  return tree;
}

// Every link at the top level: every row is one of the first screen's candidates.
bm::Bookmarks flat_tree(int links) {
  bm::Bookmarks tree;
  for (int i = 0; i < links; ++i) {
    bm::Bookmark b;
    b.id = static_cast<std::uint64_t>(i) + 1;
    b.title = fmt::format("Bài viết số {} về ẩm thực đường phố", i);
    b.url = site(i);
    b.added = 1;
    tree.items.push_back(std::move(b));
  }
  tree.next_id = static_cast<std::uint64_t>(links) + 1;
  return tree;
}

// Until the first screen: the program's first messages built and delivered. The rest of the
// tree follows (not timed) as the loop would send it.
double bookmarks_ms(ui::PageHarness& h, const bm::Bookmarks& tree, double& all_ms) {
  std::vector<double> first, all;
  for (int i = 0; i < kRuns; ++i) {
    h.deliver(commands::BookmarksFeed(bm::Bookmarks{}).first());
    (void)h.eval(kLaidOut);
    const auto start = Clock::now();
    commands::BookmarksFeed feed(tree);
    h.deliver(feed.first());
    if (auto piece = feed.next()) h.deliver(*piece);
    (void)h.eval(kLaidOut);
    first.push_back(ms_since(start));
    while (auto piece = feed.next()) h.deliver(*piece);
    (void)h.eval(kLaidOut);
    all.push_back(ms_since(start));
  }
  std::sort(first.begin(), first.end());
  std::sort(all.begin(), all.end());
  all_ms = all[all.size() / 2];
  return first[first.size() / 2];
}

constexpr std::int64_t kHourMs = 3'600'000;

Value history_page(int from, int count) {
  Value items = Value::array();
  for (int i = from; i < from + count; ++i) {
    items.push_back(Value{{"url", site(i)},
                          {"title", fmt::format("Trang {} — tin tức hôm nay", i)},
                          {"visitCount", 1 + i % 7},
                          {"lastVisit", ui::kClockStartMs - (i + 1) * kHourMs / 10}});
  }
  return items;
}

// The history page after `pages` pages of 100 rows were asked for, as "Xem thêm" asks.
double history_ms(ui::PageHarness& h, int pages) {
  auto reply = [](Value items, int offset, bool done) {
    return Value{{"type", "history"}, {"items", std::move(items)}, {"query", ""}, {"offset", offset}, {"done", done}};
  };
  return median_ms(
      h, [&] { h.deliver(reply(Value::array(), 0, true)); },
      [&] {
        for (int p = 0; p < pages; ++p) h.deliver(reply(history_page(p * 100, 100), p * 100, p + 1 == pages));
      });
}

Value downloads_message(int count) {
  Value items = Value::array();
  for (int i = 0; i < count; ++i) {
    const bool running = i < 3;
    items.push_back(Value{{"id", count - i},
                          {"url", site(i)},
                          {"path", fmt::format("/home/an/Tải xuống/tệp-{}.pdf", i)},
                          {"file", fmt::format("tệp-{}.pdf", i)},
                          {"received", running ? 1000 * i : 2'000'000},
                          {"total", 2'000'000},
                          {"state", running ? "progress" : "done"},
                          {"error", ""},
                          {"started", ui::kClockStartMs - i * kHourMs / 4},
                          {"ended", ui::kClockStartMs - i * kHourMs / 4 + 5000},
                          {"speed", running ? 50'000 : 0},
                          {"missing", false},
                          {"recent", false}});
  }
  return Value{{"dir", "/home/an/Tải xuống"}, {"items", std::move(items)}, {"now", ui::kClockStartMs}, {"type", "downloads"}};
}

double downloads_ms(ui::PageHarness& h, int count) {
  const Value message = downloads_message(count);
  return median_ms(h, [&] { h.deliver(downloads_message(0)); }, [&] { h.deliver(message); });
}

Value tasks_message(int tabs) {
  Value list = Value::array();
  Value rows = Value::array();
  for (int i = 1; i <= tabs; ++i) {
    list.push_back(Value{{"id", i}, {"title", fmt::format("Trang {}", i)}, {"host", fmt::format("trang{}.example", i)},
                         {"active", i == 1}, {"sleeping", i % 5 == 0}});
    rows.push_back(Value{{"key", fmt::format("t{}", i)}, {"group", "tabs"}, {"kind", i % 5 == 0 ? "sleeping" : "tab"},
                         {"title", fmt::format("Trang {}", i)}, {"detail", ""}, {"tabs", Value::array({i})},
                         {"memory", 40'000'000 + i * 1000}, {"cpu", 0.5}, {"pid", 1000 + i}, {"canEnd", true},
                         {"status", "ok"}});
  }
  return Value{{"type", "tasks"}, {"available", true}, {"measured", true},
               {"totals", Value{{"memory", 1'000'000'000}, {"cpu", 12.5}, {"processes", tabs + 4}}},
               {"tabs", std::move(list)}, {"rows", std::move(rows)}};
}

double tasks_ms(ui::PageHarness& h, int tabs) {
  const Value message = tasks_message(tabs);
  return median_ms(h, [&] { h.deliver(tasks_message(0)); }, [&] { h.deliver(message); });
}

}  // namespace

int main(int argc, char** argv) {
  const long most = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100'000;
  const std::string only = argc > 2 ? argv[2] : "";
  auto wanted = [&](const char* name) { return std::string(name).find(only) != std::string::npos; };
  std::vector<std::pair<std::string, double>> table;
  auto add = [&](std::string what, double ms) {
    fmt::print(stderr, "{}: {:.1f} ms\n", what, ms);
    table.emplace_back(std::move(what), ms);
  };
  if (wanted("bookmarks")) {
    ui::PageHarness h(page("bookmarks"));
    for (int n : {100, 30'000, 100'000}) {
      if (n > most) continue;
      double all = 0;
      add(fmt::format("bookmarks page, {} links in folders", n), bookmarks_ms(h, nested_tree(n), all));
      add(fmt::format("  the whole tree in the page"), all);
      add(fmt::format("bookmarks page, {} links at the top", n), bookmarks_ms(h, flat_tree(n), all));
      add(fmt::format("  the whole tree in the page"), all);
    }
  }
  if (wanted("history")) {
    ui::PageHarness h(page("history"));
    add("history page, first page of 100 rows", history_ms(h, 1));
    for (int rows : {10'000, 100'000}) {
      if (rows <= most) add(fmt::format("history page, {} rows asked for page by page", rows), history_ms(h, rows / 100));
    }
  }
  if (wanted("downloads")) {
    ui::PageHarness h(page("downloads"));
    for (int n : {100, 10'000}) {
      if (n <= most) add(fmt::format("downloads page, {} records", n), downloads_ms(h, n));
    }
  }
  if (wanted("tasks")) {
    ui::PageHarness h(page("tasks"));
    for (int n : {10, 2'000}) {
      if (n <= most) add(fmt::format("task manager, {} tabs", n), tasks_ms(h, n));
    }
  }
  std::size_t width = 0;
  for (const auto& [what, ms] : table) width = std::max(width, what.size());
  fmt::print("{:<{}}  {:>12}\n", "until the first screen is laid out", width, "ms (median)");
  for (const auto& [what, ms] : table) fmt::print("{:<{}}  {:>12.1f}\n", what, width, ms);
  // The engine ends before the process does, as the tests' environment ends it.
  talvo_browser::testing::qt::end_platform();
  return 0;
}
