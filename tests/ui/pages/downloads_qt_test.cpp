// The downloads page in the real engine, with the test sending the lists the program sends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/json/json.h"
#include "page_harness.h"

namespace talvo_browser::testing::ui {
namespace {

using core::json::Value;

// Static initialisation runs this lambda before main, so the zone is in place before a test opens
// a page. The last argument replaces a TZ already in the environment, and tzset makes the C
// library read it again. The day headings and the 15:51 expected below are local times and would
// shift without it.
const bool kInVietnamTime = [] {
  ::setenv("TZ", "Asia/Ho_Chi_Minh", 1);
  ::tzset();
  return true;
}();

constexpr std::int64_t kMinute = 60000;
constexpr std::int64_t kMB = 1024 * 1024;

// Several fields follow from the state: "done" ends one minute after the start, "failed" carries
// an error text, and "progress" has a speed of 512 KB a second, while other states have speed 0. A
// total of 0 means the size is not known. A test that needs something else overwrites the field
// afterwards, as mixed() does with "missing".
Value record(std::uint64_t id, const std::string& file, const std::string& state, std::int64_t received,
             std::int64_t total, std::int64_t started = kClockStartMs - 10 * kMinute) {
  return Value{{"id", id},
               {"url", "https://www.files.example/d/" + file},
               {"path", "/home/user/Tải về/" + file},
               {"file", file},
               {"received", received},
               {"total", total},
               {"state", state},
               {"error", state == "failed" ? "Lỗi mạng" : ""},
               {"started", started},
               {"ended", state == "done" ? started + kMinute : 0},
               {"speed", state == "progress" ? 512.0 * 1024 : 0.0},
               {"missing", false},
               {"recent", true}};
}

// The items come in by value, so a test can keep its own list, change one field and send the whole
// list again. The "now" sent is the moment the page's clock starts.
Value list(Value items, const std::string& dir = "/home/user/Tải về") {
  return Value{{"type", "downloads"}, {"items", std::move(items)}, {"dir", dir}, {"now", kClockStartMs}};
}

// Every state, two days.
Value mixed() {
  Value items = Value::array();
  items.push_back(record(7, "ubuntu-24.04-desktop-amd64.iso", "progress", kMB, 2 * kMB));
  items.push_back(record(6, "nhac-nen.mp3", "paused", 3 * kMB, 8 * kMB));
  items.push_back(record(5, "bao-cao-tai-chinh-quy-3.pdf", "done", 2 * kMB, 2 * kMB));
  Value gone = record(4, "anh-cuoi.jpg", "done", kMB, kMB);
  gone["missing"] = true;
  items.push_back(std::move(gone));
  // 26 hours before a 16:00 start is 14:00 on the day before, so these last three rows fall under
  // the second day heading.
  items.push_back(record(3, "setup.exe", "failed", 10, 0, kClockStartMs - 26 * 60 * kMinute));
  items.push_back(record(2, "video.mp4", "cancelled", 0, 0, kClockStartMs - 26 * 60 * kMinute));
  items.push_back(record(1, "stream", "progress", 5 * kMB, 0, kClockStartMs - 26 * 60 * kMinute));
  return items;
}

// A test builds one of these, delivers a list with page.deliver, and then reads the document or
// takes the commands sent. The constructor takes the pageReady command out first, so that later
// take_commands calls start from an empty record. A wrong count there does not stop the test,
// hence the check before ready[0] is read.
struct DownloadsPage {
  DownloadsPage() : page(options()) {
    auto ready = page.take_commands();
    EXPECT_EQ(ready.size(), 1u);
    if (!ready.empty()) {
      EXPECT_EQ(ready[0], Value({{"cmd", "pageReady"}, {"page", "downloads"}}));
    }
  }
  static PageOptions options() {
    PageOptions o;
    o.url = "talvo://localhost/downloads";
    o.environment = "talvo-content";
    o.ready_command = "pageReady";
    o.width = 1000;
    o.height = 760;
    return o;
  }
  // dump() turns the selector into a quoted JavaScript string, so quotes inside it cannot break
  // the script. A NodeList has no map of its own, hence the borrowed array method.
  Value texts(const std::string& selector) {
    return page.value("[].map.call(document.querySelectorAll(" + Value(selector).dump() +
                      "), function (n) { return n.textContent; })");
  }
  // Setting value from a script fires no event, so the input event the page listens for is
  // dispatched by hand.
  void type(const std::string& text) {
    page.eval("(function(){var q=document.getElementById('q');q.value=" + Value(text).dump() +
              ";q.dispatchEvent(new Event('input',{bubbles:true}));})();true");
  }
  void filter(const std::string& id) { page.click("#filters [data-filter='" + id + "']"); }

