/*
 * Keeps recent notes in a fixed ring that fills up first and then overwrites its oldest slot.
 * Readers and writers share one try-lock flag and give up when it is taken.
 */
#include "core/log/recent_actions.h"

#include <fmt/format.h>

#include "core/unicode.h"

namespace talvo_browser::core::ipc {

void RecentActions::record(std::string_view text) {
  std::string body = unicode::escape_controls(unicode::first_chars(text, kNoteChars));
  if (busy_.exchange(true, std::memory_order_acquire)) return;
  // A full ring reuses the oldest slot and moves the start on by one. With first_ at 39, slot 39
  // is overwritten and first_ becomes 40, which the next line wraps to 0.
  std::string& note = count_ < kCapacity ? slot(count_++) : notes_[first_++ % kCapacity];
  first_ %= kCapacity;
  // Assigning into the old string keeps its storage: beyond 40 notes nothing is allocated
  // for notes that fit.
  note.clear();
  fmt::format_to(std::back_inserter(note), "{} {}", clock_.now_ms(), body);
  busy_.store(false, std::memory_order_release);
}

std::string RecentActions::text(std::size_t n) {
  if (busy_.exchange(true, std::memory_order_acquire)) return {};
  std::string out;
  std::size_t take = std::min(n, count_);
  for (std::size_t i = count_ - take; i < count_; ++i) {
    std::string_view note = slot(i);
    // Cuts the stored time, which ends at the first space; later spaces belong to the note.
    if (std::size_t space = note.find(' '); space != std::string_view::npos) note.remove_prefix(space + 1);
    if (!out.empty()) out += " \u203A ";
    out += note;
  }
  busy_.store(false, std::memory_order_release);
  return out;
}

RecentActions& recent_actions() {
  static RecentActions ring;
  return ring;
}

void record_action(std::string text) { recent_actions().record(text); }
void record_action_str(std::string_view text) { recent_actions().record(text); }
std::string recent_actions_text(std::size_t n) { return recent_actions().text(n); }

}  // namespace talvo_browser::core::ipc
