#pragma once
// The one UI-thread event loop. Threads post the core's events through a Proxy; the loop hands
// every event, one at a time and by value, to a single handler. An event that arrives while the
// handler runs (a nested modal dialog, a call that makes the toolkit report something at once)
// is queued and handed over after the handler returns, never re-entrantly. When the queue is
// empty after a batch, the handler gets EndOfBatch; then the loop sleeps as LoopControl says.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

#include "core/log/log.h"
#include "platform/payload.h"
#include "platform/window_event.h"

namespace talvo_browser::platform {

// The handler's instruction to the loop. The loop keeps the last value written until a handler
// writes another; a deadline is consumed when it is reached (the loop then waits for events).
class LoopControl {
 public:
  enum class Mode { Wait, WaitUntil, Exit };

  // Sleep until the next event.
  void wait() { set(Mode::Wait, 0, 0); }
  // Sleep until the monotonic instant (milliseconds of core::Clock::monotonic_ms) or the next
  // event, whichever comes first.
  void wait_until(std::int64_t monotonic_ms) { set(Mode::WaitUntil, monotonic_ms, 0); }
  // End the loop; EventLoop::run returns the code. Events still queued are dropped.
  void exit(int code) { set(Mode::Exit, 0, code); }

  Mode mode() const { return mode_; }
  std::int64_t deadline() const { return deadline_; }
  int exit_code() const { return exit_code_; }
  // Raised by every write; lets a loop tell whether a handler wrote anything.
  std::uint64_t revision() const { return revision_; }

 private:
  void set(Mode mode, std::int64_t deadline, int code) {
    if (mode_ == Mode::Exit) return;  // an exit, once asked for, stands
    mode_ = mode;
    deadline_ = deadline;
    exit_code_ = code;
    ++revision_;
  }

  Mode mode_ = Mode::Wait;
  std::int64_t deadline_ = 0;
  int exit_code_ = 0;
  std::uint64_t revision_ = 0;
};

// An event posted through a proxy.
struct UserEvent {
  Payload payload;
};
// Delivered once after every batch of events, before the loop sleeps.
struct EndOfBatch {};
// The loop's own notifications.
enum class LoopNotice {
  Started,          // first event of run()
  DeadlineReached,  // the wait_until instant has come
};

using LoopEvent = std::variant<UserEvent, WindowEvent, EndOfBatch, LoopNotice>;

class LoopHandler {
 public:
  virtual ~LoopHandler() = default;
  virtual void handle(LoopEvent event, LoopControl& control) = 0;
};

// Where a proxy puts what it is given; one per loop, thread-safe.
class ProxySink {
 public:
  virtual ~ProxySink() = default;
  // Queues the payload and wakes the loop; false (the payload dropped) once the loop has ended.
  virtual bool post(Payload payload) = 0;
};

// A handle any thread may hold and copy; each copy is a clone of the same proxy.
class Proxy {
 public:
  Proxy() = default;
  explicit Proxy(std::shared_ptr<ProxySink> sink) : sink_(std::move(sink)) {}
  bool post(Payload payload) const { return sink_ != nullptr && sink_->post(std::move(payload)); }

 private:
  std::shared_ptr<ProxySink> sink_;
};

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Usable from the moment the loop exists; events posted before run() wait for it.
  virtual Proxy proxy() = 0;
  // Runs on the calling (UI) thread until a handler asks for exit; returns the exit code.
  virtual int run(LoopHandler& handler) = 0;
};

// ---- The typed face the core uses: its own event type E in place of the payload box.

template <class E>
class EventProxy {
 public:
  EventProxy() = default;
  explicit EventProxy(Proxy raw) : raw_(std::move(raw)) {}
  // False when the loop has ended; the event is then dropped.
  bool send(E event) const { return raw_.post(Payload::of<E>(std::move(event))); }
  const Proxy& raw() const { return raw_; }

 private:
  Proxy raw_;
};

template <class E>
using Event = std::variant<E, WindowEvent, EndOfBatch, LoopNotice>;

// Runs the loop with a handler of signature void(Event<E>, LoopControl&).
template <class E, class F>
int run_event_loop(EventLoop& loop, F&& handle) {
  class Adapter final : public LoopHandler {
   public:
    explicit Adapter(F& f) : f_(f) {}
    void handle(LoopEvent event, LoopControl& control) override {
      if (auto* user = std::get_if<UserEvent>(&event)) {
        E* value = user->payload.template get<E>();
        if (value == nullptr) {
          core::log::warn("talvo_browser::platform", "bỏ qua một sự kiện không đúng kiểu");
          return;
        }
        f_(Event<E>(std::in_place_index<0>, std::move(*value)), control);
      } else if (auto* window = std::get_if<WindowEvent>(&event)) {
        f_(Event<E>(std::move(*window)), control);
      } else if (std::holds_alternative<EndOfBatch>(event)) {
        f_(Event<E>(EndOfBatch{}), control);
      } else {
        f_(Event<E>(std::get<LoopNotice>(event)), control);
      }
    }

   private:
    F& f_;
  };
  Adapter adapter(handle);
  return loop.run(adapter);
}

}  // namespace talvo_browser::platform
