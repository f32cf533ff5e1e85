// Network matching: one pass over a request, set by set.

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "adblock/context.h"
#include "adblock/hash.h"
#include "adblock/pattern.h"
#include "adblock/syntax/network.h"

namespace talvo_browser::adblock {
namespace {

using namespace format;
using namespace syntax;

// The pages asked about last: requests of a few tabs and frames come interleaved.
struct CachedPage {
  uint64_t image = 0;  // 0: empty
  // Value of Scratch::clock at the last lookup. page_info refills the slot with the smallest
  // value, so slots still at 0 are used up before a remembered page is dropped.
  uint64_t used = 0;
  std::string url;
  std::string lower;
  PageInfo info;
};

// Working memory kept between calls, so that a typical request reuses buffers already grown
// instead of allocating new ones.
struct Scratch {
  std::string request_lower;
  TokenList request_tokens;
  TokenList page_tokens;
  CachedPage pages[4];
  uint64_t clock = 0;
  Scratch() {
    request_lower.reserve(2048);
    for (CachedPage& p : pages) {
      p.url.reserve(512);
      p.lower.reserve(512);
    }
  }
};

// One instance per thread, so matching needs no lock here. What page_info returns lives in it and
// changes when a later call on the same thread refills that slot.
Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

// Keys must be sorted ascending once there are more than eight, because longer lists are searched
// by halving; shorter ones are simply walked.
bool list_contains(const uint64_t* a, uint32_t n, uint64_t k) {
  if (n <= 8) {
    for (uint32_t i = 0; i < n; ++i) {
      if (a[i] == k) return true;
    }
    return false;
  }
  return std::binary_search(a, a + n, k);
}

// True when some suffix of the host is in the list at `at`. Only the low half of the head word,
// the count of the first group of keys, is read here.
bool list_hits(const uint64_t* words, uint32_t at, const HostKeys& keys) {
  uint64_t head = words[at];
  uint32_t n = static_cast<uint32_t>(head & 0xffffffffu);
  for (int i = 0; i < keys.count; ++i) {
    if (list_contains(words + at + 1, n, keys.suffix[i])) return true;
  }
  return false;
}

struct Hit {
  FilterRef::Kind kind = FilterRef::Kind::None;
  // The two meanings follow `kind`: a host hit has no filter record, so filter_text rebuilds its
  // text from the option set and the host.
  uint32_t index = 0;    // filter record, or option set for a host hit
  uint32_t options = 0;  // option set
  int suffix = 0;        // host hit: which suffix of the host
};

struct Ctx {
  const Image& image;
  const Address& address;
  // Not const, because the public suffix split is filled in only when a filter first needs it.
  HostKeys& keys;  // of the address's host
  const TokenList& tokens;
  const PageInfo& page;
  uint32_t type_bit = 0;
  uint16_t method_bit = 0;
  bool page_mode = false;     // matching the page's own address against page-wide exceptions
  bool generic_block = false; // generic blocking filters are off
  // -1 until is_third_party has worked it out, then 0 or 1, so the sites are compared at most once
  // per Ctx.
  int third_party = -1;

  // A page without a host makes every request third party. Equal hosts are settled by comparing
  // text, which spares the split; only differing hosts need their sites compared.
  bool is_third_party() {
    if (third_party < 0) {
      if (!page.has_host) {
        third_party = 1;
      } else if (address.host() == page.address.host()) {
        third_party = 0;
      } else {
        if (!keys.split) split_request_host();
        third_party = site_of(address.host(), keys) != page.site ? 1 : 0;
      }
    }
    return third_party == 1;
  }

  // The public suffix split of the request's host, remembered for the last few hosts.
  void split_request_host();

