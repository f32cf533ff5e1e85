#pragma once
// Regular-expression filters, compiled on first use: RE2 when it takes the expression, PCRE2
// for the few that need what RE2 leaves out (look-arounds, back-references). Filter lists are
// downloaded text, so PCRE2 runs under a match limit, a depth limit and a heap limit: every
// match ends within a bounded number of steps, on the heap, and one that reaches a limit does
// not match.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace talvo_browser::adblock {

class RegexCache {
 public:
  explicit RegexCache(size_t filter_count);
  ~RegexCache();
  RegexCache(const RegexCache&) = delete;
  RegexCache& operator=(const RegexCache&) = delete;

  // Whether filter `filter`'s expression matches the address. An expression that no
  // engine takes never matches.
  bool matches(uint32_t filter, std::string_view expression, bool match_case, std::string_view address);

  // Filters whose expression reached one of the limits, each counted once.
  uint64_t over_limit() const { return over_limit_.load(std::memory_order_relaxed); }

  // Backtracking steps of one match, nesting of backtracking points, and heap in KiB.
  static constexpr uint32_t kMatchLimit = 100'000;
  static constexpr uint32_t kDepthLimit = 1'000;
  static constexpr uint32_t kHeapLimitKib = 4'096;

 private:
  struct Compiled;
  Compiled* compiled(uint32_t filter, std::string_view expression, bool match_case);

  size_t count_;
  std::unique_ptr<std::atomic<Compiled*>[]> slots_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Compiled>> owned_;
  std::atomic<uint64_t> over_limit_{0};
};

}  // namespace talvo_browser::adblock
