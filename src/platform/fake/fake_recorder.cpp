/*
 * Stores calls as plain lines and planned failures by operation name, one plan per name, a newer
 * one replacing the older.
 */
#include "platform/fake/fake_recorder.h"

#include <algorithm>

namespace talvo_browser::platform::fake {

bool FakeRecorder::called(std::string_view line) const {
  return std::find(calls_.begin(), calls_.end(), line) != calls_.end();
}

void FakeRecorder::fail(std::string op, std::string message, int times) {
  failures_[std::move(op)] = Planned{std::move(message), times < 0 ? 1 : times};
}

std::optional<Error> FakeRecorder::take_failure(const std::string& op) {
  auto it = failures_.find(op);
  if (it == failures_.end()) return std::nullopt;
  Error error(it->second.message);
  // Planned with 2, the count goes 2, 1, then erased; 0 skips the countdown and stays.
  if (it->second.remaining > 0 && --it->second.remaining == 0) failures_.erase(it);
  return error;
}

}  // namespace talvo_browser::platform::fake
