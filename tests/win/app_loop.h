#pragma once
// Drives a fake event loop the way the program's loop does: each event goes to a function of
// platform::Event<AppEvent>. The harness stays attached to the loop, so it must outlive it.

#include <functional>
#include <variant>

#include "platform/fake/fake_event_loop.h"
#include "win/state/events.h"

namespace talvo_browser::testing {

class AppLoop final : public platform::LoopHandler {
 public:
  using Handle = std::function<void(platform::Event<win::app::AppEvent>, platform::LoopControl&)>;

  AppLoop(platform::fake::FakeEventLoop& loop, Handle handle) : loop_(loop), handle_(std::move(handle)) {
    loop_.run(*this);
  }
  void pump() { loop_.pump(); }

  void handle(platform::LoopEvent event, platform::LoopControl& control) override {
    using E = platform::Event<win::app::AppEvent>;
    if (auto* user = std::get_if<platform::UserEvent>(&event)) {
      if (win::app::AppEvent* e = user->payload.get<win::app::AppEvent>()) handle_(E(std::in_place_index<0>, std::move(*e)), control);
    } else if (auto* window = std::get_if<platform::WindowEvent>(&event)) {
      handle_(E(std::move(*window)), control);
    }
  }

 private:
  platform::fake::FakeEventLoop& loop_;
  Handle handle_;
};

// The payloads of one kind of event that reached the loop.
template <class Kind>
class Received {
 public:
  explicit Received(platform::fake::FakeEventLoop& loop)
      : loop_(loop, [this](platform::Event<win::app::AppEvent> e, platform::LoopControl&) {
          if (auto* app_event = std::get_if<win::app::AppEvent>(&e)) {
            if (auto* k = std::get_if<Kind>(&app_event->kind)) items_.push_back(std::move(*k));
          }
        }) {}
  const std::vector<Kind>& items() {
    loop_.pump();
    return items_;
  }

 private:
  std::vector<Kind> items_;
  AppLoop loop_;
};

}  // namespace talvo_browser::testing