  PageHarness page;
};

TEST(DownloadsPage, RendersEveryStateUnderItsDay) {
  DownloadsPage d;
  // eval gives the result as JSON text, so a string keeps its quotes here; value() gives it
  // parsed.
  EXPECT_EQ(d.page.eval("document.title"), "\"Tải xuống\"");
  EXPECT_EQ(d.page.attribute("#q", "placeholder"), "Tìm tệp đã tải");
  d.page.deliver(list(mixed()));
  EXPECT_EQ(d.texts("#list .day"), Value({"Hôm nay", "Hôm qua"}));
  // Row 7 has 1 MB of 2 MB, so 50%, and the other 1 MB at 512 KB a second takes 2 seconds. Row 5
  // started at 15:50 and ended a minute later. Row 1 has no total, so it shows neither a
  // percentage nor a time left.
  EXPECT_EQ(d.texts("#list .entry .status"),
            Value({"1,0 MB / 2,0 MB · 50% · 512 KB/giây · còn 2 giây", "Đã tạm dừng · 3,0 MB / 8,0 MB",
                   "2,0 MB · 15:51", "Tệp đã bị xoá hoặc chuyển đi nơi khác", "Lỗi mạng", "Đã huỷ",
                   "5,0 MB · 512 KB/giây"}));
  // The badge takes what follows the last dot, so the dot in "24.04" does no harm. "stream" has no
  // dot and gets the general word.
  EXPECT_EQ(d.texts("#list .entry .ext"), Value({"ISO", "MP3", "PDF", "JPG", "EXE", "MP4", "TỆP"}));
  EXPECT_EQ(d.page.text("#list .entry .sub"), "files.example");
  // Rows 7, 6 and 1 count as active, the paused one included. Its speed is 0, so the sum is twice
  // 512 KB, which is 1,0 MB a second.
  EXPECT_EQ(d.page.text("#summary"), "Đang tải 3 tệp · 1,0 MB/giây");
  EXPECT_EQ(d.page.text("#active-count"), "3");
  EXPECT_EQ(d.page.value("document.getElementById('clear').disabled"), Value(false));
  EXPECT_TRUE(d.page.has_class("[data-id='2']", "struck"));
  EXPECT_TRUE(d.page.has_class("[data-id='4']", "struck"));
  EXPECT_TRUE(d.page.has_class("[data-id='3']", "off"));
  EXPECT_TRUE(d.page.exists("[data-id='1'] .bar.indeterminate"));
  // Only a present finished file opens from its name.
  EXPECT_TRUE(d.page.exists("[data-id='5'] button.name"));
  EXPECT_FALSE(d.page.exists("[data-id='4'] button.name"));
  EXPECT_EQ(d.page.attribute("[data-id='5'] button.name", "title"), "Mở\n/home/user/Tải về/bao-cao-tai-chinh-quy-3.pdf");
  EXPECT_EQ(d.page.text("#dir"), "/home/user/Tải về");
  EXPECT_EQ(d.page.value("document.getElementById('foot').hidden"), Value(false));
  EXPECT_TRUE(d.page.take_errors().empty());
}

TEST(DownloadsPage, ProgressUpdatesTheSameRowAndAStateChangeRebuilds) {
  DownloadsPage d;
  Value items = Value::array();
  items.push_back(record(7, "a.zip", "progress", kMB, 4 * kMB));
  d.page.deliver(list(items));
  // Keeps the element itself on window. Comparing it later by identity tells a row updated in
  // place from one built anew with the same id.
  d.page.eval("window.__row = document.querySelector(\"[data-id='7']\");true");
  items[0]["received"] = 2 * kMB;
  d.page.deliver(list(items));
  EXPECT_EQ(d.page.value("document.querySelector(\"[data-id='7']\") === window.__row"), Value(true));
  EXPECT_EQ(d.page.attribute("[data-id='7'] .fill", "style"), "width: 50%;");
  // 2 MB of 4 MB is 50%, and the remaining 2 MB at 512 KB a second takes 4 seconds.
  EXPECT_EQ(d.page.text("[data-id='7'] .status"), "2,0 MB / 4,0 MB · 50% · 512 KB/giây · còn 4 giây");
  items[0]["state"] = "done";
  d.page.deliver(list(items));
  EXPECT_EQ(d.page.value("document.querySelector(\"[data-id='7']\") === window.__row"), Value(false));
  EXPECT_FALSE(d.page.exists("[data-id='7'] .bar"));
  // A row the page has not shown before drops in; the first ones did not.
  EXPECT_FALSE(d.page.has_class("[data-id='7']", "new"));
  items.push_back(record(8, "b.zip", "done", 1, 1));
  d.page.deliver(list(items));
  EXPECT_TRUE(d.page.has_class("[data-id='8']", "new"));
  EXPECT_FALSE(d.page.has_class("[data-id='7']", "new"));
}

TEST(DownloadsPage, FiltersSearchAndEmptyStates) {
  DownloadsPage d;
  d.page.deliver(list(Value::array(), ""));
  EXPECT_EQ(d.page.text("#list .empty .title"), "Chưa có tệp nào được tải");
  EXPECT_EQ(d.page.value("document.getElementById('foot').hidden"), Value(true));
  EXPECT_EQ(d.page.value("document.getElementById('active-count').hidden"), Value(true));
  EXPECT_EQ(d.page.value("document.getElementById('clear').disabled"), Value(true));
  EXPECT_EQ(d.page.text("#summary"), "");

  d.page.deliver(list(mixed()));
  // The unary plus turns the data-id text into a number, so the result compares with the plain
  // numbers in the cases. The order counts too: it is the order of the rows.
  const auto ids = [&] {
    return d.page.value("[].map.call(document.querySelectorAll('#list .entry'), function (n) { return +n.dataset.id; })");
  };
  struct Case {
    std::string filter, query;
    Value ids;
  };
  // Both the filter and the text stay on the page from one case to the next, so each case sets
  // both. "  SETUP " finds setup.exe, so spaces around the text and letter case do not matter. The
  // last case matches nothing on purpose: the checks after the loop read the page it leaves
  // behind.
  for (const Case& c : {Case{"active", "", Value({7, 6, 1})}, Case{"done", "", Value({5, 4})},
                        Case{"failed", "", Value({3, 2})}, Case{"all", "  SETUP ", Value({3})},
                        Case{"done", "setup", Value::array()}}) {
    d.filter(c.filter);
    d.type(c.query);
    EXPECT_EQ(ids(), c.ids) << c.filter << " " << c.query;
  }
  EXPECT_EQ(d.page.text("#list .empty .title"), "Không có lượt tải nào khớp");
  EXPECT_TRUE(d.page.has_class("#filters [data-filter='done']", "on"));
  // "/" focuses the search from elsewhere.
  d.page.eval("document.getElementById('q').blur();true");
  d.page.key("/");
  EXPECT_EQ(d.page.value("document.activeElement.id === 'q'"), Value(true));
}

TEST(DownloadsPage, EveryButtonSendsItsCommand) {
  DownloadsPage d;
  d.page.deliver(list(mixed()));
  (void)d.page.take_commands();
  struct Case {
    std::string selector;
    Value command;
  };
  const auto action = [](std::uint64_t id, const char* a) {
    return Value{{"cmd", "downloadAction"}, {"id", id}, {"action", a}};
  };
  // The rows stay as delivered while these buttons are clicked, since the page waits for a new
  // list from the program. That is why row 5 can be used again after "remove", and even after
  // "clearAll" for the copy below.
  for (const Case& c : {
           Case{"[data-id='7'] [data-action='pause']", action(7, "pause")},
           Case{"[data-id='7'] [data-action='cancel']", action(7, "cancel")},
           Case{"[data-id='6'] [data-action='resume']", action(6, "resume")},
           Case{"[data-id='5'] [data-action='show']", action(5, "show")},
           Case{"[data-id='5'] [data-action='remove']", action(5, "remove")},
           Case{"[data-id='5'] button.name", action(5, "open")},
           Case{"[data-id='3'] [data-action='retry']", action(3, "retry")},
           Case{"#folder", Value{{"cmd", "downloadsMenu"}, {"action", "folder"}}},
           Case{"#clear", Value{{"cmd", "downloadsMenu"}, {"action", "clearAll"}}},
       }) {
    d.page.click(c.selector);
    // Comparing the whole record shows that a click sends its one command and nothing besides.
    EXPECT_EQ(d.page.take_commands(), (std::vector<Value>{c.command})) << c.selector;
  }
  EXPECT_EQ(d.page.text("#talvo-toast"), "Đã xoá danh sách — các tệp đã tải vẫn còn trên máy");
  // Copy stays in the page.
  d.page.click("[data-id='5'] [data-action='copy']");
  // Copying finishes asynchronously, so the toast needs a moment. Either text is accepted below,
  // because the engine may refuse the clipboard.
  d.page.settle(100);
  EXPECT_TRUE(d.page.take_commands().empty());
  const std::string copied = d.page.text("#talvo-toast");
  EXPECT_TRUE(copied == "Đã sao chép liên kết tải" || copied == "Không sao chép được") << copied;
  // Coming back into sight asks for the list again.
  d.page.eval("document.dispatchEvent(new Event('visibilitychange'));true");
  EXPECT_EQ(d.page.take_commands(), (std::vector<Value>{Value{{"cmd", "downloadsRequest"}}}));
}

TEST(DownloadsPage, NamesAreTextNeverMarkup) {
  DownloadsPage d;
  Value items = Value::array();
  // The markup is put both in the name and in the error, two texts that come from outside the
  // page. If either were inserted as HTML, an img or b element would turn up in the list.
  Value evil = record(9, "<img src=x onerror=alert(1)>.html", "failed", 0, 0);
  evil["error"] = "<b>lỗi</b>";
  items.push_back(std::move(evil));
  d.page.deliver(list(items));
  EXPECT_FALSE(d.page.exists("#list img"));
  EXPECT_FALSE(d.page.exists("#list b"));
  EXPECT_FALSE(d.page.exists("#list a"));
  EXPECT_EQ(d.page.text("[data-id='9'] .status"), "<b>lỗi</b>");
}

// Takes three pictures in each colour scheme and has no expectations of its own. A fresh page for
// each scheme keeps the search text typed at the end of one round out of the next. The very long
// name put first shows how a row copes with text wider than itself.
TEST(DownloadsPage, Look) {
  for (const char* scheme : {"light", "dark"}) {
    DownloadsPage d;
    d.page.eval(std::string("document.documentElement.setAttribute('data-scheme','") + scheme + "');true");
    d.page.deliver(list(Value::array()));
    d.page.screenshot(std::string("downloads-empty-") + scheme);
    Value items = mixed();
    items.insert(items.begin(), record(10,
                           "Tuyển tập những bài hát hay nhất về quê hương đất nước Việt Nam qua các thời kỳ lịch sử "
                           "(bản phối mới nhất).flac",
                           "done", 40 * kMB, 40 * kMB));
    d.page.deliver(list(items));
    d.page.screenshot(std::string("downloads-mixed-") + scheme);
    d.type("không có tệp này");
    d.page.screenshot(std::string("downloads-nomatch-") + scheme);
  }
}

}  // namespace
}  // namespace talvo_browser::testing::ui
