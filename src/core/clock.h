#pragma once
// Time is injected: code that needs "now" takes a Clock, so tests set the time.

#include <cstdint>

namespace talvo_browser::core {

class Clock {
 public:
  virtual ~Clock() = default;
  // Unix milliseconds (UTC) from the precise system clock; 0 before 1970.
  virtual std::int64_t now_ms() const = 0;
  // A monotonic reading in milliseconds, for durations and deadlines.
  virtual std::int64_t monotonic_ms() const = 0;
};

// The real clock.
const Clock& system_clock();

// A clock that moves only when told to.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t now_ms = 0) : now_(now_ms), mono_(0) {}
  std::int64_t now_ms() const override { return now_; }
  std::int64_t monotonic_ms() const override { return mono_; }
  void set(std::int64_t now_ms) { now_ = now_ms; }
  void advance(std::int64_t ms) { now_ += ms; mono_ += ms; }

 private:
  std::int64_t now_;
  std::int64_t mono_;
};

}  // namespace talvo_browser::core