  // The whole option set (host filters, and the rest of a filter's options).
  bool options_pass(const OptionSet& o) {
    // In page mode type_bit stays 0, so this test would refuse every option set and has to be
    // skipped.
    if (!page_mode && !(o.types & type_bit)) return false;
    // A zero mask means no restriction on the method. In page mode method_bit is 0, so an option
    // set that names methods never passes there.
    if (o.methods && !(o.methods & method_bit)) return false;
    if (o.flags & (kThirdParty | kFirstParty)) {
      // A page is first party to itself, so no site comparison is needed in page mode.
      bool third = page_mode ? false : is_third_party();
      if ((o.flags & kThirdParty) && !third) return false;
      if ((o.flags & kFirstParty) && third) return false;
    }
    if (generic_block && !(o.flags & kIncludesDomains)) return false;
    const uint64_t* words = image.domain_words();
    if (o.domains && !domain_list_allows(words, o.domains, page.keys)) return false;
    if (o.to) {
      // domain_list_allows looks at entity keys only when the split is known; without this step
      // entries of that kind would be missed.
      if (!keys.split) keys.compute_split(address.host(), image.suffix_rules());
      if (!domain_list_allows(words, o.to, keys)) return false;
    }
    if (o.denyallow && list_hits(words, o.denyallow, keys)) return false;
    return true;
  }

