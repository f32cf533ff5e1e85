// The recovery page in the real engine.
#include <gtest/gtest.h>

#include <string>

#include "core/json/json.h"
#include "page_harness.h"

namespace talvo_browser::testing::ui {
namespace {

using core::json::Value;

// Expected in #report when a message carries no report. The table test compares against it after
// its last case, whose message has no report member at all.
constexpr const char* kNoReport =
    "Không tìm thấy báo cáo lỗi trong nhật ký (Talvo có thể đã bị tắt từ bên ngoài, hoặc lỗi xảy ra ở một tiến trình "
    "khác). Thư mục nhật ký vẫn có thể giúp ích.";

// Building this loads the page, and loading makes the page send pageReady. The constructor takes
// that command out again, so a later take_commands returns just what the test itself set off.
struct RecoveryPage {
  RecoveryPage() {
    PageOptions o;
    o.url = "talvo://localhost/recovery";
    o.environment = "talvo-content";
    o.ready_command = "pageReady";
    o.width = 1000;
    o.height = 820;
    page = std::make_unique<PageHarness>(o);
    EXPECT_EQ(page->take_commands(), std::vector<Value>{Value({{"cmd", "pageReady"}, {"page", "recovery"}})});
  }
  // The selector is pasted between single quotes, so it must not contain one. A selector with no
  // match gives an empty array, which is why Value::array() can stand for "no rows" in the table
  // below.
  Value texts(const char* selector) {
    return page->value(std::string("[].map.call(document.querySelectorAll('") + selector +
                       "'), function (e) { return e.textContent; })");
  }
  // Reads the hidden property of the first match. The selector must match something, because
  // reading a property of null throws inside the page.
  bool shown(const char* selector) {
    return page->value(std::string("!document.querySelector('") + selector + "').hidden") == Value(true);
  }
  std::unique_ptr<PageHarness> page;
};

// The report is a Value rather than a string so that a test can pass nullptr and send a JSON null.
Value message(bool crashed, bool safe, Value disabled, Value report, std::uint64_t restorable, Value features) {
  return Value{{"type", "recovery"},       {"version", "0.1.29"},  {"crashed", crashed},
               {"safeMode", safe},         {"disabled", disabled}, {"report", report},
               {"restorable", restorable}, {"features", features}, {"logDir", "/logs"}};
}

// The arguments are not in the order of the keys: features(true, false, false, true) switches off
// thumbnails and tabMemory.
Value features(bool previews, bool thumbs, bool memory, bool frames) {
  return Value{{"pageFrames", frames}, {"tabMemory", memory}, {"tabPreviews", previews}, {"thumbnails", thumbs}};
}

// One page takes the four messages in turn, so a row or text left over from an earlier case fails
// a later one.
TEST(RecoveryPage, DrawsEachKindOfRun) {
  struct Case {
    const char* name;
    Value message;
    const char* title;
    const char* lead;
    Value rows;
    bool report_shown;
  };
  const std::string lead_crash =
      "Lần chạy trước của Talvo đã dừng đột ngột. Xin lỗi vì sự gián đoạn — dưới đây là những gì Talvo đã làm để "
      "tránh lặp lại.";
  const std::string lead_safe =
      "Talvo đã dừng đột ngột hai lần liên tiếp, nên lần này mở ở chế độ an toàn: chưa mở lại các tab cũ và tạm tắt "
      "thanh công cụ nhìn xuyên, ảnh xem trước tab. Dữ liệu của bạn vẫn còn nguyên.";
  // In the second case thumbnails is off and named in disabled, while tabMemory is merely off.
  // After a crash both get a row, and the two restorable tabs make the third. The first case also
  // has a feature off, but with no crash it yields no row. The last one lacks safeMode, features
  // and report and must read as a plain crash.
  const Case cases[] = {
      {"clean run, the user's own previews switch off",
       message(false, false, Value::array(), nullptr, 0, features(false, true, true, true)), "Sự cố & khôi phục",
       "Lần chạy trước của Talvo kết thúc bình thường. Không có gì cần khôi phục.", Value::array(), false},
      {"crash with features off",
       message(true, false, Value({"thumbnails"}), "panic at x", 2, features(true, false, false, true)),
       "Talvo vừa gặp sự cố", lead_crash.c_str(),
       Value({"Đã tắt: Ảnh thu nhỏ của trang", "Đã tắt: Dung lượng bộ nhớ của tab", "2 tab của lần trước"}), true},
      {"safe mode", message(true, true, Value::array(), nullptr, 0, features(true, true, true, true)),
       "Talvo vừa gặp sự cố", lead_safe.c_str(), Value({"Chế độ an toàn chỉ áp dụng cho lần chạy này"}), true},
      {"members missing", Value{{"type", "recovery"}, {"crashed", true}}, "Talvo vừa gặp sự cố", lead_crash.c_str(),
       Value::array(), true},
  };
  RecoveryPage p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.page->deliver(c.message);
    EXPECT_EQ(p.page->text("#title"), c.title);
    EXPECT_EQ(p.page->text("#lead"), c.lead);
    EXPECT_EQ(p.texts("#actions .row .title"), c.rows);
    // The section disappears together with its last row, so an empty heading never stays behind.
    EXPECT_EQ(p.shown("#actions"), !c.rows.empty());
    EXPECT_EQ(p.shown("#report-sec"), c.report_shown);
    EXPECT_EQ(p.page->has_class("#ic", "ok"), !c.message.value("crashed", false));
  }
  // The page still holds the last case here. The second case had put "panic at x" in this element,
  // so the placeholder must have replaced it.
  EXPECT_EQ(p.page->text("#report"), kNoReport);

