// The history page in the real engine, with the test answering as the program would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "page_harness.h"

namespace talvo_browser::testing::ui {
namespace {

using core::json::Value;

// Times here are milliseconds, the unit of the page's clock and of lastVisit.
constexpr std::int64_t kHour = 3600000;

// Every page of this program runs in one time zone, set before the engine starts: Ho Chi Minh
// City's (UTC+7, no summer time), so that local days differ from UTC ones.
const bool kInVietnamTime = [] {
  ::setenv("TZ", "Asia/Ho_Chi_Minh", 1);
  ::tzset();
  // The value gives the constant something to hold, and the day-heading test asserts it before
  // relying on local time.
  return true;
}();
// Exactly 24 hours is enough for a local day here because the zone has no summer time: whole days
// taken from a midnight land on another midnight.
constexpr std::int64_t kDay = 24 * kHour;

// A visit count above 1 is shown beside the host, and an empty title makes the row fall back to
// its address.
Value item(const std::string& url, const std::string& title, std::int64_t visits, std::int64_t at) {
  return Value{{"url", url}, {"title", title}, {"visitCount", visits}, {"lastVisit", at}};
}

// `n` items an hour apart, newest first, ending an hour before the page's clock.
Value items(int n, int from = 0, std::int64_t now = kClockStartMs) {
  Value list = Value::array();
  // The index sets both the name and the time, so a second batch joins the first without a gap:
  // item 99 lies 100 hours back, and items(30, 100) goes on with item 100 at 101 hours and ends
  // with "Trang 129".
  for (int i = from; i < from + n; ++i) {
    list.push_back(item("https://s" + std::to_string(i) + ".example/", "Trang " + std::to_string(i), 1,
                        now - (i + 1) * kHour));
  }
  return list;
}

// The query and the offset say which question is answered. The page drops an answer whose query is
// not its present text, offset 0 replaces the list and a later offset appends to it. "done" hides
// the button for more.
Value reply(Value list, const std::string& query, std::int64_t offset, bool done) {
  return Value{{"type", "history"}, {"items", std::move(list)}, {"query", query}, {"offset", offset}, {"done", done}};
}

// A test delivers replies and checks the rows, or acts on the page and takes the commands it sent.
// The clock is a constructor argument because it goes into the options the page is created with.
// pageReady is taken out at once, so it does not mix with a test's own commands.
struct HistoryPage {
  explicit HistoryPage(std::int64_t clock_ms = kClockStartMs) : page(options(clock_ms)) {
    auto ready = page.take_commands();
    EXPECT_EQ(ready.size(), 1u);
    if (!ready.empty()) {
      EXPECT_EQ(ready[0], Value({{"cmd", "pageReady"}, {"page", "history"}}));
    }
  }
  static PageOptions options(std::int64_t clock_ms) {
    PageOptions o;
    o.url = "talvo://localhost/history";
    o.environment = "talvo-content";
    o.ready_command = "pageReady";
    o.width = 1000;
    o.height = 760;
    o.clock_ms = clock_ms;
    return o;
  }
  void type(const std::string& text) {
    page.eval("(function(){var q=document.getElementById('q');q.value=" + Value(text).dump() +
              ";q.dispatchEvent(new Event('input',{bubbles:true}));})();true");
  }
  // Counts the rows present in the document, not those in the list. For a long list the page keeps
  // just the rows near the view, so the number equals the list's length for short lists alone.
  int rows() { return page.count("#list .entry"); }
  bool more_shown() { return page.value("!document.getElementById('more').hidden") == true; }

