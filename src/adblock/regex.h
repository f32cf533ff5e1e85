#pragma once
// Regular-expression filters, compiled on first use: RE2 when it takes the expression,
// std::regex for the few that need what RE2 leaves out (look-arounds, back-references).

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

  // std::regex works by recursion; longer addresses are not given to it.
  static constexpr size_t kStdRegexMaxInput = 4096;

 private:
  struct Compiled;
  const Compiled* compiled(uint32_t filter, std::string_view expression, bool match_case);

  size_t count_;
  std::unique_ptr<std::atomic<const Compiled*>[]> slots_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Compiled>> owned_;
};

}  // namespace talvo_browser::adblock
