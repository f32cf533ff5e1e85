// Network matching: one pass over a request, set by set.

#include <algorithm>
#include <bit>
#include <cstring>

#include "adblock/context.h"
#include "adblock/hash.h"
#include "adblock/pattern.h"
#include "adblock/syntax/network.h"

namespace talvo_browser::adblock {
namespace {

using namespace format;
using namespace syntax;

struct Scratch {
  std::string request_lower;
  std::vector<uint64_t> request_tokens;
  std::vector<uint64_t> page_tokens;
  uint64_t page_image = 0;
  std::string page_url;
  std::string page_lower;
  PageInfo page;
  Scratch() {
    request_lower.reserve(2048);
    request_tokens.reserve(256);
    page_tokens.reserve(256);
    page_url.reserve(2048);
    page_lower.reserve(2048);
  }
};

Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

bool list_contains(const uint64_t* a, uint32_t n, uint64_t k) {
  if (n <= 8) {
    for (uint32_t i = 0; i < n; ++i) {
      if (a[i] == k) return true;
    }
    return false;
  }
  return std::binary_search(a, a + n, k);
}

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
  uint32_t index = 0;    // filter record, or option set for a host hit
  uint32_t options = 0;  // option set
  int suffix = 0;        // host hit: which suffix of the host
};

struct Ctx {
  const Image& image;
  const Address& address;
  HostKeys& keys;  // of the address's host
  std::span<const uint64_t> tokens;
  const PageInfo& page;
  uint32_t type_bit = 0;
  uint16_t method_bit = 0;
  bool page_mode = false;     // matching the page's own address against page-wide exceptions
  bool generic_block = false; // generic blocking filters are off
  int third_party = -1;

  bool is_third_party() {
    if (third_party < 0) {
      if (!page.has_host) {
        third_party = 1;
      } else {
        if (!keys.split) keys.compute_split(address.host(), image.suffix_rules());
        third_party = site_of(address.host(), keys) != page.site ? 1 : 0;
      }
    }
    return third_party == 1;
  }

  // The whole option set (host filters, and the rest of a filter's options).
  bool options_pass(const OptionSet& o) {
    if (!page_mode && !(o.types & type_bit)) return false;
    if (o.methods && !(o.methods & method_bit)) return false;
    if (o.flags & (kThirdParty | kFirstParty)) {
      bool third = page_mode ? false : is_third_party();
      if ((o.flags & kThirdParty) && !third) return false;
      if ((o.flags & kFirstParty) && third) return false;
    }
    if (generic_block && !(o.flags & kIncludesDomains)) return false;
    const uint64_t* words = image.domain_words();
    if (o.domains && !domain_list_allows(words, o.domains, page.keys)) return false;
    if (o.to) {
      if (!keys.split) keys.compute_split(address.host(), image.suffix_rules());
      if (!domain_list_allows(words, o.to, keys)) return false;
    }
    if (o.denyallow && list_hits(words, o.denyallow, keys)) return false;
    return true;
  }