  // `token_at`: where the token the filter was found under lies in the address (npos
  // when it was found another way).
  bool filter_matches(uint32_t record, size_t token_at = std::string_view::npos) {
    // Tests run from cheap to costly: the bits copied into the record, then the pattern, and the
    // full option set last.
    const NetFilter& f = image.filter(record);
    if (!page_mode && !(f.types & type_bit)) return false;
    if (f.quick & (kQuickThirdParty | kQuickFirstParty)) {
      bool third = page_mode ? false : is_third_party();
      if ((f.quick & kQuickThirdParty) && !third) return false;
      if ((f.quick & kQuickFirstParty) && third) return false;
    }
    if (generic_block && !(f.quick & kQuickIncludes)) return false;
    // The pattern is not stored apart: it is a slice of the filter's own text, starting
    // pattern_rel bytes in.
    std::string_view pattern = image.str(f.text_begin + f.pattern_rel, f.pattern_len);
    bool match_case = f.quick & kQuickMatchCase;
    bool matched;
    if (f.pattern_flags & kRegex) {
      matched = image.regexes().matches(record, pattern, match_case, address.original);
    } else {
      std::string_view text = match_case ? address.original : address.lower;
      // Matching at a known place needs both halves: where the token lies in the address and where
      // it lies in the pattern. If either is missing, the general matcher is used.
      matched = token_at != std::string_view::npos && f.token_offset != kNoTokenOffset
                    ? match_pattern_at_token(pattern, f.pattern_flags, f.token_offset, text, address.host_begin,
                                             address.host_end, token_at)
                    : match_pattern(pattern, f.pattern_flags, text, address.host_begin, address.host_end);
    }
    // kQuickMore marks filters whose options go beyond the quick bits; for the others the option
    // set is not read at all.
    return matched && (!(f.quick & kQuickMore) || options_pass(image.options(f.options)));
  }
};

// The result of one split. The image is part of the key because the suffix rules belong to it, so
// another image may split the same host differently.
struct CachedSplit {
  uint64_t image = 0;
  uint64_t host = 0;  // hash of the whole host
  uint32_t length = 0;
  int suffix_labels = 0;
  size_t registrable_begin = 0;
};

CachedSplit& cached_split(uint64_t host_hash) {
  thread_local CachedSplit cache[64];
  // The low six bits choose the slot and a newcomer overwrites what is there: hashes 5 and 69 both
  // land in slot 5. The caller must therefore compare the whole key.
  return cache[host_hash & 63];
}

void Ctx::split_request_host() {
  std::string_view host = address.host();
  // The cache is keyed by the last suffix, which stands for the whole host. With no suffixes there
  // is nothing to read, and at kMax the list may have been cut short of the whole host, so both
  // cases are computed directly.
  if (keys.count == 0 || keys.count == HostKeys::kMax) {
    keys.compute_split(host, image.suffix_rules());
    return;
  }
  uint64_t whole = keys.suffix[keys.count - 1];
  CachedSplit& c = cached_split(whole);
  if (c.image == image.uid() && c.host == whole && c.length == host.size()) {
    keys.set_split(host, c.suffix_labels, c.registrable_begin);
    return;
  }
  keys.compute_split(host, image.suffix_rules());
  c = {image.uid(), whole, static_cast<uint32_t>(host.size()), keys.suffix_labels, keys.registrable_begin};
}

// Calls visit(hit) for each filter of the set that matches, until visit returns true.
template <class Visit>
bool scan(const FilterSet& set, Ctx& ctx, Visit&& visit) {
  // Goes through host tables, address tokens, page domains and finally the unindexed filters. The
  // result is true only if visit stopped the scan; a visitor that returns false sees all matches
  // and gets false back.
  const Image& image = ctx.image;
  const HostKeys& keys = ctx.keys;
  // Suffixes with fewer labels than any host of the set cannot be in its tables.
  int first_suffix = static_cast<int>(std::min<uint32_t>(set.min_host_labels, HostKeys::kMax)) - 1;
  if (set.plain_hosts.count && keys.count) {
    IndexView v = image.index(set.plain_hosts);
    // All plain hosts of a set share one option set, so it is tested once, after the first host is
    // found: -1 is untested, 0 refused, 1 passed.
    int passes = -1;
    // Suffixes run from short to long, suffix i having i + 1 labels. With min_host_labels 2 the
    // walk starts at 1 and skips the bare last label.
    for (int i = first_suffix; i < keys.count; ++i) {
      if (!v.contains(keys.suffix_mixed[i], keys.suffix_mask[i])) continue;
      if (passes < 0) passes = ctx.options_pass(image.options(set.plain_options)) ? 1 : 0;
      if (passes && visit(Hit{FilterRef::Kind::Host, set.plain_options, set.plain_options, i})) return true;
    }
  }
  if (set.hosts.count && keys.count) {
    IndexView v = image.index(set.hosts);
    for (int i = first_suffix; i < keys.count; ++i) {
      if (!v.maybe(keys.suffix_mixed[i], keys.suffix_mask[i])) continue;
      IndexView::Range r = v.find(keys.suffix_mixed[i]);
      // One host may be stored several times with different option sets; each is tried in turn.
      for (uint32_t e = r.begin; e < r.end; ++e) {
        uint32_t opt = v.value(e);
        if (ctx.options_pass(image.options(opt)) && visit(Hit{FilterRef::Kind::Host, opt, opt, i})) return true;
      }
    }
  }
  // Tries each filter stored under one key. The Bloom test comes first, as it turns away most
  // absent keys without a directory lookup.
  auto try_filters = [&](const IndexView& v, uint64_t mixed, uint64_t mask, size_t token_at) {
    if (!v.maybe(mixed, mask)) return false;
    IndexView::Range r = v.find(mixed);
    for (uint32_t e = r.begin; e < r.end; ++e) {
      uint32_t record = v.value(e);
      if (ctx.filter_matches(record, token_at) &&
          visit(Hit{FilterRef::Kind::Filter, record, image.filter(record).options, 0})) {
        return true;
      }
    }
    return false;
  };
  if (set.tokens.count) {
    IndexView v = image.index(set.tokens);
    const TokenList& t = ctx.tokens;
    // Tokens are not made unique, so an address that repeats a token can bring the same filter to
    // visit twice. Visitors that collect values have to cope with repeats.
    for (size_t i = 0; i < t.count; ++i) {
      if (try_filters(v, t.mixed[i], t.mask[i], t.start[i])) return true;
    }
  }
  if (set.domains.count) {
    IndexView v = image.index(set.domains);
    // These filters are filed under the domain of the page, not of the request. The key tells
    // nothing about where the pattern lies in the address, hence npos.
    const HostKeys& pk = ctx.page.keys;
    for (int i = 0; i < pk.count; ++i) {
      if (try_filters(v, pk.suffix_mixed[i], pk.suffix_mask[i], std::string_view::npos)) return true;
    }
    for (int i = 0; i < pk.entity_count; ++i) {
      // Entity keys come without the mixed form that the suffixes carry, so it is made here; the
      // index is searched by mixed hash.
      uint64_t m = bloom_mix(pk.entity[i]);
      if (try_filters(v, m, bloom_mask(m), std::string_view::npos)) return true;
    }
  }
  // Filters listed under no key are tried on every scan that gets this far, so each one added here
  // costs time on every such request.
  const uint32_t* any = image.ids() + set.any_begin;
  for (uint32_t i = 0; i < set.any_count; ++i) {
    uint32_t record = any[i];
    if (ctx.filter_matches(record) && visit(Hit{FilterRef::Kind::Filter, record, image.filter(record).options, 0})) {
      return true;
    }
  }
  return false;
}

bool set_is_empty(const FilterSet& set) {
  return set.plain_hosts.count + set.hosts.count + set.tokens.count + set.domains.count + set.any_count == 0;
}

// Takes the first match in scan order, which is not a ranking. `out` is left alone when nothing
// matches.
bool first_match(SetId id, Ctx& ctx, Hit& out) {
  return scan(ctx.image.set(id), ctx, [&](const Hit& h) {
    out = h;
    return true;
  });
}

FilterRef make_ref(const Hit& hit, const Ctx& ctx) {
  FilterRef ref;
  ref.kind = hit.kind;
  // An index means something only in the image that was matched, so filter_text must be given that
  // same image.
  ref.index = hit.index;
  if (hit.kind == FilterRef::Kind::Host) {
    // Keeps the part of the host that was listed, not the whole: for a.ads.example with suffix 1
    // this is ads.example. A name longer than the buffer is cut.
    std::string_view host = ctx.address.host().substr(ctx.keys.start[hit.suffix]);
    size_t n = std::min(host.size(), sizeof(ref.host));
    std::memcpy(ref.host, host.data(), n);
    ref.host_len = static_cast<uint8_t>(n);
  }
  return ref;
}

std::string_view option_value(const Image& image, uint32_t options) {
  const OptionSet& o = image.options(options);
  return image.str(o.value_begin, o.value_len);
}

// The values that exceptions of `allow_set` lift for this request: all of them when an
// exception without a value matches.
struct Lifted {
  bool all = false;
  std::vector<std::string_view> values;
  bool contains(std::string_view v) const {
    return all || std::find(values.begin(), values.end(), v) != values.end();
  }
};

// Collects the values of all matching exceptions, stopping at the first one without a value, since
// nothing more can be added to "all".
Lifted lifted_values(SetId allow_set, Ctx& ctx) {
  Lifted lifted;
  scan(ctx.image.set(allow_set), ctx, [&](const Hit& h) {
    std::string_view v = option_value(ctx.image, h.options);
    if (v.empty()) {
      lifted.all = true;
      return true;
    }
    lifted.values.push_back(v);
    return false;
  });
  return lifted;
}

void resolve_redirect(Ctx& ctx, Verdict& verdict) {
  const FilterSet& set = ctx.image.set(kSetRedirect);
  if (set_is_empty(set)) return;
  Lifted lifted = lifted_values(kSetRedirectAllow, ctx);
  if (lifted.all) return;
  // Starts below zero so that priority 0 can win. The comparison is strict, so among equals the
  // first found stays: of priorities 5, 10, 10 the second is chosen.
  int best = -1;
  scan(set, ctx, [&](const Hit& h) {
    const OptionSet& o = ctx.image.options(h.options);
    std::string_view v = ctx.image.str(o.value_begin, o.value_len);
    if (!v.empty() && !lifted.contains(v) && static_cast<int>(o.priority) > best) {
      best = o.priority;
      verdict.redirect = v;
    }
    return false;
  });
}

template <class Add>
void collect_values(SetId set_id, SetId allow_id, Ctx& ctx, Add&& add) {
  const FilterSet& set = ctx.image.set(set_id);
  // Checked before the exceptions, so a set without filters costs no scan of its allow set.
  if (set_is_empty(set)) return;
  Lifted lifted = lifted_values(allow_id, ctx);
  if (lifted.all) return;
  scan(set, ctx, [&](const Hit& h) {
    std::string_view v = option_value(ctx.image, h.options);
    if (!lifted.contains(v)) add(v);
    return false;
  });
}

// Answers is_token_char by lookup for each byte value; filled at compile time, so address_tokens
// makes no call per byte.
struct TokenTable {
  bool token[256] = {};
  constexpr TokenTable() {
    for (int c = 0; c < 256; ++c) token[c] = is_token_char(static_cast<unsigned char>(c));
  }
};
constexpr TokenTable kTokenTable;

// Where the host ends: '/', '?', '#' or '\\' (the browser engine reads it as '/').
struct AuthorityTable {
  bool stop[256] = {};
  constexpr AuthorityTable() {
    for (unsigned char c : {'/', '?', '#', '\\'}) stop[c] = true;
  }
};
constexpr AuthorityTable kAuthorityTable;

// Sixteen bytes at a time where the vector unit is there, else eight.
void lower_ascii(std::string_view in, char* out) {
  size_t n = in.size(), i = 0;
#if defined(__SSE2__)
  const __m128i before_a = _mm_set1_epi8('A' - 1), after_z = _mm_set1_epi8('Z' + 1), bit = _mm_set1_epi8(0x20);
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.data() + i));
    // The comparisons are signed, so bytes from 0x80 up count as negative, fail the first test and
    // pass through unchanged.
    __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, before_a), _mm_cmplt_epi8(v, after_z));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(v, _mm_and_si128(upper, bit)));
  }
