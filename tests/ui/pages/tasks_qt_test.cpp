// The tasks page in the real engine: what a report draws, what the actions send, and when the
// page asks for a report.

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "page_harness.h"

namespace talvo_browser::testing::ui {
namespace {

using core::json::Value;

// Drives the tasks page through a page harness and checks it from outside. A test builds a report
// as JSON, hands it over with deliver, then reads the resulting DOM or drains the commands the
// page sent with take_commands. Tabs and rows are separate lists tied by tab id, so a change to
// one in report() must be matched in the other. Time moves by explicit advance calls, which lets
// the timing checks land on an exact millisecond. The expected strings follow from the figures in
// report(), so changing a number there changes assertions in several tests.
constexpr std::uint64_t kMiB = 1048576;

// Every flag starts false and the favicon null; report() then switches on just the states it
// needs.
Value tab(std::uint64_t id, std::string title, std::string host) {
  return Value{{"id", id},          {"title", std::move(title)}, {"host", std::move(host)}, {"favicon", nullptr},
               {"active", false},   {"sleeping", false},         {"unresponsive", false},   {"crashed", false},
               {"audible", false},  {"incognito", false},        {"internal", false}};
}

// cpu is a Value rather than a number so that a row can carry null, which is drawn as a dash,
// while 0.0 is drawn as 0%. Rows without a process pass pid 0 and memory 0. The order of tabs
// matters: the first id becomes the row's main line and the rest become sub-lines.
Value row(std::string key, std::string group, std::string kind, std::uint32_t pid, std::string title,
          std::string detail, std::uint64_t memory, Value cpu, std::vector<std::uint64_t> tabs, std::string status,
          bool can_end) {
  return Value{{"key", std::move(key)},   {"group", std::move(group)},   {"kind", std::move(kind)},
               {"pid", pid},              {"title", std::move(title)},   {"detail", std::move(detail)},
               {"memory", memory},        {"cpu", std::move(cpu)},       {"tabs", std::move(tabs)},
               {"status", std::move(status)}, {"canEnd", can_end}};
}

// Three tabs sharing one renderer, a hanging tab, a crashed one, a sleeping one, and the
// browser's own processes.
Value report() {
  // Ids run from 1 to 6 and are what the rows refer to, while the assignments below use indexes,
  // one lower: tabs[3] is tab 4.
  Value tabs = Value::array({tab(1, "Tin tức <b>hôm nay</b>", "news.vn"), tab(2, "Bản đồ", "maps.vn"),
                             tab(3, "Thư", "mail.vn"), tab(4, "Trang treo", "hang.vn"), tab(5, "Hỏng", "crash.vn"),
                             tab(6, "Ngủ", "sleep.vn")});
  tabs[0]["active"] = true;
  tabs[0]["favicon"] = "/favicon/1?v=2";
  // An address outside the program's own route, on a tab that is drawn as a sub-line, so the test
  // can expect no image there.
  tabs[1]["favicon"] = "https://evil.example/x.png";
  tabs[2]["audible"] = true;
  // The hanging, crashed and sleeping states appear here and again as the status of the row
  // holding that tab; keep the two in step.
  tabs[3]["unresponsive"] = true;
  tabs[4]["crashed"] = true;
  tabs[5]["sleeping"] = true;
  // Five rows belong to "tabs" and four to "browser", so the headings read "Thẻ5" and "Trình
  // duyệt4": they count rows, not the six tabs. The figures sit at formatting edges: 300 * kMiB /
  // 1000 is 314572 bytes, drawn as 1 MB, and a CPU share of 0.01 is drawn as 0%.
  Value rows = Value::array({
      row("p300", "tabs", "tab", 300, "Tin tức <b>hôm nay</b>", "3 thẻ dùng chung một tiến trình", 1536 * kMiB, 12.26,
          {1, 2, 3}, "", true),
      row("p301", "tabs", "tab", 301, "Trang treo", "hang.vn", 300 * kMiB / 1000, 55.0, {4}, "unresponsive", true),
      row("p302", "tabs", "embed", 302, "Khung nhúng: a.vn", "trong thẻ “Trang treo”", 20 * kMiB, 0.01, {4}, "", true),
      row("t5", "tabs", "tab", 0, "Hỏng", "crash.vn", 0, nullptr, {5}, "crashed", false),
      row("t6", "tabs", "sleeping", 0, "Ngủ", "Đang ngủ — không dùng bộ nhớ", 0, nullptr, {6}, "sleeping", false),
      row("p100", "browser", "talvo", 100, "Talvo", "Cửa sổ, điều khiển các thẻ, chặn quảng cáo", 80 * kMiB, 3.0, {},
          "", false),
      row("p400", "browser", "gpu", 400, "Đồ hoạ (GPU)", "Vẽ trang, video và hiệu ứng", 40 * kMiB, nullptr, {}, "",
          false),
      row("p401", "browser", "spare", 401, "Tiến trình nền", "Tiện ích chạy nền, hoặc dự phòng cho thẻ mở sau",
          10 * kMiB, 0.0, {}, "", true),
      row("p402", "browser", "other", 402, "Tiến trình khác", "", 1 * kMiB, nullptr, {}, "", false),
  });
  // The totals are given, not summed. The rows add up to about 1687 MiB, which would show as 1,65
  // GB; the tile's 1,66 is 1700 / 1024, so it has to come from here. The 7 processes are the rows
  // with a non-zero pid.
  return Value{{"type", "tasks"},
               {"available", true},
               {"measured", true},
               {"reason", ""},
               {"rows", std::move(rows)},
               {"totals", Value{{"memory", 1700 * kMiB}, {"cpu", 70.26}, {"processes", 7}, {"tabs", 6}}},
               {"tabs", std::move(tabs)}};
}

// Only the width varies between tests: the last one passes 760 to reach the narrow layout.
PageOptions tasks_page(double width = 1280) {
  PageOptions o;
  o.url = "talvo://localhost/tasks";
  o.environment = "talvo-default";
  o.ready_command = "pageReady";
  o.width = width;
  return o;
}

// The titles of the rows in the order drawn.
std::vector<std::string> titles(PageHarness& page) {
  // The child combinator limits the match to a row's main line, so the shared renderer yields one
  // title and not three.
  Value v = page.value("[...document.querySelectorAll('.tm-row > .tm-line:first-child .tm-title')].map(e => e.textContent)");
  return v.get<std::vector<std::string>>();
}

TEST(TasksPage, DrawsTheReportEscapedWithItsFiguresAndActions) {
  PageHarness page(tasks_page());
  page.deliver(report());
  EXPECT_EQ(page.text("h1"), "Trình quản lý tác vụ");
  EXPECT_EQ(page.text("#live-text"), "Trực tiếp");
  EXPECT_EQ(page.value("document.title"), "Trình quản lý tác vụ");
  // Group headings with their counts, rows in the report's order; markup in a title is text.
  EXPECT_EQ(page.value("[...document.querySelectorAll('.tm-group')].map(e => e.textContent)"),
            Value::array({"Thẻ5", "Trình duyệt4"}));
  EXPECT_EQ(titles(page), (std::vector<std::string>{"Tin tức <b>hôm nay</b>", "Trang treo", "Khung nhúng: a.vn", "Hỏng",
                                                    "Ngủ", "Talvo", "Đồ hoạ (GPU)", "Tiến trình nền",
                                                    "Tiến trình khác"}));
  // Had the title been inserted as HTML, its <b> would have become an element and be counted here.
  EXPECT_EQ(page.count(".tm-row b"), 0);
  // Figures: 1536 MiB, 0.3 MiB at least 1 MB, none; CPU with one decimal, 0% below 0.05.
  EXPECT_EQ(page.value("[...document.querySelectorAll('.tm-row > .tm-line:first-child > .num:nth-child(2)')].map(e => e.firstChild.textContent)"),
            Value::array({"1,50 GB", "1 MB", "20 MB", "—", "—", "80 MB", "40 MB", "10 MB", "1 MB"}));
  EXPECT_EQ(page.value("[...document.querySelectorAll('.tm-row > .tm-line:first-child > .num:nth-child(3)')].map(e => e.textContent)"),
            Value::array({"12,3%", "55,0%", "0%", "—", "—", "3,0%", "—", "0%", "—"}));
  // The group heading counts towards nth-of-type, so positions are one higher than in the report:
  // 2 is the shared renderer, 3 the hanging tab at 55%, 5 the crashed one and 6 the sleeping one.
  EXPECT_TRUE(page.has_class(".tm-row:nth-of-type(3) .num:nth-child(3)", "cpu-hot"));
  // Tiles.
  EXPECT_EQ(page.text("[data-tile=memory] .value"), "1,66GB");
  // The tile rounds 70.26 to a whole percent, unlike the rows, which keep one decimal.
  EXPECT_EQ(page.text("[data-tile=cpu] .value"), "70%");
  EXPECT_EQ(page.attribute("[data-tile=cpu] .fill", "class"), "fill hot");
  EXPECT_EQ(page.text("[data-tile=tabs] .small"), "1 thẻ đang ngủ, không tốn bộ nhớ");
  EXPECT_EQ(page.text("[data-tile=processes] .value"), "7");

  // The shared renderer: the first tab on the main line, the two others as sub-lines, and a
  // stop that warns about them; a favicon only from the program's own route.
  const std::string shared = ".tm-row:nth-of-type(2)";
  // The row lists tabs 1, 2 and 3; tab 1 takes the main line, leaving two.
  EXPECT_EQ(page.count(std::string(shared) + " .tm-line.sub"), 2);
  EXPECT_EQ(page.attribute(std::string(shared) + " > .tm-line:first-child img", "src"), "/favicon/1?v=2");
  // Tab 2 has a foreign favicon and tab 3 has none, so neither sub-line may hold an image.
  EXPECT_FALSE(page.exists(std::string(shared) + " .tm-line.sub img"));
  EXPECT_EQ(page.attribute(std::string(shared) + " > .tm-line:first-child [title^='Dừng trang']", "title"),
            "Dừng trang — các thẻ dùng chung tiến trình này cũng dừng theo");
  // Of the two sub-lines only tab 3 is audible, hence a single chip.
  EXPECT_EQ(page.value("[...document.querySelectorAll('" + shared + " .tm-line.sub .chip')].map(e => e.textContent)"),
            Value::array({"Đang phát"}));
  // A crashed tab has no stop; a sleeping one only switch and close; the hanging one is tinted.
  EXPECT_EQ(page.value("[...document.querySelectorAll('.tm-row:nth-of-type(5) .tm-act')].map(e => e.title)"),
            Value::array({"Chuyển tới thẻ này", "Tải lại", "Đóng thẻ"}));
  EXPECT_EQ(page.value("[...document.querySelectorAll('.tm-row:nth-of-type(6) .tm-act')].map(e => e.title)"),
            Value::array({"Đánh thức và chuyển tới thẻ này", "Đóng thẻ"}));
  EXPECT_TRUE(page.has_class(".tm-row:nth-of-type(3)", "hung"));
  EXPECT_EQ(page.text(".tm-alert .what"), "“Trang treo” không phản hồi");
  // System rows: their own icons, the cpu icon for the others; only rows that may end have a button.
  EXPECT_EQ(page.value("(() => { const drawn = n => { const t = document.createElement('span'); t.innerHTML = window.TalvoIcons.icon(n); return t.innerHTML; };"
                       " const rows = [...document.querySelectorAll('.tm-row')].slice(-4);"
                       " return rows.map(r => ['layers','monitor','bolt','cpu','globe'].find(n => r.querySelector('.tm-pic.sys').innerHTML === drawn(n)) || ''); })()"),
            Value::array({"layers", "monitor", "bolt", "cpu"}));
  // The last four rows are the browser group. Only p401 has canEnd set, which gives the single
  // button in third place.
  EXPECT_EQ(page.value("[...document.querySelectorAll('.tm-row')].slice(-4).map(r => r.querySelectorAll('.tm-act').length)"),
            Value::array({0, 0, 1, 0}));
  EXPECT_EQ(page.text(".tm-cols .pid"), "PID");
  EXPECT_EQ(page.attribute(".tm-cols .pid", "title"), "Mã tiến trình — trùng với cột PID của trình giám sát hệ thống");
}

TEST(TasksPage, ActionsAreSentOnceWithTheirToastAndARequestAfter) {
  PageHarness page(tasks_page());
  page.deliver(report());
  // Drops whatever was sent while loading and drawing, so the counts below start from zero.
  page.take_commands();
  const std::string stop = ".tm-row:nth-of-type(2) > .tm-line:first-child .tm-act[title^='Dừng trang']";
  page.click(stop);
  page.advance(300);
  page.click(stop);  // within 1200 ms: ignored
  auto sent = page.take_commands("taskEndProcess");
  ASSERT_EQ(sent.size(), 1u);
  // The whole text is compared, so an extra field would fail too. The process is named by the
  // row's pid, not by a tab id.
  EXPECT_EQ(core::json::to_compact(sent[0]).value(), R"({"cmd":"taskEndProcess","pid":300})");
  EXPECT_EQ(page.text("#talvo-toast"), "Đã dừng tiến trình");
  // 300 + 49 is 349 ms after the first click, one short of the follow-up request. The ignored
  // second click must not restart that delay.
  page.advance(49);
  EXPECT_TRUE(page.take_commands("tasksRequest").empty());
  page.advance(1);
  EXPECT_EQ(page.take_commands("tasksRequest").size(), 1u);  // 350 ms after the click
  // Now 1550 ms after the first click, past the 1200 ms block, so the same button works again.
  page.advance(1200);
  page.click(stop);
  EXPECT_EQ(page.take_commands("taskEndProcess").size(), 1u);

  page.click(".tm-alert .btn:first-child");
  EXPECT_EQ(core::json::to_compact(page.take_commands("stopTab").at(0)).value(), R"({"cmd":"stopTab","id":4,"reload":true})");
  EXPECT_EQ(page.text("#talvo-toast"), "Đang dừng và tải lại trang…");
  // No time is advanced between the two alert buttons, so the block on repeated clicks must not
  // swallow a different action on the same tab. Without a reload the field is absent, not false.
  page.click(".tm-alert .btn.danger");
  EXPECT_EQ(core::json::to_compact(page.take_commands("stopTab").at(0)).value(), R"({"cmd":"stopTab","id":4})");
  page.click(".tm-row:nth-of-type(6) .tm-act[title='Đánh thức và chuyển tới thẻ này']");
  EXPECT_EQ(core::json::to_compact(page.take_commands("activateTab").at(0)).value(), R"({"cmd":"activateTab","id":6})");
}

TEST(TasksPage, SortsByAFigureAndAsksOnlyWhileVisible) {
  PageHarness page(tasks_page());
  page.take_commands();
  page.deliver(report());
  page.advance(1000);  // the second report, for CPU shares
  EXPECT_EQ(page.take_commands("tasksRequest").size(), 1u);
  page.advance(1000);
  EXPECT_EQ(page.take_commands("tasksRequest").size(), 1u);  // every 2 s

  // Sorting stays within each group: Talvo at 3% remains below tabs that have no figure. Null
  // ranks under zero, so the spare process at 0.0 passes the GPU row, and rows with equal or no
  // figures keep the report's order.
  page.click("[data-sort=cpu]");
  EXPECT_EQ(titles(page), (std::vector<std::string>{"Trang treo", "Tin tức <b>hôm nay</b>", "Khung nhúng: a.vn", "Hỏng",
                                                    "Ngủ", "Talvo", "Tiến trình nền", "Đồ hoạ (GPU)",
                                                    "Tiến trình khác"}));
  EXPECT_TRUE(page.has_class("[data-sort=cpu]", "on"));
  EXPECT_EQ(page.attribute("[data-sort=cpu]", "title"), "Xếp theo cpu, nhiều nhất trước");
  page.click("[data-sort=cpu]");  // again: strip order
  EXPECT_EQ(titles(page)[0], "Tin tức <b>hôm nay</b>");
  // Index 5 is the first row after the five of the tabs group; Talvo leads its own group with 80
  // MB.
  page.click("[data-sort=memory]");
  EXPECT_EQ(titles(page)[5], "Talvo");

  // An own property on document shadows the built-in getter, and configurable lets it be redefined
  // below. Overriding it fires no event, so the event is dispatched by hand.
  page.eval("Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true}); "
            "document.dispatchEvent(new Event('visibilitychange'))");
  page.take_commands();
  // Long enough for three of the 2 s periods, none of which may send a request.
  page.advance(6000);
  EXPECT_TRUE(page.take_commands("tasksRequest").empty());
  page.eval("Object.defineProperty(document, 'visibilityState', {value: 'visible', configurable: true}); "
            "document.dispatchEvent(new Event('visibilitychange'))");
  // No advance comes before this check: becoming visible asks at once instead of waiting for the
  // next period.
  EXPECT_EQ(page.take_commands("tasksRequest").size(), 1u);
}

TEST(TasksPage, WithoutMeasuringTheNoteAndEveryTabRemain) {
  PageHarness page(tasks_page());
  // One report is altered step by step and delivered three times, so each delivery keeps the
  // earlier changes.
  Value r = report();
  r["available"] = false;
  r["measured"] = false;
  r["reason"] = "disabled";
  r["totals"] = Value{{"memory", 0}, {"cpu", nullptr}, {"processes", 0}, {"tabs", 6}};
  Value rows = Value::array();
  for (int i = 1; i <= 6; ++i) {
    // The braces build a list holding the one id i. The cast is needed because narrowing an int
    // inside braces does not compile.
    rows.push_back(row("t" + std::to_string(i), "tabs", i == 6 ? "sleeping" : "tab", 0, "Thẻ " + std::to_string(i), "",
                       0, nullptr, {static_cast<std::uint64_t>(i)}, "", false));
  }
  r["rows"] = rows;
  page.deliver(r);
  EXPECT_TRUE(page.has_class("#live", "off"));
  EXPECT_EQ(page.text("#live-text"), "Không đo");
  EXPECT_FALSE(page.value("document.getElementById('note').hidden").get<bool>());
  EXPECT_EQ(page.text("#note .btn"), "Bật lại");
  // A process count of 0 without measuring is drawn as a dash, not as a figure.
  EXPECT_EQ(page.text("[data-tile=processes] .value"), "—");
  EXPECT_EQ(page.text("[data-tile=cpu] .small"), "Không đo trên máy này");
  EXPECT_EQ(page.count(".tm-row"), 6);
  page.click("#note .btn");
  EXPECT_EQ(core::json::to_compact(page.take_commands("reenableFeature").at(0)).value(),
            R"({"cmd":"reenableFeature","name":"tabMemory"})");
  // The button to switch measuring back on belongs to the "disabled" reason; in safe mode the note
  // stays but offers no button.
  r["reason"] = "safeMode";
  page.deliver(r);
  EXPECT_FALSE(page.exists("#note .btn"));
  EXPECT_NE(page.text("#note").find("chế độ an toàn"), std::string::npos);
  // Rows and tabs are both emptied so that nothing is left to draw and the placeholder text
  // appears.
  r["rows"] = Value::array();
  r["tabs"] = Value::array();
  page.deliver(r);
  EXPECT_EQ(page.text(".tm-rows"), "Chưa có số liệu.");
}

TEST(TasksPage, LookOfRowsAlertNoteAndNarrow) {
  for (const char* scheme : {"light", "dark"}) {
    // Holds the script for whichever scheme the loop is on, light included.
    const std::string dark = std::string("document.documentElement.dataset.scheme = '") + scheme + "'";
    {
      // The inner block destroys this page before the narrow one is created.
      PageHarness page(tasks_page());
      page.eval(dark);
      page.deliver(report());
      page.screenshot(std::string("tasks-rows-") + scheme);
      page.eval("window.scrollTo(0, document.body.scrollHeight)");
      page.screenshot(std::string("tasks-rows-end-") + scheme);
      // Only available and reason change, so the picture shows the note together with the full set
      // of rows and figures.
      Value off = report();
      off["available"] = false;
      off["reason"] = "disabled";
      page.deliver(off);
      // The page was left scrolled to its end by the earlier picture.
      page.eval("window.scrollTo(0, 0)");
      page.screenshot(std::string("tasks-note-") + scheme);
    }
    PageHarness narrow(tasks_page(760));
    narrow.eval(dark);
    narrow.deliver(report());
    narrow.screenshot(std::string("tasks-narrow-") + scheme);
    // Reads the computed style because the column remains in the document and is hidden by styling
    // alone.
    EXPECT_TRUE(narrow.value("getComputedStyle(document.querySelector('.tm-cols .pid')).display === 'none'").get<bool>());
  }
}

}  // namespace
}  // namespace talvo_browser::testing::ui
