/*
 * Drives the hang watchdog through its checks without real time or real processes. The table test
 * covers the bare choice of a process. The fixture tests run whole periods: the clock is moved,
 * the check pings a scripted UI thread, and misses lead to log lines, stops in the fake process
 * table and posted events. The tests write the shared state directly, namely the pause end, the
 * window and the two candidates with their start times. Log lines are compared by position and
 * count, so a new line in the watchdog breaks several tests.
 */
#include "win/watchdog.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_event_loop.h"
#include "platform/fake/fake_system.h"
#include "app_loop.h"
#include "test_support.h"

namespace talvo_browser::win::watchdog {
namespace {

using core::log::Level;
using platform::fake::FakeProcess;

// Zero stands for no candidate, and a candidate already in the stopped list is passed over. The
// first one is due from the third miss, the second from the sixth. With 6 misses and {11} stopped,
// candidates 11 and 22 give 22; if the second is 0 or 11 instead, nothing is left to pick.
TEST(PickProcessToStop, Table) {
  struct Case {
    std::uint32_t misses, c1, c2;
    std::vector<std::uint32_t> stopped;
    std::optional<std::uint32_t> pick;
  };
  const Case cases[] = {
      {2, 11, 22, {}, std::nullopt},   // not before the third miss
      {3, 11, 22, {}, 11},
      {3, 0, 22, {}, std::nullopt},    // the second waits for the sixth miss
      {4, 11, 22, {11}, std::nullopt},
      {5, 11, 22, {11}, std::nullopt},
      {6, 11, 22, {11}, 22},
      {6, 11, 0, {11}, std::nullopt},
      {7, 11, 22, {11, 22}, std::nullopt},  // never twice in one blockage
      {7, 33, 22, {11, 22}, 33},            // a new first candidate is stopped
      {6, 11, 11, {11}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pick_process_to_stop(c.misses, c.c1, c.c2, c.stopped), c.pick)
        << "misses " << c.misses << " c1 " << c.c1 << " c2 " << c.c2;
  }
}

// A UI thread that answers (or not) after a given time on the manual clock.
class ScriptedProbe final : public app::UiProbe {
 public:
  explicit ScriptedProbe(core::ManualClock& clock) : clock_(clock) {}
  // The time a ping takes is spent on the manual clock, so the watchdog can measure it. A miss
  // uses up the whole timeout. An answer counts as given even if answer_after_ms is longer than
  // the timeout, since the two are not compared here.
  bool ping(std::int64_t timeout_ms) override {
    ++pings;
    if (answer_after_ms < 0) {
      clock_.advance(timeout_ms);
      return false;
    }
    clock_.advance(answer_after_ms);
    return true;
  }
  int pings = 0;
  std::int64_t answer_after_ms = 0;  // negative: no answer

 private:
  core::ManualClock& clock_;
};

class WatchdogTest : public ::testing::Test {
 protected:
  WatchdogTest() {
    // The state starts with a window and with a pause that ends kStartPauseMs after the clock's
    // first value. Tests that want a ping in the first period set paused_until to 0.
    state_->window = 7;
    state_->paused_until = 1'000'000 + kStartPauseMs;
    clock_.set(1'000'000);
  }

  // One period: the pause (moved on the clock), then the check.
  void period() {
    clock_.advance(kPeriodMs);
    dog_.check();
  }
  std::vector<testing::LogLine> lines() { return logs_.lines(); }
  std::vector<std::uint32_t> acted() {
    std::vector<std::uint32_t> out;
    for (const auto& a : acted_.items()) out.push_back(a.pid);
    return out;
  }

  core::ManualClock clock_;
  platform::fake::FakeSleeper sleeper_{clock_};
  platform::fake::FakeEventLoop loop_{clock_};
  talvo_browser::testing::Received<app::AppEvent::WatchdogActed> acted_{loop_};
  platform::fake::FakeProcesses processes_;
  ScriptedProbe probe_{clock_};
  std::shared_ptr<WatchdogState> state_ = std::make_shared<WatchdogState>();
  testing::LogCapture logs_;
  // Declared last because it is built from the members above and asks loop_ for a proxy: members
  // are constructed in declaration order and destroyed in reverse.
  Watchdog dog_{state_, Services{probe_, processes_, sleeper_, clock_, app::AppProxy(loop_.proxy())}};
};

TEST_F(WatchdogTest, NoPingBeforeThePauseEndsOrWithoutAWindow) {
  for (int i = 0; i < 4; ++i) period();  // 20 s after start
  EXPECT_EQ(probe_.pings, 0);
  period();  // 25 s
  EXPECT_EQ(probe_.pings, 1);
  state_->window = 0;
  period();
  EXPECT_EQ(probe_.pings, 1);
}

TEST_F(WatchdogTest, SlowAnswersAreLoggedFrom700Ms) {
  state_->paused_until = 0;
  // 650 ms writes nothing, while 700 ms is already logged: the limit itself counts as slow.
  probe_.answer_after_ms = 650;
  period();
  EXPECT_TRUE(lines().empty());
  probe_.answer_after_ms = 700;
  period();
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0].level, Level::Warn);
  EXPECT_TRUE(lines()[0].message.starts_with("cửa sổ Talvo trả lời chậm 700 ms; việc gần nhất: ")) << lines()[0].message;
}

