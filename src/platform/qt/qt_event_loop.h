#pragma once
// The event loop on Qt's: our events wait in one queue of their own (posts from threads and
// the windows' reports alike), and a posted wake-up event makes Qt hand the queue to us. A
// batch is drained only from Qt's outermost dispatch, never while the handler runs, so a
// nested modal loop inside the handler queues what arrives instead of re-entering it.

#include <QObject>
#include <QTimer>

#include <memory>

#include "core/clock.h"
#include "platform/event_loop.h"

namespace talvo_browser::platform::qt {

class QtEventLoop final : public QObject, public EventLoop {
  Q_OBJECT

 public:
  explicit QtEventLoop(const core::Clock& clock);
  ~QtEventLoop() override;

  Proxy proxy() override;
  int run(LoopHandler& handler) override;

  // From the UI thread: a native window's report.
  void queue_window_event(WindowEvent event);

 protected:
  bool event(QEvent* event) override;

 private:
  struct Shared;

  void drain();
  // Hands one event over; false once a handler asked for exit.
  bool deliver(LoopEvent event);

  const core::Clock& clock_;
  std::shared_ptr<Shared> shared_;
  QTimer deadline_;
  LoopHandler* handler_ = nullptr;
  LoopControl control_;
  bool delivering_ = false;
  bool woken_while_busy_ = false;  // a wake-up came while the handler ran
  bool exited_ = false;
};

}  // namespace talvo_browser::platform::qt
