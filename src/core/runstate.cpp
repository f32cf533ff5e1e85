#include "core/runstate.h"

#include <limits>

#include "core/text.h"

namespace talvo_browser::core::runstate {
namespace {

constexpr std::size_t kCrashReportBytes = 6000;

std::int64_t lifetime_of(std::string_view word) {
  if (word == kRiskPreview) return 3000;
  return 2500;
}

}  // namespace

RunState start_record(const RunState& previous, std::uint64_t now_ms) {
  std::uint32_t unclean = 0;
  if (previous.running) {
    unclean = previous.unclean;
    if (previous.risk.empty() && unclean < std::numeric_limits<std::uint32_t>::max()) ++unclean;
  }
  return RunState{true, now_ms, std::string(kVersion), "", unclean};
}

RunStart assess(const RunState& previous, std::uint64_t now_ms) {
  RunStart start;
  start.previous = previous;
  start.current = start_record(previous, now_ms);
  start.unclean_exit = previous.running;
  start.safe_mode = previous.running && previous.risk.empty() && start.current.unclean >= 2;
  return start;
}

void truncate_to_char_boundary(std::string& text, std::size_t length) {
  if (length >= text.size()) return;
  text.resize(text::floor_char_boundary(text, length));
}

std::string shorten_crash_report(std::string text) {
  if (text.size() <= kCrashReportBytes) return text;
  truncate_to_char_boundary(text, text::floor_char_boundary(text, kCrashReportBytes));
  text += "\n…";
  return text;
}

void RiskMarker::mark(std::string_view word) {
  if (current_ == kRiskPreview && word != kRiskPreview) return;
  deadline_ = clock_->monotonic_ms() + lifetime_of(word);
  if (word == current_) return;
  current_ = std::string(word);
  store_(current_);
}

void RiskMarker::tick() {
  if (!deadline_ || clock_->monotonic_ms() < *deadline_) return;
  deadline_.reset();
  current_.clear();
  store_("");
}

}  // namespace talvo_browser::core::runstate
