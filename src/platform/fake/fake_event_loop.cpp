/*
 * Keeps one mutex-guarded queue in a Sink shared with each proxy, and calls the handler only on
 * the thread that runs pump(). run() attaches the handler, puts Started ahead of earlier posts and
 * pumps. deliver() makes one handler call, then turns what was written to LoopControl into a
 * deadline or an exit code; an exit closes the sink, so later posts return false.
 */
#include "platform/fake/fake_event_loop.h"

#include <utility>

namespace talvo_browser::platform::fake {

struct FakeEventLoop::Sink final : ProxySink {
  bool post(Payload payload) override {
    std::lock_guard lock(mutex);
    if (closed) return false;
    queue.emplace_back(UserEvent{std::move(payload)});
    return true;
  }
  void push(LoopEvent event, bool front = false) {
    std::lock_guard lock(mutex);
    if (closed) return;
    if (front) {
      queue.push_front(std::move(event));
    } else {
      queue.push_back(std::move(event));
    }
  }
  std::optional<LoopEvent> pop() {
    std::lock_guard lock(mutex);
    if (queue.empty()) return std::nullopt;
    LoopEvent e = std::move(queue.front());
    queue.pop_front();
    return e;
  }
  void close() {
    // Declared before the lock, so it is destroyed after the mutex is released: a payload whose
    // destructor posts again would otherwise deadlock.
    std::deque<LoopEvent> dropped;
    std::lock_guard lock(mutex);
    closed = true;
    dropped.swap(queue);
  }

  mutable std::mutex mutex;
  std::deque<LoopEvent> queue;
  bool closed = false;
};

FakeEventLoop::FakeEventLoop(const core::Clock& clock)
    : clock_(clock), sink_(std::make_shared<Sink>()) {}

FakeEventLoop::~FakeEventLoop() { sink_->close(); }

Proxy FakeEventLoop::proxy() { return Proxy(sink_); }

void FakeEventLoop::queue_window_event(WindowEvent event) { sink_->push(std::move(event)); }

std::size_t FakeEventLoop::queued() const {
  std::lock_guard lock(sink_->mutex);
  return sink_->queue.size();
}

int FakeEventLoop::run(LoopHandler& handler) {
  handler_ = &handler;
  if (exited()) return *exit_code_;
  sink_->push(LoopNotice::Started, /*front=*/true);
  pump();
  return exit_code_.value_or(kStillRunning);
}

bool FakeEventLoop::deliver(LoopEvent event) {
  if (exited()) return false;
  std::uint64_t before = control_.revision();
  delivering_ = true;
  handler_->handle(std::move(event), control_);
  delivering_ = false;
  if (control_.mode() == LoopControl::Mode::Exit) {
    exit_code_ = control_.exit_code();
    deadline_.reset();
    sink_->close();
    return false;
  }
  // A handler that wrote nothing leaves the armed deadline alone, while writing the same instant
  // again re-arms it.
  if (control_.revision() != before) {
    if (control_.mode() == LoopControl::Mode::WaitUntil) {
      deadline_ = control_.deadline();
    } else {
      deadline_.reset();
    }
  }
  return true;
}

std::size_t FakeEventLoop::pump() {
  if (handler_ == nullptr || delivering_) return 0;
  std::size_t calls = 0;
  while (!exited()) {
    // A deadline of 500 fires at clock 500, not 499, and only once the queue is empty.
    if (queued() == 0 && deadline_ && *deadline_ <= clock_.monotonic_ms()) {
      deadline_.reset();
      sink_->push(LoopNotice::DeadlineReached);
    }
    bool any = false;
    while (auto event = sink_->pop()) {
      any = true;
      ++calls;
      if (!deliver(std::move(*event))) return calls;
    }
    // An empty round ends without EndOfBatch; two queued events with no follow-up make three
    // calls.
    if (!any) break;
    ++calls;
    if (!deliver(EndOfBatch{})) return calls;
  }
  return calls;
}

}  // namespace talvo_browser::platform::fake
