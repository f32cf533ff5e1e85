#pragma once
// An event loop that runs only when the test says so. Events queue exactly as in the real
// loop (posts from any thread, window events from the fake windows) and are delivered by
// pump(): every queued event, then EndOfBatch, again while handling queued more; then
// DeadlineReached when the injected clock has passed the wait_until instant.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "core/clock.h"
#include "platform/event_loop.h"

namespace talvo_browser::platform::fake {

class FakeEventLoop final : public EventLoop {
 public:
  // run() returns this when nothing is left to do and no exit was asked for.
  static constexpr int kStillRunning = -1000;

  explicit FakeEventLoop(const core::Clock& clock);
  ~FakeEventLoop() override;

  Proxy proxy() override;
  // Attaches the handler, delivers Started and pumps. The handler stays attached after an
  // idle return, so a test fires more and calls pump().
  int run(LoopHandler& handler) override;

  // Delivers what is due; returns how many handler calls were made. Does nothing inside a
  // handler call (the real loop never re-enters the handler either).
  std::size_t pump();

  // Queues a window event (the fake windows use this too).
  void queue_window_event(WindowEvent event);
  std::size_t queued() const;

  bool exited() const { return exit_code_.has_value(); }
  std::optional<int> exit_code() const { return exit_code_; }
  // The wait_until instant still armed, if any.
  std::optional<std::int64_t> deadline() const { return deadline_; }
  const LoopControl& control() const { return control_; }

 private:
  struct Sink;
  bool deliver(LoopEvent event);

  const core::Clock& clock_;
  std::shared_ptr<Sink> sink_;
  LoopHandler* handler_ = nullptr;
  bool delivering_ = false;
  LoopControl control_;
  std::optional<std::int64_t> deadline_;
  std::optional<int> exit_code_;
};

}  // namespace talvo_browser::platform::fake