  // The second case again, now for the lines under the titles. The feature named in disabled gets
  // a reason of its own, the one that is merely off gets the general wording.
  p.page->deliver(cases[1].message);
  EXPECT_EQ(p.texts("#actions .row .sub"),
            Value({"Lần trước Talvo dừng đột ngột khi chụp ảnh thu nhỏ của trang, nên việc chụp ảnh đã được tắt trên "
                   "máy này. Bạn có thể bật lại; nếu lỗi tái diễn Talvo sẽ lại tắt.",
                   "Talvo đã tắt phần này sau một lần dừng đột ngột trên máy này. Bạn có thể bật lại; nếu lỗi tái diễn "
                   "Talvo sẽ lại tắt.",
                   "Các tab được mở lại ở trạng thái ngủ: trang chỉ tải khi bạn bấm vào tab."}));
  EXPECT_EQ(p.page->text("#report"), "panic at x");
}

TEST(RecoveryPage, ButtonsSendTheirCommands) {
  RecoveryPage p;
  // Gives two rows in a fixed order, which the nth-child selectors rely on: first the switched-off
  // tabMemory, then the three tabs to restore.
  p.page->deliver(message(true, false, Value({"tabMemory"}), nullptr, 3, features(true, true, false, true)));
  p.page->click("#actions .row:nth-child(1) .btn");
  p.page->click("#actions .row:nth-child(2) .btn");
  p.page->click("#logs");
  p.page->click("#go");
  EXPECT_EQ(p.page->take_commands(),
            (std::vector<Value>{Value({{"cmd", "reenableFeature"}, {"name", "tabMemory"}}),
                                Value({{"cmd", "restoreCrashedSession"}}), Value({{"cmd", "openLogs"}}),
                                Value({{"cmd", "openUrl"}, {"url", "talvo://newtab"}})}));
  // querySelector returns the first match, so this is the button of the tabMemory row, which stays
  // disabled once pressed.
  EXPECT_EQ(p.page->value("document.querySelector('#actions .row .btn').disabled"), Value(true));

  // A fresh message after the reopening has no tab row.
  p.page->deliver(message(true, false, Value::array(), nullptr, 0, features(true, true, true, true)));
  EXPECT_EQ(p.page->count("#actions .row"), 0);
}

TEST(RecoveryPage, TheReportIsTextAndCopiesWithTheVersion) {
  RecoveryPage p;
  p.page->eval(
      "window.__copied = null; navigator.clipboard.writeText = function (t) { window.__copied = t; "
      "return Promise.resolve(); }; true");
  // Parsed as HTML, this would create an image whose failed load sets __pwned. The checks below
  // look for the image and for the variable.
  const std::string report = "<img src=x onerror=\"window.__pwned=1\"> https://a.example/?q=<b>";
  p.page->deliver(message(true, false, Value::array(), report, 0, features(true, true, true, true)));
  EXPECT_EQ(p.page->text("#report"), report);
  EXPECT_EQ(p.page->count("#report img"), 0);
  p.page->click("#copy");
  // The page hears of the finished copy through a promise, so its callbacks need a turn before the
  // result is read.
  p.page->settle();
  EXPECT_EQ(p.page->value("window.__copied"), Value("Talvo 0.1.29\n" + report));
  EXPECT_EQ(p.page->text("#copied"), "Đã sao chép.");
  EXPECT_EQ(p.page->value("window.__pwned === undefined"), Value(true));

  // No report: the placeholder goes into the copy; a refused clipboard falls back to the selection.
  p.page->eval("navigator.clipboard.writeText = function () { return Promise.reject(new Error('no')); }; true");
  p.page->deliver(message(true, false, Value::array(), "", 0, features(true, true, true, true)));
  p.page->click("#copy");
  p.page->settle();
  // With the clipboard refusing, the report text has to end up selected so that the user can copy
  // it by hand.
  EXPECT_EQ(p.page->value("window.getSelection().toString().length > 0"), Value(true));
  const std::string note = p.page->text("#copied");
  // Either wording passes, since the fallback may still manage to copy. The text found is printed
  // on failure.
  EXPECT_TRUE(note == "Đã sao chép." || note == "Đã chọn văn bản — nhấn Ctrl+C để sao chép.") << note;
}

TEST(RecoveryPage, Look) {
  for (const char* scheme : {"light", "dark"}) {
    RecoveryPage p;
    // The recovery message carries no theme, so the scheme is set directly on the root element.
    p.page->eval(std::string("document.documentElement.setAttribute('data-scheme','") + scheme + "');true");
    p.page->deliver(message(false, false, Value::array(), nullptr, 0, features(true, true, true, true)));
    p.page->screenshot(std::string("recovery-clean-") + scheme);
    p.page->deliver(message(true, false, Value({"thumbnails", "pageFrames"}),
                            "===== 2026-12-28 06:00:00 panic\nthread 'main' panicked at src/win/app/tabs.cpp:42\n"
                            "recent: activateTab 3, navigate https://vnexpress.net/",
                            4, features(true, false, true, false)));
    p.page->screenshot(std::string("recovery-crash-") + scheme);
  }
}

}  // namespace
}  // namespace talvo_browser::testing::ui
