// The loop contract, on the fake loop that the core's tests run on: batches, the end-of-batch
// notice, no re-entrant delivery, deadlines on the injected clock, exit, posts from threads,
// and the typed face over the payload box.
#include "platform/event_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "platform/fake/fake_event_loop.h"
#include "test_support.h"

namespace talvo_browser::platform {
namespace {

using fake::FakeEventLoop;

struct Note {
  std::string text;
};

// Writes down every event as a word; an optional hook runs inside the handler.
class Recorder final : public LoopHandler {
 public:
  // The first three branches name their event type; the last treats what is left as a LoopNotice,
  // and std::get throws if it is anything else. The payload is read without a null check, so a
  // test that uses a Recorder may post only Note payloads.
  void handle(LoopEvent event, LoopControl& control) override {
    if (auto* user = std::get_if<UserEvent>(&event)) {
      seen.push_back(user->payload.get<Note>()->text);
    } else if (auto* w = std::get_if<WindowEvent>(&event)) {
      seen.push_back("window " + std::to_string(w->window) + " " + std::string(window_event_name(w->kind)));
    } else if (std::holds_alternative<EndOfBatch>(event)) {
      seen.push_back("end");
    } else {
      seen.push_back(std::get<LoopNotice>(event) == LoopNotice::Started ? "started" : "deadline");
    }
    // Runs after the word is stored. The hook is handed a reference into seen, so it must not add
    // to or clear that vector itself.
    if (hook) hook(seen.back(), control);
  }
  std::vector<std::string> seen;
  std::function<void(const std::string&, LoopControl&)> hook;
};

Payload note(std::string text) { return Payload::of(Note{std::move(text)}); }

TEST(EventLoop, DeliversBatchesInOrderWithOneEndOfBatchEach) {
  core::ManualClock clock;
  FakeEventLoop loop(clock);
  Proxy proxy = loop.proxy();
  ASSERT_TRUE(proxy.post(note("a")));  // before run: waits for it
  Recorder r;
  bool posted_c = false;
  r.hook = [&](const std::string& what, LoopControl&) {
    if (what == "a") proxy.post(note("b"));  // same batch
    // The flag lets "c" go out once. Without it each "end" would post another "c", and each "c"
    // would bring another "end".
    if (what == "end" && !posted_c) {
      posted_c = true;
      proxy.post(note("c"));  // next batch
    }
  };
  EXPECT_EQ(loop.run(r), FakeEventLoop::kStillRunning);
  // "started" comes first although "a" was queued before the run. "b" joins the batch being
  // delivered, while "c", posted from the end notice, opens a second batch with its own "end".
  EXPECT_EQ(r.seen, (std::vector<std::string>{"started", "a", "b", "end", "c", "end"}));
}

TEST(EventLoop, EventsArrivingDuringAHandlerWaitForItToReturn) {
  core::ManualClock clock;
  FakeEventLoop loop(clock);
  Recorder r;
  bool inside = false;
  r.hook = [&](const std::string& what, LoopControl&) {
    // The hook is also called for "started", the window event and "end"; only "x" may queue the
    // window event, or it would queue itself again.
    if (what != "x") return;
    inside = true;
    loop.queue_window_event({7, window_event::CloseRequested{}});
    EXPECT_EQ(loop.pump(), 0u);  // a nested loop does not hand anything over
    inside = false;
  };
  loop.run(r);
  // Drops what the first run recorded, so the final comparison covers the second pump alone.
  r.seen.clear();
  loop.proxy().post(note("x"));
  loop.pump();
  EXPECT_FALSE(inside);
  EXPECT_EQ(r.seen, (std::vector<std::string>{"x", "window 7 close requested", "end"}));
}

TEST(EventLoop, WakesAtTheDeadlineOnceAndKeepsItUntilRewritten) {
  core::ManualClock clock;
  FakeEventLoop loop(clock);
  Recorder r;
  r.hook = [&](const std::string& what, LoopControl& c) {
    // The deadline is an absolute time on the clock, not a delay: 0 + 100 gives the 100 checked
    // below.
    if (what == "started") c.wait_until(clock.monotonic_ms() + 100);
  };
  loop.run(r);
  loop.proxy().post(note("unrelated"));  // writes nothing: the deadline stands
  loop.pump();
  ASSERT_EQ(loop.deadline(), 100);
  clock.advance(99);
  r.seen.clear();
  // At 99 the deadline is one millisecond away, so nothing is delivered, not even an end-of-batch
  // notice. At exactly 100 it fires.
  EXPECT_EQ(loop.pump(), 0u);
  clock.advance(1);
  loop.pump();
  EXPECT_EQ(r.seen, (std::vector<std::string>{"deadline", "end"}));
  EXPECT_FALSE(loop.deadline());
  clock.advance(1000);
  EXPECT_EQ(loop.pump(), 0u);  // consumed: nothing more until someone asks again
}

TEST(EventLoop, ExitEndsTheRunAndLaterPostsFail) {
  core::ManualClock clock;
  FakeEventLoop loop(clock);
  Proxy proxy = loop.proxy();
  proxy.post(note("quit"));
  proxy.post(note("never"));
  Recorder r;
  r.hook = [&](const std::string& what, LoopControl& c) {
    if (what == "quit") {
      c.exit(3);
      c.wait();  // an exit, once asked for, is not taken back
    }
  };
  EXPECT_EQ(loop.run(r), 3);
  // Exit stops the batch at once: "never" was queued behind "quit" but is not delivered, and no
  // "end" follows.
  EXPECT_EQ(r.seen, (std::vector<std::string>{"started", "quit"}));
  EXPECT_FALSE(proxy.post(note("late")));
  // Both are gone: "never" was thrown away with the run, and "late" was refused instead of queued.
  EXPECT_EQ(loop.queued(), 0u);
}

TEST(EventLoop, PostsFromManyThreadsAllArriveInEachPostersOrder) {
  core::ManualClock clock;
  FakeEventLoop loop(clock);
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([proxy = loop.proxy(), t] {
      for (int i = 0; i < kEach; ++i) proxy.post(note(std::to_string(t) + ":" + std::to_string(i)));
    });
  }
  // All threads finish before the run starts, so the 4 * 500 = 2000 notes are already waiting and
  // a single run delivers them.
  for (auto& t : threads) t.join();
  Recorder r;
  loop.run(r);
  std::vector<int> next(kThreads, 0);
  int delivered = 0;
  for (auto& s : r.seen) {
    auto colon = s.find(':');
    // Skips the loop's own words, such as "started" and "end", which have no colon.
    if (colon == std::string::npos) continue;
    int t = std::stoi(s.substr(0, colon));
    // Each thread has its own counter. Notes of different threads may interleave freely, but "2:7"
    // must come right after "2:6" among those of thread 2.
    EXPECT_EQ(std::stoi(s.substr(colon + 1)), next[t]++);
    ++delivered;
  }
  EXPECT_EQ(delivered, kThreads * kEach);
}

TEST(EventLoop, TypedFaceCarriesTheCoresOwnEventType) {
  struct Ping {
    int n;
  };
  core::ManualClock clock;
  FakeEventLoop loop(clock);
  EventProxy<Ping> proxy(loop.proxy());
  proxy.send(Ping{5});
  // Goes past the typed proxy with a payload that is no Ping. It must not reach the handler or
  // stop the loop; it costs one warning.
  loop.proxy().post(Payload::of(std::string("wrong type")));
  loop.queue_window_event({2, window_event::FocusChanged{true}});
  // Must exist before the run, since the warning is logged while the events are delivered.
  testing::LogCapture logs;
  std::vector<std::string> seen;
  run_event_loop<Ping>(loop, [&](Event<Ping> e, LoopControl&) {
    if (auto* p = std::get_if<Ping>(&e)) seen.push_back("ping " + std::to_string(p->n));
    if (auto* w = std::get_if<WindowEvent>(&e)) seen.push_back("window " + std::to_string(w->window));
    if (std::holds_alternative<EndOfBatch>(e)) seen.push_back("end");
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"ping 5", "window 2", "end"}));
  ASSERT_EQ(logs.lines().size(), 1u);
  EXPECT_EQ(logs.lines()[0].level, core::log::Level::Warn);
}

TEST(Payload, HoldsOneValueOfOneType) {
  Payload p = Payload::of(std::make_unique<int>(4));  // move-only values are fine
  EXPECT_TRUE(p.holds<std::unique_ptr<int>>());
  // Asking for another type gives null. The box holds a unique_ptr<int>, so the int behind it does
  // not count as its value.
  EXPECT_EQ(p.get<int>(), nullptr);
  // The first star follows the pointer returned by get, the second the unique_ptr held in the box.
  EXPECT_EQ(**p.get<std::unique_ptr<int>>(), 4);
  Payload moved = std::move(p);
  EXPECT_TRUE(moved.holds<std::unique_ptr<int>>());
  EXPECT_TRUE(Payload().empty());
}

}  // namespace
}  // namespace talvo_browser::platform
