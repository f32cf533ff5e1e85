// The real loop keeps the contract the fake one models: posts from threads arrive in each
// poster's order, nothing is handed over while the handler runs (here: a nested loop that
// processes the toolkit's events), deadlines wake it, and exit ends the run with its code.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "platform/qt/qt_platform.h"
#include "qt_test_support.h"

namespace talvo_browser::platform {
namespace {

using testing::qt::real_platform;

struct Word {
  std::string text;
};

// Ends the run after `limit` ms whatever happens, so a broken loop fails instead of hanging.
class BoundedHandler : public LoopHandler {
 public:
  explicit BoundedHandler(int limit_ms) : end_(core::system_clock().monotonic_ms() + limit_ms) {}
  void handle(LoopEvent event, LoopControl& control) final {
    if (auto* u = std::get_if<UserEvent>(&event)) {
      seen.push_back(u->payload.get<Word>()->text);
    } else if (std::holds_alternative<EndOfBatch>(event)) {
      seen.push_back("end");
    } else if (auto* n = std::get_if<LoopNotice>(&event)) {
      seen.push_back(*n == LoopNotice::Started ? "started" : "deadline");
    } else {
      seen.push_back("window");
    }
    on(seen.back(), control);
    if (control.mode() != LoopControl::Mode::Exit && core::system_clock().monotonic_ms() > end_) {
      timed_out = true;
      control.exit(99);
    }
  }
  virtual void on(const std::string& what, LoopControl& control) = 0;
  std::vector<std::string> seen;
  bool timed_out = false;

