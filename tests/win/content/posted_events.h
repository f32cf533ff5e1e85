/*
 * Gathers the events posted through an AppProxy and hands them over in the order they came. The
 * proxy posts into a sink that take() empties, so an event is returned once and a test can discard
 * earlier ones by calling take() and ignoring the result. Posting and taking hold the same mutex,
 * so a post may come from another thread.
 */
#pragma once
// A proxy whose posts a test reads back in order.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/event_loop.h"
#include "win/state/events.h"

namespace talvo_browser::win::testing {

class PostedEvents {
 public:
  app::AppProxy proxy() const { return app::AppProxy(platform::Proxy(sink_)); }

  // Takes every event posted so far.
  std::vector<app::AppEvent> take() {
    std::lock_guard lock(sink_->mutex);
    std::vector<app::AppEvent> out;
    // The events are moved out of their payloads, which is why the items are cleared before the
    // lock is released.
    for (auto& p : sink_->items) out.push_back(std::move(*p.get<app::AppEvent>()));
    sink_->items.clear();
    return out;
  }

  // Events of other kinds are taken out and dropped as well. A test that needs two kinds from the
  // same stretch has to call take() once and sort them itself.
  template <class E>
  std::vector<E> take_of() {
    std::vector<E> out;
    for (auto& e : take()) {
      if (auto* v = std::get_if<E>(&e.kind)) out.push_back(std::move(*v));
    }
    return out;
  }

 private:
  struct Sink final : platform::ProxySink {
    bool post(platform::Payload payload) override {
      std::lock_guard lock(mutex);
      items.push_back(std::move(payload));
      return true;
    }
    std::mutex mutex;
    std::vector<platform::Payload> items;
  };
  std::shared_ptr<Sink> sink_ = std::make_shared<Sink>();
};

}  // namespace talvo_browser::win::testing
