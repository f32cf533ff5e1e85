/*
 * Lets a thread test whether the UI thread responds: LoopProbe sends a ping, then blocks on the
 * PingReply both sides share until answer or timeout.
 */
#include "win/app/events.h"

#include <chrono>

namespace talvo_browser::win::app {

bool PingReply::wait(std::int64_t timeout_ms) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return answered_; });
}

bool LoopProbe::ping(std::int64_t timeout_ms) {
  auto reply = std::make_shared<PingReply>();
  if (!proxy_.send(AppEvent{AppEvent::Ping{reply}})) return false;
  return reply->wait(timeout_ms);
}

}  // namespace talvo_browser::win::app