TEST_F(WatchdogTest, MissesAreCountedAndEachCandidateStoppedOnce) {
  state_->paused_until = 0;
  processes_.table[11] = FakeProcess{"QtWebEngineProcess", true};
  processes_.table[22] = FakeProcess{"QtWebEngineProcess", true};
  // The start times must equal start1 and start2 in the state, otherwise the stops are refused as
  // in AnIdTakenOverByAnotherProcessIsNotStopped.
  processes_.table[11].start_time = 500;
  processes_.table[22].start_time = 600;
  state_->candidate1 = 11;
  state_->candidate2 = 22;
  state_->start1 = 500;
  state_->start2 = 600;
  probe_.answer_after_ms = -1;

  std::vector<std::size_t> lines_after;
  for (int miss = 1; miss <= 7; ++miss) {
    period();
    // Keeps the running total, so the position in the vector tells at which miss a line was
    // written.
    lines_after.push_back(lines().size());
  }
  EXPECT_EQ(dog_.misses(), 7u);
  // 1: the first miss; 3: the ERROR and the stop of candidate 1; 6: the stop of candidate 2.
  EXPECT_EQ(lines_after, (std::vector<std::size_t>{1, 1, 3, 3, 3, 4, 4}));
  auto l = lines();
  EXPECT_TRUE(l[0].message.starts_with("cửa sổ Talvo không trả lời trong 3 giây; việc gần nhất: "));
  EXPECT_EQ(l[1].level, Level::Error);
  EXPECT_EQ(l[1].message, "cửa sổ Talvo không phản hồi (đã 3 lần kiểm tra liên tiếp)");
  EXPECT_EQ(l[2].message, "cửa sổ Talvo bị đứng: dừng tiến trình trang 11 (xong)");
  EXPECT_EQ(l[3].message, "cửa sổ Talvo bị đứng: dừng tiến trình trang 22 (xong)");
  EXPECT_TRUE(processes_.table[11].terminated && processes_.table[22].terminated);
  EXPECT_EQ(acted(), (std::vector<std::uint32_t>{11, 22}));

  // An answer ends the blockage: only the recovery line, however slow it was.
  probe_.answer_after_ms = 2000;
  period();
  ASSERT_EQ(lines().size(), 5u);
  EXPECT_EQ(lines()[4].message, "cửa sổ Talvo đã phản hồi trở lại sau 7 lần kiểm tra không trả lời");
  // The count and the stopped list are both reset, so the next blockage starts again from its
  // first miss and may pick the same ids.
  EXPECT_EQ(dog_.misses(), 0u);
  EXPECT_TRUE(dog_.stopped().empty());
}

TEST_F(WatchdogTest, OnlyWebEngineDescendantsAreStopped) {
  state_->paused_until = 0;
  probe_.answer_after_ms = -1;
  processes_.table[11] = FakeProcess{"QtWebEngineProcess", false};  // not ours
  // Each entry breaks one condition: 11 has the right name but is no descendant, 22 is a
  // descendant with another name.
  processes_.table[22] = FakeProcess{"bash", true};
  state_->candidate1 = 11;
  state_->candidate2 = 22;
  for (int i = 0; i < 6; ++i) period();
  auto l = lines();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[2].message, "cửa sổ Talvo bị đứng: dừng tiến trình trang 11 (không được)");
  EXPECT_EQ(l[3].message, "cửa sổ Talvo bị đứng: dừng tiến trình trang 22 (không được)");
  EXPECT_FALSE(processes_.table[11].terminated || processes_.table[22].terminated);
  // A failed stop still counts as stopped for the blockage, and posts nothing.
  EXPECT_EQ(dog_.stopped(), (std::vector<std::uint32_t>{11, 22}));
  EXPECT_TRUE(acted().empty());
  // Our own process and 0 are never stopped.
  state_->candidate1 = processes_.self;
  // This is the seventh miss. The new first candidate is tried although 11 and 22 are already in
  // the list, and the attempt is refused.
  period();
  EXPECT_EQ(lines().back().message, fmt::format("cửa sổ Talvo bị đứng: dừng tiến trình trang {} (không được)", processes_.self));
}

TEST_F(WatchdogTest, AnIdTakenOverByAnotherProcessIsNotStopped) {
  state_->paused_until = 0;
  probe_.answer_after_ms = -1;
  processes_.table[11] = FakeProcess{"QtWebEngineProcess", true};
  processes_.table[11].start_time = 501;  // the measured renderer (500) ended, a new one has its id
  state_->candidate1 = 11;
  state_->start1 = 500;
  // Three misses bring the first candidate's turn. Its id and name fit, so the start time, 501
  // against 500, is what makes the stop fail.
  for (int i = 0; i < 3; ++i) period();
  EXPECT_EQ(lines().back().message, "cửa sổ Talvo bị đứng: dừng tiến trình trang 11 (không được)");
  EXPECT_FALSE(processes_.table[11].terminated);
}

}  // namespace
}  // namespace talvo_browser::win::watchdog