  bool filter_matches(uint32_t record) {
    const NetFilter& f = image.filter(record);
    if (!page_mode && !(f.types & type_bit)) return false;
    if (f.quick & (kQuickThirdParty | kQuickFirstParty)) {
      bool third = page_mode ? false : is_third_party();
      if ((f.quick & kQuickThirdParty) && !third) return false;
      if ((f.quick & kQuickFirstParty) && third) return false;
    }
    if (generic_block && !(f.quick & kQuickIncludes)) return false;
    std::string_view pattern = image.str(f.pattern_begin, f.pattern_len);
    bool match_case = f.quick & kQuickMatchCase;
    bool matched;
    if (f.pattern_flags & kRegex) {
      matched = image.regexes().matches(record, pattern, match_case, address.original);
    } else {
      std::string_view text = match_case ? address.original : address.lower;
      matched = match_pattern(pattern, f.pattern_flags, text, address.host_begin, address.host_end);
    }
    return matched && (!(f.quick & kQuickMore) || options_pass(image.options(f.options)));
  }
};

// Calls visit(hit) for each filter of the set that matches, until visit returns true.
template <class Visit>
bool scan(const FilterSet& set, Ctx& ctx, Visit&& visit) {
  const Image& image = ctx.image;
  const HostKeys& keys = ctx.keys;
  // Suffixes with fewer labels than any host of the set cannot be in its tables.
  int first_suffix = static_cast<int>(std::min<uint32_t>(set.min_host_labels, HostKeys::kMax)) - 1;
  if (set.plain_hosts.count && keys.count) {
    IndexView v = image.index(set.plain_hosts);
    int passes = -1;
    for (int i = first_suffix; i < keys.count; ++i) {
      if (!v.contains(keys.suffix[i])) continue;
      if (passes < 0) passes = ctx.options_pass(image.options(set.plain_options)) ? 1 : 0;
      if (passes && visit(Hit{FilterRef::Kind::Host, set.plain_options, set.plain_options, i})) return true;
    }
  }
  if (set.hosts.count && keys.count) {
    IndexView v = image.index(set.hosts);
    for (int i = first_suffix; i < keys.count; ++i) {
      if (!v.maybe(keys.suffix[i])) continue;
      IndexView::Range r = v.find(keys.suffix[i]);
      for (uint32_t e = r.begin; e < r.end; ++e) {
        uint32_t opt = v.value(e);
        if (ctx.options_pass(image.options(opt)) && visit(Hit{FilterRef::Kind::Host, opt, opt, i})) return true;
      }
    }
  }
  auto try_filters = [&](const IndexView& v, uint64_t key) {
    if (!v.maybe(key)) return false;
    IndexView::Range r = v.find(key);
    for (uint32_t e = r.begin; e < r.end; ++e) {
      uint32_t record = v.value(e);
      if (ctx.filter_matches(record) && visit(Hit{FilterRef::Kind::Filter, record, image.filter(record).options, 0})) {
        return true;
      }
    }
    return false;
  };
  if (set.tokens.count) {
    IndexView v = image.index(set.tokens);
    for (uint64_t t : ctx.tokens) {
      if (try_filters(v, t)) return true;
    }
  }
  if (set.domains.count) {
    IndexView v = image.index(set.domains);
    const HostKeys& pk = ctx.page.keys;
    for (int i = 0; i < pk.count; ++i) {
      if (try_filters(v, pk.suffix[i])) return true;
    }
    for (int i = 0; i < pk.entity_count; ++i) {
      if (try_filters(v, pk.entity[i])) return true;
    }
  }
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

bool first_match(SetId id, Ctx& ctx, Hit& out) {
  return scan(ctx.image.set(id), ctx, [&](const Hit& h) {
    out = h;
    return true;
  });
}

FilterRef make_ref(const Hit& hit, const Ctx& ctx) {
  FilterRef ref;
  ref.kind = hit.kind;
  ref.index = hit.index;
  if (hit.kind == FilterRef::Kind::Host) {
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
  if (set_is_empty(set)) return;
  Lifted lifted = lifted_values(allow_id, ctx);
  if (lifted.all) return;
  scan(set, ctx, [&](const Hit& h) {
    std::string_view v = option_value(ctx.image, h.options);
    if (!lifted.contains(v)) add(v);
    return false;
  });
}

}  // namespace

// Eight bytes at a time: 0x80 marks the bytes in 'A'..'Z', which get 0x20 added.
static void lower_ascii(std::string_view in, char* out) {
  size_t n = in.size(), i = 0;
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, in.data() + i, 8);
    uint64_t ascii = ~w & (kOnes * 0x80);
    uint64_t above_a = (w & (kOnes * 0x7f)) + kOnes * (0x80 - 'A');
    uint64_t above_z = (w & (kOnes * 0x7f)) + kOnes * (0x80 - 'Z' - 1);
    uint64_t upper = above_a & ~above_z & ascii;
    w |= (upper >> 2);
    std::memcpy(out + i, &w, 8);
  }
  for (; i < n; ++i) out[i] = to_lower_ascii(in[i]);
}