#endif
  // 0x80 marks the bytes in 'A'..'Z', which get 0x20 added.
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, in.data() + i, 8);
    uint64_t ascii = ~w & (kOnes * 0x80);
    // Only the low seven bits are added to, so no byte carries into its neighbour. 'A' is 0x41 and
    // 0x41 + 0x3f = 0x80 sets the top bit, while '@' gives 0x7f and does not. The next line does
    // the same for bytes past 'Z'.
    uint64_t above_a = (w & (kOnes * 0x7f)) + kOnes * (0x80 - 'A');
    uint64_t above_z = (w & (kOnes * 0x7f)) + kOnes * (0x80 - 'Z' - 1);
    uint64_t upper = above_a & ~above_z & ascii;
    // Moves each 0x80 mark down to 0x20, the bit by which upper and lower case differ: 0x41
    // becomes 0x61.
    w |= (upper >> 2);
    std::memcpy(out + i, &w, 8);
  }
  for (; i < n; ++i) out[i] = to_lower_ascii(in[i]);
}

}  // namespace

void split_address(std::string_view url, std::string& lower, Address& out) {
  // The copy gives the buffer its size before it is overwritten. Lowering keeps the length, so one
  // pair of host offsets serves both forms.
  lower.assign(url);
  lower_ascii(url, lower.data());
  out.original = url;
  out.lower = lower;
  out.host_begin = out.host_end = 0;
  size_t n = url.size();
  size_t i = 0;
  while (i < n) {
    char c = lower[i];
    bool scheme_char = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!scheme_char) break;
    ++i;
  }
  // Without "://" after the scheme the host stays empty, as for about:blank. Both offsets are then
  // 0.
  if (i == 0 || i + 2 >= n || lower[i] != ':' || lower[i + 1] != '/' || lower[i + 2] != '/') return;
  size_t begin = i + 3;
  size_t end = begin;
  size_t user_end = std::string_view::npos;  // the last '@' of the authority
  for (; end < n; ++end) {
    unsigned char c = static_cast<unsigned char>(lower[end]);
    if (kAuthorityTable.stop[c]) break;
    if (c == '@') user_end = end;
  }
  if (user_end != std::string_view::npos) begin = user_end + 1;
  size_t host_end = begin;
  // Colons inside a bracketed IPv6 host are not port separators, so it is read up to and including
  // the ']'.
  if (host_end < end && lower[host_end] == '[') {
    while (host_end < end && lower[host_end] != ']') ++host_end;
    if (host_end < end) ++host_end;
  } else {
    while (host_end < end && lower[host_end] != ':') ++host_end;
  }
  // A closing dot is dropped so that "shop.test." and "shop.test" yield the same keys.
  if (host_end > begin && lower[host_end - 1] == '.') --host_end;
  out.host_begin = begin;
  out.host_end = host_end;
}

