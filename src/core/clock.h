#pragma once
// Time is injected: code that needs "now" takes a Clock, so tests set the time.

#include <chrono>
#include <cstdint>

namespace talvo_browser::core {

// The monotonic clock's readings as a type of their own, so a deadline cannot be mixed up
// with a Unix time. Nanoseconds: a handling of 249.9 ms must not read as 250.
struct Monotonic {
  using rep = std::int64_t;
  using period = std::nano;
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Monotonic>;
  static constexpr bool is_steady = true;
};
using Instant = Monotonic::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  // Unix milliseconds (UTC) from the precise system clock; 0 before 1970.
  virtual std::int64_t now_ms() const = 0;
  // A monotonic reading in nanoseconds, for durations and deadlines.
  virtual std::int64_t monotonic_ns() const = 0;

  // The same reading in milliseconds, rounded down.
  std::int64_t monotonic_ms() const { return monotonic_ns() / 1'000'000; }
  Instant monotonic() const { return Instant(std::chrono::nanoseconds(monotonic_ns())); }
};

// The real clock.
const Clock& system_clock();

// A clock that moves only when told to.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t now_ms = 0) : now_(now_ms), mono_ns_(0) {}
  std::int64_t now_ms() const override { return now_; }
  std::int64_t monotonic_ns() const override { return mono_ns_; }
  void set(std::int64_t now_ms) { now_ = now_ms; }
  // Moves both readings on by whole milliseconds.
  void advance(std::int64_t ms) {
    now_ += ms;
    mono_ns_ += ms * 1'000'000;
  }
  // Moves the monotonic reading alone, to the nanosecond (the wall clock keeps its reading).
  void advance_ns(std::int64_t ns) { mono_ns_ += ns; }

 private:
  std::int64_t now_;
  std::int64_t mono_ns_;
};

}  // namespace talvo_browser::core
