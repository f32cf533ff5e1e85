/*
 * Gathers posts from proxies, window reports and loop notices in one locked queue and feeds them
 * to the handler on the thread that runs Qt's loop. A push posts a wake-up to the loop object;
 * event() turns it into drain(), which pops events one at a time through deliver() and ends a
 * non-empty batch with EndOfBatch, unless the handler asked for exit. After each call deliver()
 * acts on the LoopControl: it ends the loop, or sets or stops the deadline timer. Events queued
 * before run() wait and follow Started.
 */
#include "platform/qt/qt_event_loop.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>

#include "core/log/log.h"

namespace talvo_browser::platform::qt {

namespace {
const QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::registerEventType());
}

// What proxies share with the loop; outlives it when threads keep proxies.
struct QtEventLoop::Shared final : ProxySink {
  bool post(Payload payload) override { return push(UserEvent{std::move(payload)}); }

  bool push(LoopEvent event, bool front = false) {
    std::lock_guard lock(mutex);
    if (closed || receiver == nullptr) return false;
    if (front) {
      queue.push_front(std::move(event));
    } else {
      queue.push_back(std::move(event));
    }
    wake_locked(false);
    return true;
  }

  // Under the lock, so the receiver cannot go away in between.
  void wake_locked(bool force) {
    // One wake-up serves the whole queue: three pushes before a drain post a single event, since
    // the flag stays set until pop() or rewake() finds nothing to hand over. Force is for a
    // wake-up that was spent without draining.
    if (wake_pending && !force) return;
    wake_pending = true;
    QCoreApplication::postEvent(receiver, new QEvent(kWake));
  }

  void rewake() {
    std::lock_guard lock(mutex);
    if (queue.empty() || closed || receiver == nullptr) {
      wake_pending = false;
    } else {
      wake_locked(/*force=*/true);
    }
  }

  std::optional<LoopEvent> pop() {
    std::lock_guard lock(mutex);
    if (queue.empty()) {
      wake_pending = false;
      return std::nullopt;
    }
    LoopEvent e = std::move(queue.front());
    queue.pop_front();
    return e;
  }

  void close(bool permanently) {
    std::deque<LoopEvent> dropped;  // destroyed outside the lock
    std::lock_guard lock(mutex);
    closed = true;
    if (permanently) receiver = nullptr;
    dropped.swap(queue);
  }

  std::mutex mutex;
  std::deque<LoopEvent> queue;
  QObject* receiver = nullptr;
  bool closed = false;
  bool wake_pending = false;
};

QtEventLoop::QtEventLoop(const core::Clock& clock) : clock_(clock), shared_(std::make_shared<Shared>()) {
  shared_->receiver = this;
  deadline_.setSingleShot(true);
  deadline_.setTimerType(Qt::PreciseTimer);
  connect(&deadline_, &QTimer::timeout, this, [this] { shared_->push(LoopNotice::DeadlineReached); });
}

// Clearing the receiver under the lock makes later posts through a surviving proxy return false
// instead of reaching a dead object.
QtEventLoop::~QtEventLoop() { shared_->close(/*permanently=*/true); }

Proxy QtEventLoop::proxy() { return Proxy(shared_); }

void QtEventLoop::queue_window_event(WindowEvent event) { shared_->push(std::move(event)); }

int QtEventLoop::run(LoopHandler& handler) {
  if (handler_ != nullptr) {
    core::log::error("talvo_browser::platform::qt", "vòng sự kiện đang chạy; không chạy lồng được");
    return -1;
  }
  handler_ = &handler;
  exited_ = false;
  control_ = LoopControl{};
  {
    std::lock_guard lock(shared_->mutex);
    shared_->closed = false;
    shared_->queue.push_front(LoopNotice::Started);
    // Forced because a wake-up dispatched before handler_ was set drained nothing yet left
    // wake_pending true; a plain one would be skipped and Started would stay in the queue.
    shared_->wake_locked(/*force=*/true);
  }
  int code = QCoreApplication::exec();
  handler_ = nullptr;
  deadline_.stop();
  return exited_ ? control_.exit_code() : code;
}

bool QtEventLoop::event(QEvent* e) {
  if (e->type() != kWake) return QObject::event(e);
  drain();
  return true;
}

void QtEventLoop::drain() {
  // Before run(), or inside a handler (a nested loop is dispatching): the queue waits.
  if (handler_ == nullptr || exited_) return;
  if (delivering_) {
    woken_while_busy_ = true;
    return;
  }
  bool any = false;
  while (auto event = shared_->pop()) {
    any = true;
    if (!deliver(std::move(*event))) return;
  }
  // A wake-up during the batch needs no answer, as the loop above has popped what it announced;
  // only one that comes inside EndOfBatch counts from here.
  woken_while_busy_ = false;
  if (any && !deliver(EndOfBatch{})) return;
  // A nested loop inside EndOfBatch spent the wake-up of what arrived meanwhile: ask again,
  // after the toolkit's own events.
  if (woken_while_busy_) {
    woken_while_busy_ = false;
    shared_->rewake();
  }
}

bool QtEventLoop::deliver(LoopEvent event) {
  std::uint64_t before = control_.revision();
  delivering_ = true;
  handler_->handle(std::move(event), control_);
  delivering_ = false;
  if (control_.mode() == LoopControl::Mode::Exit) {
    exited_ = true;
    deadline_.stop();
    shared_->close(/*permanently=*/false);
    QCoreApplication::exit(control_.exit_code());
    return false;
  }
  if (control_.revision() != before) {
    if (control_.mode() == LoopControl::Mode::WaitUntil) {
      // A deadline of 5000 read at clock 5300 gives -300, clamped to 0, so the timer fires on the
      // next pass; the upper bound keeps the cast to int in range.
      std::int64_t delay = std::clamp<std::int64_t>(control_.deadline() - clock_.monotonic_ms(), 0,
                                                    std::numeric_limits<int>::max());
      deadline_.start(static_cast<int>(delay));
    } else {
      deadline_.stop();
    }
  }
  return true;
}

}  // namespace talvo_browser::platform::qt