void split_address(std::string_view url, std::string& lower, Address& out) {
  lower.resize(url.size());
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
  if (i == 0 || i + 2 >= n || lower[i] != ':' || lower[i + 1] != '/' || lower[i + 2] != '/') return;
  size_t begin = i + 3;
  size_t end = begin;
  while (end < n && lower[end] != '/' && lower[end] != '?' && lower[end] != '#' && lower[end] != '\\') ++end;
  std::string_view authority = std::string_view(lower).substr(begin, end - begin);
  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) begin += at + 1;
  size_t host_end = begin;
  if (host_end < end && lower[host_end] == '[') {
    while (host_end < end && lower[host_end] != ']') ++host_end;
    if (host_end < end) ++host_end;
  } else {
    while (host_end < end && lower[host_end] != ':') ++host_end;
  }
  if (host_end > begin && lower[host_end - 1] == '.') --host_end;
  out.host_begin = begin;
  out.host_end = host_end;
}

void address_tokens(std::string_view lower, std::vector<uint64_t>& out) {
  out.clear();
  size_t n = lower.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(lower[i]);
    if (!is_token_char(c)) {
      ++i;
      continue;
    }
    uint64_t h = kHashSeed;
    while (i < n && is_token_char(static_cast<unsigned char>(lower[i]))) {
      h = hash_step(h, static_cast<unsigned char>(lower[i]));
      ++i;
    }
    out.push_back(h);
  }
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
  return n_in == 0;
}

const PageInfo& page_info(const Image& image, std::string_view page_url) {
  Scratch& s = scratch();
  if (s.page_image == image.uid() && s.page_url == page_url) return s.page;
  s.page_image = 0;
  s.page_url.assign(page_url);
  PageInfo& p = s.page;
  p = PageInfo{};
  split_address(s.page_url, s.page_lower, p.address);
  std::string_view host = p.address.host();
  p.has_host = !host.empty();
  p.keys.compute_suffixes(host);
  p.keys.compute_split(host, image.suffix_rules());
  p.site = site_of(host, p.keys);
  const FilterSet& set = image.set(kSetPage);
  if (p.has_host && !set_is_empty(set)) {
    address_tokens(p.address.lower, s.page_tokens);
    HostKeys keys = p.keys;
    Ctx ctx{image, p.address, keys, s.page_tokens, p};
    ctx.page_mode = true;
    scan(set, ctx, [&](const Hit& h) {
      uint32_t flags = image.options(h.options).flags;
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
  s.page_image = image.uid();
  return p;
}

std::string filter_text(const Image& image, const FilterRef& ref) {
  switch (ref.kind) {
    case FilterRef::Kind::None:
      return {};
    case FilterRef::Kind::Filter:
      if (ref.index >= image.filter_count()) return {};
      return std::string(image.str(image.filter(ref.index).text_begin, image.filter(ref.index).text_len));
    case FilterRef::Kind::Host: {
      if (ref.index >= image.option_count()) return {};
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
  if (first_match(kSetImportant, ctx, hit)) {
    verdict.decision = Decision::Block;
    verdict.important = true;
    verdict.filter = make_ref(hit, ctx);
  } else {
    ctx.generic_block = page.genericblock;
    bool blocked = first_match(kSetBlock, ctx, hit);
    ctx.generic_block = false;
    if (blocked) {
      Hit allow;
      if (first_match(kSetAllow, ctx, allow)) {
        verdict.decision = Decision::Allow;
        verdict.filter = make_ref(allow, ctx);
      } else {
        verdict.decision = Decision::Block;
        verdict.filter = make_ref(hit, ctx);
      }
    }
  }
  if (verdict.decision == Decision::Block) {
    resolve_redirect(ctx, verdict);
    return verdict;
  }
  if (request.type == RequestType::Document || request.type == RequestType::Subdocument) {
    std::vector<std::string_view> policies;
    collect_values(kSetCsp, kSetCspAllow, ctx, [&](std::string_view v) {
      if (std::find(policies.begin(), policies.end(), v) != policies.end()) return;
      if (!policies.empty()) verdict.csp += ", ";
      verdict.csp.append(v);
      policies.push_back(v);
    });
  }
  collect_values(kSetRemoveParam, kSetRemoveParamAllow, ctx, [&](std::string_view v) {
    if (std::find(verdict.removeparam.begin(), verdict.removeparam.end(), v) == verdict.removeparam.end()) {
      verdict.removeparam.push_back(v);
    }
  });
  return verdict;
}

}  // namespace talvo_browser::adblock
