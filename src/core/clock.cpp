/*
 * Reads the standard library's system clock for wall time and its steady clock for durations,
 * behind one shared object.
 */
#include "core/clock.h"

#include <chrono>

namespace talvo_browser::core {
namespace {
class SystemClock final : public Clock {
 public:
  std::int64_t now_ms() const override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return ms < 0 ? 0 : ms;
  }
  std::int64_t monotonic_ns() const override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};
}  // namespace

const Clock& system_clock() {
  // Built on the first call; the language makes this initialisation happen once even with several
  // threads.
  static const SystemClock clock;
  return clock;
}

}  // namespace talvo_browser::core