  PageHarness page;
};

TEST(HistoryPage, FirstPageMoreAndAShortLastPage) {
  HistoryPage h;
  EXPECT_EQ(h.page.eval("document.title"), "\"Lịch sử\"");
  EXPECT_EQ(h.page.attribute("#q", "placeholder"), "Tìm trong lịch sử");
  EXPECT_FALSE(h.more_shown());
  h.page.deliver(reply(items(100), "", 0, false));
  EXPECT_GT(h.rows(), 10);
  EXPECT_LT(h.rows(), 100) << "only the rows in sight, and a margin, are in the document";
  ASSERT_TRUE(h.more_shown());
  EXPECT_EQ(h.page.text("#more"), "Xem thêm");

  h.page.click("#more");
  auto asked = h.page.take_commands("historyQuery");
  ASSERT_EQ(asked.size(), 1u);
  // The next offset is the number of items received so far, 100, and not the smaller number of
  // rows drawn.
  EXPECT_EQ(asked[0], Value({{"cmd", "historyQuery"}, {"query", ""}, {"offset", 100}}));
  h.page.deliver(reply(items(30, 100), "", 100, true));
  EXPECT_FALSE(h.more_shown());
  // The list is as tall as all its rows: scrolled to the end, it shows the last one, appended.
  h.page.eval("window.scrollTo(0, document.body.scrollHeight);window.dispatchEvent(new Event('scroll'));true");
  EXPECT_EQ(h.page.value("[].slice.call(document.querySelectorAll('#list .entry .name')).pop().textContent"), "Trang 129");
  // Being in the document is not enough, as rows just outside the view are kept there too. The
  // rectangle shows that the bottom edge of the last row really lies within the window.
  EXPECT_EQ(h.page.value("(function(){var r=document.querySelector('#list .entry.last:last-child').getBoundingClientRect();"
                         "return r.bottom <= innerHeight && r.bottom > 0;})()"),
            true)
      << "the last row is in sight";

  // Offset 0 replaces what is shown.
  h.page.deliver(reply(items(2), "", 0, true));
  EXPECT_EQ(h.rows(), 2);
}

TEST(HistoryPage, OneQueryAfterTheLastKeystrokeAndLateAnswersIgnored) {
  HistoryPage h;
  h.page.deliver(reply(items(5), "", 0, true));
  h.type("t");
  h.page.advance(100);
  h.type("tr");
  h.page.advance(100);
  // Each keystroke starts the wait of 150 ms again. 349 ms have passed since the first one when
  // the check for silence is made, but just 149 since the last, and one more millisecond sends a
  // single query.
  h.type(" trang ");
  h.page.advance(149);
  EXPECT_TRUE(h.page.take_commands("historyQuery").empty());
  h.page.advance(1);
  auto asked = h.page.take_commands("historyQuery");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], Value({{"cmd", "historyQuery"}, {"query", " trang "}, {"offset", 0}}))
      << "the text goes as typed; the program trims it";

  // The text "tr" was on the page for a while but is not there now, so its one item must not
  // replace the five rows shown.
  h.page.deliver(reply(items(1, 50), "tr", 0, true));
  EXPECT_EQ(h.rows(), 5) << "an answer for an earlier text changes nothing";
  h.page.deliver(reply(Value::array(), " trang ", 0, true));
  EXPECT_EQ(h.rows(), 0);
  EXPECT_EQ(h.page.text("#list .empty"), "Không tìm thấy kết quả");
  EXPECT_TRUE(h.page.exists("#list .empty svg"));

  h.type("");
  // The wait has to pass so that the empty text becomes the current query. The same empty answer
  // then reads as an empty history instead of a search without results.
  h.page.advance(150);
  h.page.deliver(reply(Value::array(), "", 0, true));
  EXPECT_EQ(h.page.text("#list .empty"), "Lịch sử trống");
}

