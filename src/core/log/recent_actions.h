#pragma once
// The ring of the last 40 things the program was asked to do, quoted by crash reports and
// the watchdog. Its lock is only ever tried: a busy ring drops the note or yields no notes,
// so the UI thread never waits and a thread that crashes while holding it cannot hang.

#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/clock.h"

namespace talvo_browser::core::ipc {

class RecentActions {
 public:
  static constexpr std::size_t kCapacity = 40;
  static constexpr std::size_t kNoteChars = 160;

  explicit RecentActions(const Clock& clock = system_clock()) : clock_(clock) {}

  // Adds "{ms} {text}" with the text cut to its first 160 characters (line breaks and other
  // control characters escaped), dropping the oldest note beyond 40.
  void record(std::string_view text);

  // The newest n notes without their times, oldest of them first, joined by " › ".
  std::string text(std::size_t n);

  // Calls visit(note) for every note as stored, oldest first, and returns true; returns false
  // without calling it when the ring is busy. Takes no other lock and allocates nothing, so it
  // may run in a signal handler when visit may.
  template <class Visit>
  bool try_visit(Visit&& visit) {
    if (busy_.exchange(true, std::memory_order_acquire)) return false;
    for (std::size_t i = 0; i < count_; ++i) visit(std::string_view(slot(i)));
    busy_.store(false, std::memory_order_release);
    return true;
  }

 private:
  // The i-th note counted from the oldest.
  std::string& slot(std::size_t i) { return notes_[(first_ + i) % kCapacity]; }

  const Clock& clock_;
  std::atomic<bool> busy_{false};
  std::array<std::string, kCapacity> notes_;
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

// The process-wide ring.
RecentActions& recent_actions();

void record_action(std::string text);
void record_action_str(std::string_view text);
std::string recent_actions_text(std::size_t n);

}  // namespace talvo_browser::core::ipc