void address_tokens(std::string_view lower, TokenList& out) {
  size_t n = lower.size();
  // Tokens are at least one byte long with a byte between them, so this is enough room: "a.b.c"
  // has 5 bytes and 3 tokens, and 5 / 2 + 1 = 3.
  size_t most = n / 2 + 1;
  if (out.hash.size() < most) {
    out.hash.resize(most);
    out.mixed.resize(most);
    out.mask.resize(most);
    out.start.resize(most);
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(lower.data());
  size_t count = 0;
  size_t i = 0;
  while (i < n) {
    if (!kTokenTable.token[p[i]]) {
      ++i;
      continue;
    }
    uint32_t start = static_cast<uint32_t>(i);
    uint64_t h = kHashSeed;
    do {
      h = hash_step(h, p[i]);
      ++i;
    } while (i < n && kTokenTable.token[p[i]]);
    uint64_t m = bloom_mix(h);
    out.hash[count] = h;
    out.mixed[count] = m;
    out.mask[count] = bloom_mask(m);
    out.start[count] = start;
    ++count;
  }
  // The arrays only grow, so entries from `count` on may be left over from a longer address and
  // must not be read.
  out.count = count;
}

bool domain_list_allows(const uint64_t* words, uint32_t at, const HostKeys& keys) {
  uint64_t head = words[at];
  uint32_t n_in = static_cast<uint32_t>(head & 0xffffffffu);
  uint32_t n_out = static_cast<uint32_t>(head >> 32);
  const uint64_t* in = words + at + 1;
  const uint64_t* out = in + n_in;
  for (int i = keys.count - 1; i >= 0; --i) {
    uint64_t k = keys.suffix[i];
    if (n_out && list_contains(out, n_out, k)) return false;
    if (n_in && list_contains(in, n_in, k)) return true;
    int e = i - keys.suffix_labels;
    if (keys.split && e >= 0 && e < keys.entity_count) {
      k = keys.entity[e];
      if (n_out && list_contains(out, n_out, k)) return false;
      if (n_in && list_contains(in, n_in, k)) return true;
    }
  }
  // With no entry hit, a list that only excludes allows the host, and one that includes anything
  // refuses it.
  return n_in == 0;
}

const PageInfo& page_info(const Image& image, std::string_view page_url) {
  Scratch& s = scratch();
  CachedPage* slot = &s.pages[0];
  for (CachedPage& c : s.pages) {
    if (c.image == image.uid() && c.url == page_url) {
      c.used = ++s.clock;
      return c.info;
    }
    if (c.used < slot->used) slot = &c;
  }
  // The slot counts as empty while it is refilled. If an allocation throws midway, no later lookup
  // can take the half-made entry for a valid one.
  slot->image = 0;
  slot->used = ++s.clock;
  slot->url.assign(page_url);
  PageInfo& p = slot->info;
  p = PageInfo{};
  // Splits the slot's own copy, not page_url, so that the address does not depend on the caller's
  // text.
  split_address(slot->url, slot->lower, p.address);
  std::string_view host = p.address.host();
  p.has_host = !host.empty();
  p.keys.compute_suffixes(host);
  p.keys.compute_split(host, image.suffix_rules());
  p.site = site_of(host, p.keys);
  const FilterSet& set = image.set(kSetPage);
  if (p.has_host && !set_is_empty(set)) {
    address_tokens(p.address.lower, s.page_tokens);
    // A copy, because Ctx may write to its keys while `p.keys` is also being read as the page's.
    HostKeys keys = p.keys;
    Ctx ctx{image, p.address, keys, s.page_tokens, p};
    ctx.page_mode = true;
    scan(set, ctx, [&](const Hit& h) {
      uint32_t flags = image.options(h.options).flags;
      // Only the first filter that exempts the whole document is remembered, since a verdict names
      // one. The other flags add up over all matches, so the visitor never stops the scan.
      if ((flags & kPageDocument) && !p.document) {
        p.document = true;
        p.document_filter = make_ref(h, ctx);
      }
      p.elemhide |= (flags & kPageElemHide) != 0;
      p.generichide |= (flags & kPageGenericHide) != 0;
      p.genericblock |= (flags & kPageGenericBlock) != 0;
      return false;
    });
  }
  slot->image = image.uid();
  return p;
}

std::string filter_text(const Image& image, const FilterRef& ref) {
  switch (ref.kind) {
    case FilterRef::Kind::None:
      return {};
    case FilterRef::Kind::Filter:
      // A reference whose index lies past the end of this image gives an empty text instead of a
      // read out of bounds.
      if (ref.index >= image.filter_count()) return {};
      return std::string(image.str(image.filter(ref.index).text_begin, image.filter(ref.index).text_len));
    case FilterRef::Kind::Host: {
      if (ref.index >= image.option_count()) return {};
      // Host filters keep no text of their own, so it is put together again, for example as
      // ||ads.example^ with '$' and the raw options after it when there are any.
      const OptionSet& o = image.options(ref.index);
      std::string text = (o.flags & kException) ? "@@||" : "||";
      text.append(ref.host, ref.host_len);
      text.push_back('^');
      if (o.raw_len) {
        text.push_back('$');
        text.append(image.str(o.raw_begin, o.raw_len));
      }
      return text;
    }
  }
  return {};
}

Verdict match_request(const Image& image, const Request& request) {
  Verdict verdict;
  const PageInfo& page = page_info(image, request.source_url);
  // A page exempt as a whole ends the matching here: nothing is blocked, and no policies or
  // parameters are collected either.
  if (page.document) {
    verdict.decision = Decision::Allow;
    verdict.filter = page.document_filter;
    return verdict;
  }
  Scratch& s = scratch();
  Address address;
  split_address(request.url, s.request_lower, address);
  HostKeys keys;
  keys.compute_suffixes(address.host());
  address_tokens(address.lower, s.request_tokens);
  Ctx ctx{image, address, keys, s.request_tokens, page};
  ctx.type_bit = 1u << static_cast<unsigned>(request.type);
  ctx.method_bit = method_bit(request.method);

  Hit hit;
  // Applies to the block set only. It must be cleared before the later scans, or important
  // filters, exceptions and the value sets would also be limited to filters that include domains.
  ctx.generic_block = page.genericblock;
  bool blocked = first_match(kSetBlock, ctx, hit);
  ctx.generic_block = false;
  if (blocked) {
    // Important filters and exceptions are looked up only once something in the block set has
    // matched, so a request that hits nothing there skips both scans. An important match is tested
    // first and so outranks every exception.
    Hit important, allow;
    if (first_match(kSetImportant, ctx, important)) {
      verdict.decision = Decision::Block;
      verdict.important = true;
      verdict.filter = make_ref(important, ctx);
    } else if (first_match(kSetAllow, ctx, allow)) {
      verdict.decision = Decision::Allow;
      verdict.filter = make_ref(allow, ctx);
    } else {
      verdict.decision = Decision::Block;
      verdict.filter = make_ref(hit, ctx);
    }
  }
  // Only blocked requests get a redirect; policies and parameter removal below are for those that
  // go through.
  if (verdict.decision == Decision::Block) {
    resolve_redirect(ctx, verdict);
    return verdict;
  }
  if (request.type == RequestType::Document || request.type == RequestType::Subdocument) {
    std::vector<std::string_view> policies;
    collect_values(kSetCsp, kSetCspAllow, ctx, [&](std::string_view v) {
      // The same policy can arrive from several filters. `policies` holds the separate values
      // because the joined text cannot be compared entry by entry.
      if (std::find(policies.begin(), policies.end(), v) != policies.end()) return;
      if (!policies.empty()) verdict.csp += ", ";
      verdict.csp.append(v);
      policies.push_back(v);
    });
  }
  collect_values(kSetRemoveParam, kSetRemoveParamAllow, ctx, [&](std::string_view v) {
    // Keeps the first occurrence of each value, so the order is that of the scan.
    if (std::find(verdict.removeparam.begin(), verdict.removeparam.end(), v) == verdict.removeparam.end()) {
      verdict.removeparam.push_back(v);
    }
  });
  return verdict;
}

}  // namespace talvo_browser::adblock