TEST(HistoryPage, RowsShowEscapedTextOpenTheirAddressAndDeleteAtOnce) {
  HistoryPage h;
  Value list = Value::array();
  // Three awkward rows: a title made of markup, a missing title, and a javascript: address. Both
  // scripts would set window.__hit if they ran, so the checks that it is still undefined cover the
  // drawing as well as the clicks.
  list.push_back(item("https://www.vi.example/a?x=<b>", "<img src=x onerror=window.__hit=1>", 3, kClockStartMs - kHour));
  list.push_back(item("https://b.example/", "", 1, kClockStartMs - 2 * kHour));
  list.push_back(item("javascript:window.__hit=2", "Một trang", 2, kClockStartMs - 3 * kHour));
  h.page.deliver(reply(list, "", 0, true));
  ASSERT_EQ(h.rows(), 3);
  EXPECT_EQ(h.page.text("#list .entry .name"), "<img src=x onerror=window.__hit=1>");
  EXPECT_EQ(h.page.text("#list .entry .sub"), "vi.example · 3 lần");
  EXPECT_EQ(h.page.text("#list .entry:nth-of-type(2) .name"), "https://b.example/") << "untitled: the address";
  EXPECT_EQ(h.page.text("#list .entry:nth-of-type(2) .sub"), "b.example");
  EXPECT_EQ(h.page.attribute("#list .entry .del", "title"), "Xoá khỏi lịch sử");
  EXPECT_EQ(h.page.count("#list img, #list [href], #list [src]"), 0) << "no address reaches markup";
  EXPECT_EQ(h.page.value("window.__hit === undefined"), true);

  h.page.click("#list .entry:nth-of-type(3) .name");
  // The event is built by hand so that it carries ctrlKey, which turns newTab to true.
  h.page.eval("document.querySelector('#list .entry:nth-of-type(2) .name').dispatchEvent("
              "new MouseEvent('click',{bubbles:true,ctrlKey:true}));true");
  auto opened = h.page.take_commands("openUrl");
  ASSERT_EQ(opened.size(), 2u);
  // The page does not follow the address itself: it hands it to the program as text, even a
  // javascript: one.
  EXPECT_EQ(opened[0], Value({{"cmd", "openUrl"}, {"url", "javascript:window.__hit=2"}, {"newTab", false}}));
  EXPECT_EQ(opened[1], Value({{"cmd", "openUrl"}, {"url", "https://b.example/"}, {"newTab", true}}));
  EXPECT_EQ(h.page.value("window.__hit === undefined"), true);

  h.page.click("#list .entry:nth-of-type(2) .del");
  auto deleted = h.page.take_commands("historyDelete");
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0], Value({{"cmd", "historyDelete"}, {"url", "https://b.example/"}}));
  EXPECT_EQ(h.rows(), 2) << "gone without waiting for an answer";
  // The delete button lies inside a row that opens on a click, so its click must not count as one
  // on the row too.
  EXPECT_TRUE(h.page.take_commands("openUrl").empty());
}

TEST(HistoryPage, EachClearChoiceSendsItsSpan) {
  HistoryPage h;
  h.page.deliver(reply(items(3), "", 0, true));
  const std::pair<const char*, std::int64_t> choices[] = {
      {"Giờ qua", kHour}, {"24 giờ qua", kDay}, {"7 ngày qua", 7 * kDay}, {"Toàn bộ thời gian", 0}};
  EXPECT_EQ(h.page.text("#clear"), "Xoá lịch sử");
  for (std::size_t i = 0; i < std::size(choices); ++i) {
    h.page.click("#clear");
    ASSERT_TRUE(h.page.has_class("#clear-menu", "open"));
    const std::string sel = "#clear-menu button:nth-child(" + std::to_string(i + 1) + ")";
    EXPECT_EQ(h.page.text(sel), choices[i].first);
    h.page.click(sel);
    EXPECT_FALSE(h.page.has_class("#clear-menu", "open"));
    auto sent = h.page.take_commands("historyClear");
    ASSERT_EQ(sent.size(), 1u) << choices[i].first;
    // The page's clock moves a second at the end of each round, so round i clicks at start + i *
    // 1000. For the 24-hour choice i is 1, and "since" is start + 1000 - 86400000. The last choice
    // has span 0 and sends 0 instead of a time.
    const std::int64_t now = kClockStartMs + static_cast<std::int64_t>(i) * 1000;
    EXPECT_EQ(sent[0]["since"], choices[i].second ? now - choices[i].second : 0) << choices[i].first;
    EXPECT_EQ(h.page.text("#talvo-toast"), "Đã xoá lịch sử");
    h.page.advance(1000);
  }
  // A click anywhere else closes the menu without a choice.
  h.page.click("#clear");
  h.page.click("h1");
  EXPECT_FALSE(h.page.has_class("#clear-menu", "open"));
  EXPECT_TRUE(h.page.take_commands("historyClear").empty());
  // The answer to a clear while a text is searched is not for the shown list.
  h.type("x");
  // Once the wait is over, "x" is the current query, so an answer for the empty text is ignored.
  // The three rows are still there because the clears above did not empty the list themselves.
  h.page.advance(150);
  h.page.deliver(reply(Value::array(), "", 0, true));
  EXPECT_EQ(h.rows(), 3);
}

