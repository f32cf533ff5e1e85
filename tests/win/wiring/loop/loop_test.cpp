/*
 * Checks what surrounds the handling of an event: its label for the log, the warning when it took
 * long, the next wake-up and the containment of failures. contain_failure runs the work, reports a
 * panic or exception to the hook and returns false; the caller then calls after_failure, which
 * notes the time in failure_times and delays periodic work. The twelfth failure within 30 seconds
 * shows a box and ends the process with code 3. The fake process end only records the code and
 * returns, so the tests can look at what is left.
 */
#include "win/wiring/loop/loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "app_state_fixture.h"
#include "core/log/panic.h"
#include "win/wiring/loop/handler.h"
#include "test_support.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;
using platform::WindowEvent;
namespace we = platform::window_event;

// The name in a label comes from a plain search of the text, not from parsing it. The key must be
// followed directly by a colon and a quote, the first match wins even inside a nested object, and
// the value ends at the next quote, escaped or not, or at the end of the text.
TEST(EventLabel, EveryKindOfEvent) {
  // Both names are 40 characters long, over the limit of 32. The second has three bytes per
  // character, so its cut falls at byte 96 and not at byte 32.
  const std::string forty(40, 'x');
  std::string forty_vi;
  for (int i = 0; i < 40; ++i) forty_vi += "ệ";
  struct Case {
    LoopEvent event;
    std::string label;
  };
  Case cases[] = {
      {AppEvent{AppEvent::ShellIpc{R"({"cmd":"navigate","input":"a"})", 0}}, "giao diện: navigate"},
      {AppEvent{AppEvent::ShellIpc{R"({"input":"a"})", 0}}, "giao diện: "},
      {AppEvent{AppEvent::ShellIpc{R"({"cmd": "navigate"})", 0}}, "giao diện: "},
      {AppEvent{AppEvent::ShellIpc{R"({"cmd" :"navigate"})", 0}}, "giao diện: "},
      {AppEvent{AppEvent::ShellIpc{R"({"cmd":")" + forty + "\"}", 0}}, "giao diện: " + std::string(32, 'x')},
      {AppEvent{AppEvent::ShellIpc{R"({"cmd":")" + forty_vi + "\"}", 0}}, "giao diện: " + forty_vi.substr(0, 32 * 3)},
      {AppEvent{AppEvent::ShellIpc{R"({"cmd":"a\"b"})", 0}}, "giao diện: a\\"},
      {AppEvent{AppEvent::ShellIpc{R"({"x":{"cmd":"inner"},"cmd":"outer"})", 0}}, "giao diện: inner"},
      {AppEvent{AppEvent::ShellIpc{R"({"cmd":"unended)", 0}}, "giao diện: unended"},
      {AppEvent{AppEvent::PopupIpc{R"({"cmd":"popupReady"})", 1}}, "popup: popupReady"},
      {AppEvent{AppEvent::SideIpc{R"({"cmd":"side"})"}}, "thanh bên/trình phát: side"},
      {AppEvent{AppEvent::MiniIpc{R"({"cmd":"mini"})"}}, "thanh bên/trình phát: mini"},
      {AppEvent{AppEvent::ContentIpc{"https://a/", R"({"t":"media","cmd":"x"})", 3}}, "trang: media"},
      {AppEvent{AppEvent::ContentIpc{"https://a/", R"({"cmd":"x"})", 3}}, "trang: "},
      {AppEvent{AppEvent::Update{}}, "Update"},
      {AppEvent{AppEvent::NavCompleted{}}, "NavCompleted"},
      {WindowEvent{1, we::Resized{}}, "cửa sổ đổi kích thước"},
      {WindowEvent{1, we::Moved{}}, "cửa sổ di chuyển"},
      {WindowEvent{1, we::CloseRequested{}}, "đóng cửa sổ"},
      {WindowEvent{1, we::FocusChanged{}}, "cửa sổ đổi focus"},
      {WindowEvent{1, we::PointerMoved{}}, "di chuột"},
      {WindowEvent{1, we::MouseInput{}}, "bấm chuột"},
      {WindowEvent{1, we::KeyboardInput{}}, "sự kiện cửa sổ"},
      {WindowEvent{1, we::ScaleFactorChanged{}}, "sự kiện cửa sổ"},
      {platform::EndOfBatch{}, "việc định kỳ"},
      {platform::LoopNotice::Started, "sự kiện khác"},
  };
  for (const Case& c : cases) EXPECT_EQ(event_label(c.event), c.label);
}

TEST(EventLabel, BadTextNeverFailsAndIsCutByCharacter) {
  // Ill-formed bytes count one each; a character is never split at the cut.
  EXPECT_EQ(peek_json_string("\"cmd\":\"" + std::string(40, '\xff'), "cmd"), std::string(32, '\xff'));
  // 31 letters and the accented one make 32 characters, so the accented one stays whole and the b
  // is dropped.
  EXPECT_EQ(peek_json_string("\"cmd\":\"" + std::string(31, 'a') + "ệb\"", "cmd"), std::string(31, 'a') + "ệ");
  // The two bytes of an unfinished character count one each: 30 + 2 = 32, so the second pair is
  // cut off.
  EXPECT_EQ(peek_json_string("\"cmd\":\"" + std::string(30, 'a') + "\xe1\xbb\xe1\xbb", "cmd"),
            std::string(30, 'a') + "\xe1\xbb");
  EXPECT_EQ(peek_json_string("\"cmd\":", "cmd"), "");
  EXPECT_EQ(peek_json_string("", "cmd"), "");
}

// The limit is compared with the exact time and only the printed number is rounded down: one
// nanosecond under 250 ms logs nothing, and 1500.999 ms is printed as 1500.
TEST(BusyWarning, ReportedFrom250MillisecondsRoundedDown) {
  struct Case {
    std::chrono::nanoseconds elapsed;
    std::string line;  // empty: nothing logged
  };
  const Case cases[] = {
      {249'999'999ns, ""},
      {250ms, "Talvo bận 250 ms: giao diện: x"},
      {1500ms + 999us, "Talvo bận 1500 ms: giao diện: x"},
      {2s, "Talvo bận 2000 ms: giao diện: x"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so the line count below belongs to this case alone.
    talvo_browser::testing::LogCapture logs;
    warn_if_busy(c.elapsed, "giao diện: x");
    if (c.line.empty()) {
      EXPECT_TRUE(logs.lines().empty()) << c.elapsed.count();
    } else {
      ASSERT_EQ(logs.lines().size(), 1u);
      EXPECT_EQ(logs.lines()[0].level, core::log::Level::Warn);
      EXPECT_EQ(logs.lines()[0].target, "talvo_browser::win::app");
      EXPECT_EQ(logs.lines()[0].message, c.line);
    }
  }
}

TEST(Waiting, TheLoopSleepsUntilTheEarliestWakeUpOfAnyWindow) {
  testing::AppStateFixture f;
  f.park_window();
  f.park_window();
  const Instant now = f.clock.monotonic();
  // The earliest time is given to a parked window, so looking at the current window alone would
  // sleep 3 s instead of 1 s. None of the three is due yet.
  f.state.window.wake_at = now + 3s;
  f.state.windows[0].wake_at = now + 1s;
  f.state.windows[1].wake_at = now + 2s;
  platform::LoopControl control;
  handle_event_timed(f.state, platform::EndOfBatch{}, f.platform, control);
  EXPECT_EQ(control.mode(), platform::LoopControl::Mode::WaitUntil);
  EXPECT_EQ(control.deadline(), f.clock.monotonic_ms() + 1000);
}

class LoopFailures : public ::testing::Test {
 protected:
  // Moving the holder hands over the ownership and leaves the state where it is, so f_.state can
  // still be used in the tests.
  LoopFailures() { loop_.app = std::move(f_.holder); }
  // One failed handling at the current time of the clock.
  void fail_once() {
    // The same pair of calls as in the program's loop: after_failure runs only when
    // contain_failure returned false.
    EXPECT_FALSE(contain_failure([] { throw std::runtime_error("boom"); }));
    after_failure(loop_, control_);
  }
  bool ended() const { return f_.processes.ended_with.has_value(); }

  // Declared before loop_ and so destroyed after it: the state in loop_ uses the fakes that live
  // in f_.
  testing::AppStateFixture f_;
  win::LoopState loop_;
  platform::LoopControl control_;
  talvo_browser::testing::LogCapture logs_;
};

TEST_F(LoopFailures, TheTwelfthWithinThirtySecondsEndsTheProcessWithCode3) {
  struct Case {
    std::int64_t gap_ms;
    int failures;
    bool ends;
  };
  // Twelve failures have eleven gaps between them, so the first one's age at the twelfth is 11
  // times the gap: 11 x 2727 = 29997 ms still counts, 11 x 2728 = 30008 ms does not.
  const Case cases[] = {
      {1000, 11, false},
      {1000, 12, true},
      {2727, 12, true},    // the first is 29.997 s old at the twelfth
      {2728, 12, false},   // 30.008 s: it no longer counts
      {31000, 20, false},  // failures 31 s apart never end it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.failures << " failures " << c.gap_ms << " ms apart");
    // The cases share one loop and one set of fakes, so times, exit code and boxes are cleared
    // here; otherwise failures of the case before would be counted too.
    loop_.failure_times.clear();
    f_.processes.ended_with.reset();
    f_.dialogs.boxes.clear();
    for (int i = 0; i < c.failures; ++i) {
      if (i > 0) f_.clock.advance(c.gap_ms);
      fail_once();
    }
    EXPECT_EQ(ended(), c.ends);
    // The list stays bounded, also in the long run of 20 failures.
    EXPECT_LE(loop_.failure_times.size(), 12u);
    if (c.ends) {
      EXPECT_EQ(f_.processes.ended_with, 3);
      ASSERT_EQ(f_.dialogs.boxes.size(), 1u);
      EXPECT_EQ(f_.dialogs.boxes[0].caption, "Talvo");
      EXPECT_EQ(f_.dialogs.boxes[0].text,
                "Talvo gặp lỗi lặp lại và cần đóng.\n\nLần mở tiếp theo Talvo sẽ tự khắc phục; các tab của bạn vẫn được giữ.");
      EXPECT_EQ(control_.mode(), platform::LoopControl::Mode::Exit);
      EXPECT_EQ(control_.exit_code(), 3);
      EXPECT_EQ(logs_.lines().back().message, "lỗi lặp lại 12 lần trong 30 giây — đóng Talvo");
      // A new control, so that the Exit of this case does not reach the next one.
      control_ = platform::LoopControl();
    } else {
      EXPECT_TRUE(f_.dialogs.boxes.empty());
    }
  }
  // The log is not cleared between the cases, so its front is still the line of the very first
  // failure.
  const auto first = logs_.lines().front();
  EXPECT_EQ(first.level, core::log::Level::Error);
  EXPECT_EQ(first.target, "talvo_browser::win");
  EXPECT_EQ(first.message, "đã bỏ qua một lỗi khi xử lý sự kiện — chi tiết ở mục PANIC trong log");
}

TEST_F(LoopFailures, PeriodicWorkPausesFor250MillisecondsAndOnlyEverLater) {
  const Instant now = f_.clock.monotonic();
  f_.state.window.wake_at = now;  // due
  fail_once();
  // Without the pause, periodic work that is due and keeps failing would run again at once and use
  // up the twelve failures in no time.
  EXPECT_EQ(f_.state.window.wake_at, now + 250ms);
  EXPECT_EQ(control_.deadline(), f_.clock.monotonic_ms() + 250);

  f_.state.window.wake_at = now + 2s;  // already later than the pause
  fail_once();
  // The pause can only move a wake-up back; work planned for 2 s from now must not be pulled
  // forward to 250 ms.
  EXPECT_EQ(f_.state.window.wake_at, now + 2s);
  // The loop itself still wakes after 250 ms, whatever the window's own wake-up says.
  EXPECT_EQ(control_.deadline(), f_.clock.monotonic_ms() + 250);
}

// The hook gets nothing but the panic's details, so it reaches the running test's list through
// this pointer.
std::vector<std::string>* g_reports = nullptr;
void record_report(const core::PanicInfo& info) { g_reports->emplace_back(info.message); }

TEST(FailureContainment, EachFailureIsReportedOnceAndNothingEscapes) {
  std::vector<std::string> reports;
  g_reports = &reports;
  core::PanicHook previous = core::set_panic_hook(record_report);
  EXPECT_TRUE(contain_failure([] {}));
  EXPECT_FALSE(contain_failure([] { core::panic("hỏng"); }));
  EXPECT_FALSE(contain_failure([] { throw std::out_of_range("index 9"); }));
  EXPECT_FALSE(contain_failure([] { throw 42; }));
  // Put back before the comparison, so that later failures no longer go to a list that ends with
  // this test.
  core::set_panic_hook(previous);
  // Three failures give three reports, and the successful run gives none. A panic keeps its bare
  // text, a standard exception gets a prefix before its message, and a thrown int has no text to
  // show.
  EXPECT_EQ(reports, (std::vector<std::string>{"hỏng", "uncaught exception: index 9", "uncaught exception"}));
}

// Events that arrive while the failure box is open wait for the handler to return.
class AnsweringDialogs final : public platform::Dialogs {
 public:
  // Runs inside message_box, in place of what happens while the user has not answered yet.
  std::function<void()> while_open;
  platform::MessageAnswer message_box(const platform::MessageBoxRequest&) override {
    if (while_open) while_open();
    return platform::MessageAnswer::Ok;
  }
  std::optional<std::string> pick_folder(const platform::FolderPickRequest&) override { return {}; }
  std::optional<std::string> pick_open_file(const platform::OpenFilePickRequest&) override { return {}; }
  std::optional<std::string> pick_save_file(const platform::SaveFilePickRequest&) override { return {}; }
};

TEST(FailureBox, EventsPostedWhileItIsOpenAreHandledAfterIt) {
  testing::AppStateFixture f;
  AnsweringDialogs dialogs;
  Services services{dialogs, f.desktop, f.processes, f.sleeper, f.clock, f.instances};
  f.state.services = &services;
  win::LoopState loop{std::move(f.holder), {}};
  // Eleven failures already counted.
  for (int i = 0; i < 11; ++i) loop.failure_times.push_back(f.clock.monotonic());

  auto reply = std::make_shared<PingReply>();
  // Starts as true, so the false expected at the end also proves that the box was opened and the
  // callback ran.
  bool answered_while_open = true;
  dialogs.while_open = [&] {
    AppProxy(f.platform.loop().proxy()).send(AppEvent{AppEvent::Ping{reply}});
    f.platform.loop().pump();  // a nested loop: nothing is delivered re-entrantly
    // A wait of zero only asks whether the reply is there already. The Ping was posted from within
    // a running handler, so it must still be in the queue.
    answered_while_open = reply->wait(0);
  };
  // Stands in for the program's handler: a MenuCommand fails on purpose, other application events
  // take the normal way, and events without an AppEvent are ignored.
  struct Handler final : platform::LoopHandler {
    win::LoopState& loop;
    platform::Platform& target;
    Handler(win::LoopState& l, platform::Platform& t) : loop(l), target(t) {}
    void handle(platform::LoopEvent event, platform::LoopControl& control) override {
      auto* user = std::get_if<platform::UserEvent>(&event);
      AppEvent* e = user ? user->payload.get<AppEvent>() : nullptr;
      if (e && std::holds_alternative<AppEvent::MenuCommand>(e->kind)) {
        if (!contain_failure([] { throw std::runtime_error("boom"); })) after_failure(loop, control);
      } else if (e) {
        win::on_loop_event(loop, std::move(*e), target, control);
      }
    }
  } handler(loop, f.platform);
  AppProxy(f.platform.loop().proxy()).send(AppEvent{AppEvent::MenuCommand{"x"}});
  f.platform.loop().run(handler);
  EXPECT_FALSE(answered_while_open);
  EXPECT_EQ(f.processes.ended_with, 3);
  // The fake's end of the process returns, so the loop ends with the code instead.
  EXPECT_EQ(f.platform.loop().exit_code(), 3);
}

}  // namespace
}  // namespace talvo_browser::win::app
