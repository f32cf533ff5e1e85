#include "platform/threads.h"

#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/processes.h"

namespace talvo_browser::platform {
namespace {

class SystemThreads final : public ThreadStarter {
 public:
  Result<void> start(std::string_view name, std::function<void()> body) override {
    try {
      std::thread([name = std::string(name), body = std::move(body)] {
        set_thread_name(name);
        body();
      }).detach();
    } catch (const std::system_error& e) {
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

}  // namespace talvo_browser::platform