// The midnight that starts 5 January 2026 in Ho Chi Minh City (UTC+7).
constexpr std::int64_t kLocalMidnight = 1767546000000;

TEST(HistoryPage, DayHeadingsFollowTheLocalCalendarDay) {
  ASSERT_TRUE(kInVietnamTime);
  // The clock stands at 00:30 local time, which is 17:30 UTC on the day before. A and B, at 00:10
  // and 23:50, share one UTC day, so headings made from UTC dates would put them together.
  HistoryPage h(kLocalMidnight + 30 * 60000);
  Value list = Value::array();
  list.push_back(item("https://a.example/", "A", 1, kLocalMidnight + 10 * 60000));
  list.push_back(item("https://b.example/", "B", 1, kLocalMidnight - 10 * 60000));
  list.push_back(item("https://c.example/", "C", 1, kLocalMidnight - 20 * 60000));
  // This visit falls exactly on a midnight and belongs to the day that begins there, Friday 2
  // January, at 00:00.
  list.push_back(item("https://d.example/", "D", 1, kLocalMidnight - 3 * kDay));
  h.page.deliver(reply(list, "", 0, true));
  EXPECT_EQ(h.page.value("[].map.call(document.querySelectorAll('#list .day'), function (d) { return d.textContent; })"),
            Value({"Hôm nay", "Hôm qua", "Thứ Sáu, 2 tháng 1, 2026"}));
  EXPECT_EQ(h.page.count("#list .vcard.first"), 3) << "a card a day";
  EXPECT_EQ(h.page.value("[].map.call(document.querySelectorAll('#list .time'), function (d) { return d.textContent; })"),
            Value({"00:10", "23:50", "23:40", "00:00"}));
}

// Takes an empty and a full picture in each colour scheme, without expectations. The full list
// mixes a very long title, an untitled row and two days, and is not marked done, so the button for
// more is in the picture too.
TEST(HistoryPage, Look) {
  for (const char* scheme : {"light", "dark"}) {
    HistoryPage h;
    h.page.eval(std::string("document.documentElement.setAttribute('data-scheme','") + scheme + "');true");
    h.page.deliver(reply(Value::array(), "", 0, true));
    h.page.screenshot(std::string("history-empty-") + scheme);

    Value list = Value::array();
    list.push_back(item("https://vnexpress.example/thoi-su", "Thời sự hôm nay: Quốc hội thông qua luật về quy hoạch đô thị và nông thôn sau nhiều tháng thảo luận", 12,
                        kClockStartMs - 20 * 60000));
    list.push_back(item("https://www.thoitiet.example/ha-noi", "Dự báo thời tiết Hà Nội ba ngày tới", 1, kClockStartMs - 2 * kHour));
    list.push_back(item("https://docs.example/", "", 2, kClockStartMs - 5 * kHour));
    // These go back from 16:00 to 11:00 on the day before and so form a second card. Their visit
    // counts run from 1 to 6.
    for (int i = 0; i < 6; ++i) {
      list.push_back(item("https://s" + std::to_string(i) + ".example/bai-viet", "Bài viết số " + std::to_string(i) + " về ẩm thực đường phố Sài Gòn", i + 1,
                          kClockStartMs - kDay - i * kHour));
    }
    h.page.deliver(reply(list, "", 0, false));
    h.page.screenshot(std::string("history-full-") + scheme);
  }
}

}  // namespace
}  // namespace talvo_browser::testing::ui
