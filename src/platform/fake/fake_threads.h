#pragma once
// Threads that do not run by themselves: each start keeps its body, and the test runs it (or
// never does) when it chooses; a start can also be refused.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/threads.h"

namespace talvo_browser::platform::fake {

class FakeThreads final : public ThreadStarter {
 public:
  struct Started {
    std::string name;
    std::function<void()> body;
  };

  Result<void> start(std::string_view name, std::function<void()> body) override {
    if (refuse) return fail(*refuse);
    started.push_back({std::string(name), std::move(body)});
    return {};
  }

  // Runs the kept bodies in the order they were started, those they start included.
  void run_all() {
    while (!started.empty()) {
      Started next = std::move(started.front());
      started.pop_front();
      next.body();
    }
  }

  // Runs only the kept bodies of that name, in the order they were started; the others stay
  // kept (a test of one worker must not set off the rest, which may reach the network).
  void run_named(std::string_view name) {
    std::deque<Started> others;
    while (!started.empty()) {
      Started next = std::move(started.front());
      started.pop_front();
      if (next.name == name) {
        next.body();
      } else {
        others.push_back(std::move(next));
      }
    }
    started = std::move(others);
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Started& s : started) out.push_back(s.name);
    return out;
  }

  std::optional<std::string> refuse;  // the error every start gives while set
  std::deque<Started> started;        // kept, not yet run
};

}  // namespace talvo_browser::platform::fake
