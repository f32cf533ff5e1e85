#include "platform/threads.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/processes.h"

namespace talvo_browser::platform {
namespace {

// The bodies still running. Never destroyed: a thread may end after the process's globals
// have begun to go.
struct Running {
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t count = 0;
};

Running& running() {
  static Running* state = new Running;
  return *state;
}

class SystemThreads final : public ThreadStarter {
 public:
  Result<void> start(std::string_view name, std::function<void()> body) override {
    Running& r = running();
    {
      std::lock_guard lock(r.mutex);
      ++r.count;
    }
    try {
      std::thread([name = std::string(name), body = std::move(body), &r]() mutable {
        set_thread_name(name);
        body();
        body = nullptr;  // what it holds goes while the count still has it
        std::lock_guard lock(r.mutex);
        --r.count;
        r.ended.notify_all();
      }).detach();
    } catch (const std::system_error& e) {
      std::lock_guard lock(r.mutex);
      --r.count;
      return fail(e.what());
    }
    return {};
  }
};

}  // namespace

ThreadStarter& system_threads() {
  static SystemThreads threads;
  return threads;
}

bool system_threads_ended(std::chrono::milliseconds limit) {
  Running& r = running();
  std::unique_lock lock(r.mutex);
  return r.ended.wait_for(lock, limit, [&] { return r.count == 0; });
}

}  // namespace talvo_browser::platform