 private:
  std::int64_t end_;
};

TEST(QtEventLoop, PostsFromThreadsArriveInOrderAndNeverInsideTheHandler) {
  Platform& p = real_platform();
  Proxy proxy = p.loop().proxy();
  struct Handler final : BoundedHandler {
    Handler(Proxy px) : BoundedHandler(10000), proxy(std::move(px)) {}
    void on(const std::string& what, LoopControl& control) override {
      if (what == "started") {
        for (int t = 0; t < 3; ++t) {
          threads.emplace_back([px = proxy, t] {
            for (int i = 0; i < 200; ++i) px.post(Payload::of(Word{std::to_string(t) + ":" + std::to_string(i)}));
          });
        }
        for (auto& t : threads) t.join();
        proxy.post(Payload::of(Word{"nested"}));
      } else if (what == "nested") {
        // A nested loop, as a modal dialog runs one: what arrives meanwhile must wait.
        proxy.post(Payload::of(Word{"after nested"}));
        std::size_t before = seen.size();
        QEventLoop inner;
        QTimer::singleShot(100, &inner, &QEventLoop::quit);
        inner.exec();
        nested_was_quiet = seen.size() == before;
      } else if (what == "after nested") {
        control.exit(7);
      }
    }
    Proxy proxy;
    std::vector<std::thread> threads;
    bool nested_was_quiet = false;
  } handler(proxy);
  EXPECT_EQ(p.loop().run(handler), 7);
  EXPECT_FALSE(handler.timed_out);
  EXPECT_TRUE(handler.nested_was_quiet);
  std::vector<int> next(3, 0);
  int count = 0;
  for (auto& s : handler.seen) {
    auto colon = s.find(':');
    if (colon == std::string::npos) continue;
    int t = std::stoi(s.substr(0, colon));
    EXPECT_EQ(std::stoi(s.substr(colon + 1)), next[t]++);
    ++count;
  }
  EXPECT_EQ(count, 600);
  EXPECT_FALSE(proxy.post(Payload::of(Word{"after exit"})));  // the loop has ended
}

TEST(QtEventLoop, APostDuringANestedLoopAtTheEndOfABatchIsStillDelivered) {
  Platform& p = real_platform();
  Proxy proxy = p.loop().proxy();
  struct Handler final : BoundedHandler {
    Handler(Proxy px) : BoundedHandler(10000), proxy(std::move(px)) {}
    void on(const std::string& what, LoopControl& control) override {
      if (what == "end" && !nested) {
        // A modal loop run from the end-of-batch hook: the wake-up it dispatches finds the
        // handler busy, and the post must still come through afterwards.
        nested = true;
        std::thread([px = proxy] { px.post(Payload::of(Word{"late"})); }).join();
        QCoreApplication::processEvents();
      } else if (what == "late") {
        control.exit(3);
      }
    }
    Proxy proxy;
    bool nested = false;
  } handler(proxy);
  // A lost wake-up leaves the loop asleep for good: end the run from outside instead of hanging.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(98); });
  guard.start(10000);
  EXPECT_EQ(p.loop().run(handler), 3);
  EXPECT_FALSE(handler.timed_out);
  EXPECT_EQ(handler.seen, (std::vector<std::string>{"started", "end", "late"}));
}

TEST(QtEventLoop, DeadlineWakesTheLoopAndABatchEndsWithEndOfBatch) {
  Platform& p = real_platform();
  struct Handler final : BoundedHandler {
    Handler() : BoundedHandler(10000) {}
    void on(const std::string& what, LoopControl& control) override {
      const std::int64_t now = core::system_clock().monotonic_ms();
      if (what == "started") {
        asked_at = now;
        control.wait_until(now + 50);
      } else if (what == "deadline") {
        woke_at = now;
      } else if (what == "end" && woke_at != 0) {
        control.exit(0);
      }
    }
    std::int64_t asked_at = 0;
    std::int64_t woke_at = 0;
  } handler;
  EXPECT_EQ(p.loop().run(handler), 0);
  EXPECT_FALSE(handler.timed_out);
  EXPECT_GE(handler.woke_at, handler.asked_at + 50);
  ASSERT_GE(handler.seen.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(handler.seen.end() - 2, handler.seen.end()),
            (std::vector<std::string>{"deadline", "end"}));
}

TEST(QtEventLoop, WindowReportsAreQueuedAndTheRuntimeIsFound) {
  Platform& p = real_platform();  // sets the environment the engine needs here
  auto runtime = p.web().runtime();
  ASSERT_TRUE(runtime) << runtime.error().message();
  EXPECT_FALSE(runtime->chromium_version.empty());

  WindowOptions o;
  o.inner_size = {500, 400};
  o.min_inner_size = {300, 200};
  o.decorations = false;
  auto window = std::move(p.windows().create_window(o).value());
  WindowId id = window->id();
  struct Handler final : BoundedHandler {
    Handler(Window& w) : BoundedHandler(10000), window(w) {}
    void on(const std::string& what, LoopControl& control) override {
      if (what == "started") {
        window.show();  // the toolkit reports the resize while we are still in the handler
        window.set_client_rect({40, 30, 100, 100});  // held at the minimum size
      } else if (what == "end" && resized) {
        control.exit(0);
      }
    }
    Window& window;
    bool resized = false;
  } handler(*window);
  struct Watch final : LoopHandler {
    Watch(Handler& h, WindowId w) : inner(h), id(w) {}
    void handle(LoopEvent event, LoopControl& control) override {
      if (auto* w = std::get_if<WindowEvent>(&event); w && w->window == id) {
        if (auto* r = std::get_if<window_event::Resized>(&w->kind)) last_size = r->client_size;
        inner.resized = true;
      }
      inner.handle(std::move(event), control);
    }
    Handler& inner;
    WindowId id;
    PhysicalSize last_size;
  } watch(handler, id);
  EXPECT_EQ(p.loop().run(watch), 0);
  EXPECT_FALSE(handler.timed_out);
  double scale = window->scale_factor();
  EXPECT_EQ(watch.last_size, (PhysicalSize{int(300 * scale), int(200 * scale)}));
  EXPECT_EQ(window->client_size(), watch.last_size);
  EXPECT_FALSE(p.windows().screens().empty());
}

}  // namespace
}  // namespace talvo_browser::platform
