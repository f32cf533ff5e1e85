#include "adblock/regex.h"

#include <re2/re2.h>

#include <optional>
#include <regex>
#include <string>

namespace talvo_browser::adblock {

struct RegexCache::Compiled {
  std::unique_ptr<re2::RE2> re2;
  std::optional<std::regex> fallback;
};

RegexCache::RegexCache(size_t filter_count)
    : count_(filter_count), slots_(new std::atomic<const Compiled*>[filter_count > 0 ? filter_count : 1]) {
  for (size_t i = 0; i < (filter_count > 0 ? filter_count : 1); ++i) slots_[i].store(nullptr, std::memory_order_relaxed);
}

RegexCache::~RegexCache() = default;

const RegexCache::Compiled* RegexCache::compiled(uint32_t filter, std::string_view expression, bool match_case) {
  if (filter >= count_) return nullptr;
  const Compiled* ready = slots_[filter].load(std::memory_order_acquire);
  if (ready) return ready;
  std::lock_guard<std::mutex> lock(mutex_);
  ready = slots_[filter].load(std::memory_order_acquire);
  if (ready) return ready;
  auto entry = std::make_unique<Compiled>();
  re2::RE2::Options options;
  options.set_log_errors(false);
  options.set_case_sensitive(match_case);
  options.set_max_mem(1 << 20);
  auto re = std::make_unique<re2::RE2>(re2::StringPiece(expression.data(), expression.size()), options);
  if (re->ok()) {
    entry->re2 = std::move(re);
  } else {
    try {
      auto flags = std::regex::ECMAScript | std::regex::optimize;
      if (!match_case) flags |= std::regex::icase;
      entry->fallback.emplace(std::string(expression), flags);
    } catch (const std::exception&) {
      // Neither engine takes it: the filter stays inert.
    }
  }
  const Compiled* raw = entry.get();
  owned_.push_back(std::move(entry));
  slots_[filter].store(raw, std::memory_order_release);
  return raw;
}

bool RegexCache::matches(uint32_t filter, std::string_view expression, bool match_case, std::string_view address) {
  const Compiled* c = compiled(filter, expression, match_case);
  if (!c) return false;
  if (c->re2) return re2::RE2::PartialMatch(re2::StringPiece(address.data(), address.size()), *c->re2);
  if (c->fallback && address.size() <= kStdRegexMaxInput) {
    try {
      return std::regex_search(address.begin(), address.end(), *c->fallback);
    } catch (const std::exception&) {
      return false;
    }
  }
  return false;
}

}  // namespace talvo_browser::adblock
