#pragma once
// What threads other than the UI thread hand to the application's event loop. Every event
// carries owned values.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/event_loop.h"

namespace talvo_browser::win::app {

// The answer of the UI thread to a ping: set once, awaited by the thread that asked.
class PingReply {
 public:
  void answer() {
    std::lock_guard lock(mutex_);
    answered_ = true;
    cv_.notify_all();
  }
  // True when the UI thread answered within the time.
  bool wait(std::int64_t timeout_ms);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool answered_ = false;
};

struct AppEvent {
  // The arguments a second start handed over.
  struct ExternalOpen {
    std::vector<std::string> args;
  };
  // The watchdog stopped this page process.
  struct WatchdogActed {
    std::uint32_t pid = 0;
  };
  // Does nothing but answer: tells a waiting thread that the UI thread handles events.
  struct Ping {
    std::shared_ptr<PingReply> reply;
  };
  // The system asked the program to end (a termination signal).
  struct Quit {};

  std::variant<ExternalOpen, WatchdogActed, Ping, Quit> kind;
};

using AppProxy = platform::EventProxy<AppEvent>;

// Whether the UI thread answers: a ping queued behind whatever it is doing.
class UiProbe {
 public:
  virtual ~UiProbe() = default;
  // True when the UI thread handled the ping within the time.
  virtual bool ping(std::int64_t timeout_ms) = 0;
};

// Pings through the event loop's proxy.
class LoopProbe final : public UiProbe {
 public:
  explicit LoopProbe(AppProxy proxy) : proxy_(std::move(proxy)) {}
  bool ping(std::int64_t timeout_ms) override;

 private:
  AppProxy proxy_;
};

}  // namespace talvo_browser::win::app
