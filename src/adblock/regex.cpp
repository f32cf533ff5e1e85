/*
 * Answers whether a filter's regular expression matches an address, compiling an expression when
 * it is first asked for. A lookup loads the filter's slot without a lock; an empty slot sends the
 * caller through the mutex, where RE2 and then PCRE2 is tried and the result is published in the
 * slot. owned_ holds the entries until the cache is destroyed, so the raw pointers in the slots
 * stay valid for its whole life.
 */
#include "adblock/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <re2/re2.h>

namespace talvo_browser::adblock {
namespace {

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// One match context for every expression: it carries only the limits.
pcre2_match_context* limits() {
  // If the context cannot be created this stays null, and matches() then reports no match rather
  // than run PCRE2 without limits.
  static const std::unique_ptr<pcre2_match_context, MatchContextDeleter> context = [] {
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> c(pcre2_match_context_create(nullptr));
    if (c) {
      pcre2_set_match_limit(c.get(), RegexCache::kMatchLimit);
      pcre2_set_depth_limit(c.get(), RegexCache::kDepthLimit);
      pcre2_set_heap_limit(c.get(), RegexCache::kHeapLimitKib);
    }
    return c;
  }();
  return context.get();
}

// Matches run on any thread; each keeps its own room for the match's result.
pcre2_match_data* thread_match_data() {
  // One pair of offsets is enough: matches() looks only at the result code, not at captured
  // groups.
  thread_local const std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create(1, nullptr));
  return data.get();
}

}  // namespace

// At most one engine is set. With neither, the entry is still cached, so a refused expression is
// not compiled again for the next address.
struct RegexCache::Compiled {
  std::unique_ptr<re2::RE2> re2;
  std::unique_ptr<pcre2_code, CodeDeleter> fallback;
  std::atomic<bool> reached_limit{false};
};

RegexCache::RegexCache(size_t filter_count)
    : count_(filter_count), slots_(new std::atomic<Compiled*>[filter_count > 0 ? filter_count : 1]) {
  for (size_t i = 0; i < (filter_count > 0 ? filter_count : 1); ++i) slots_[i].store(nullptr, std::memory_order_relaxed);
}

RegexCache::~RegexCache() = default;

// The key is the filter number alone: the expression and case setting of the first call stay in
// force for that number.
RegexCache::Compiled* RegexCache::compiled(uint32_t filter, std::string_view expression, bool match_case) {
  if (filter >= count_) return nullptr;
  Compiled* ready = slots_[filter].load(std::memory_order_acquire);
  if (ready) return ready;
  std::lock_guard<std::mutex> lock(mutex_);
  // Another thread may have filled the slot while this one waited for the mutex.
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
    // Bytes, as the addresses are; a pattern cannot switch on UTF or reach past a character.
    uint32_t flags = PCRE2_NEVER_UTF | PCRE2_NEVER_UCP | PCRE2_NEVER_BACKSLASH_C;
    if (!match_case) flags |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE offset = 0;
    entry->fallback.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(), flags,
                                        &error, &offset, nullptr));
    // Without JIT the interpreter runs the same expression under the same limits.
    if (entry->fallback) (void)pcre2_jit_compile(entry->fallback.get(), PCRE2_JIT_COMPLETE);
    // Neither engine takes it: the filter stays inert.
  }
  Compiled* raw = entry.get();
  owned_.push_back(std::move(entry));
  // The release store pairs with the acquire loads above, so a thread that sees the pointer also
  // sees the finished entry.
  slots_[filter].store(raw, std::memory_order_release);
  return raw;
}

bool RegexCache::matches(uint32_t filter, std::string_view expression, bool match_case, std::string_view address) {
  Compiled* c = compiled(filter, expression, match_case);
  if (!c) return false;
  if (c->re2) return re2::RE2::PartialMatch(re2::StringPiece(address.data(), address.size()), *c->re2);
  if (!c->fallback) return false;
  pcre2_match_data* data = thread_match_data();
  pcre2_match_context* context = limits();
  if (data == nullptr || context == nullptr) return false;
  int rc = pcre2_match(c->fallback.get(), reinterpret_cast<PCRE2_SPTR>(address.data()), address.size(), 0, 0, data,
                       context);
  // 0 is a match too: it says that the captured groups did not fit in the one pair.
  if (rc >= 0) return true;
  // exchange returns the old value, so just the first failure of an expression is counted, even
  // when threads race.
  if (rc != PCRE2_ERROR_NOMATCH && !c->reached_limit.exchange(true, std::memory_order_relaxed)) {
    over_limit_.fetch_add(1, std::memory_order_relaxed);
  }
  return false;
}

}  // namespace talvo_browser::adblock
