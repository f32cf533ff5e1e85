/*
 * Turns a host name into the hash keys that the filter indexes are searched with, and reads public
 * suffix lists into rules. compute_suffixes fills the label hashes and start offsets;
 * compute_split uses them to find the public suffix and registrable domain, and set_split then
 * derives the entity hashes. A caller that remembers a split can go from compute_suffixes straight
 * to set_split. Rule names are hashed with hash_domain, which gives the same value as a host's
 * matching label suffix, so the two can be compared.
 */
#include "adblock/host.h"

#include <libpsl.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "adblock/hash.h"
#include "url/url.h"

namespace talvo_browser::adblock {
namespace {

using format::kSuffixException;
using format::kSuffixNormal;
using format::kSuffixWildcard;

bool is_address_literal(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[' || host.find(':') != std::string_view::npos) return true;
  // Turns down ordinary names such as "example.com" without a scan; "a.b1" gets past this test and
  // fails in the loop.
  if (host.back() < '0' || host.back() > '9') return false;
  for (char c : host) {
    if (c != '.' && (c < '0' || c > '9')) return false;
  }
  return true;
}

// libpsl, asked directly: only when the image carries no rules of its own.
void split_with_libpsl(std::string_view host, HostKeys& keys) {
  // libpsl returns pointers into the string it is given, so this copy must live until both offsets
  // are taken.
  std::string text(host);
  const psl_ctx_t* psl = psl_builtin();
  const char* reg = psl ? psl_registrable_domain(psl, text.c_str()) : nullptr;
  const char* suffix = psl ? psl_unregistrable_domain(psl, text.c_str()) : nullptr;
  keys.registrable_begin = reg ? static_cast<size_t>(reg - text.c_str()) : std::string_view::npos;
  size_t suffix_begin = suffix ? static_cast<size_t>(suffix - text.c_str()) : host.size();
  int labels = 0;
  for (int i = 0; i < keys.count; ++i) {
    if (keys.start[i] >= suffix_begin) labels = i + 1;
  }
  keys.suffix_labels = labels;
}

}  // namespace

void HostKeys::compute_suffixes(std::string_view host) {
  count = 0;
  entity_count = 0;
  suffix_labels = 0;
  registrable_begin = std::string_view::npos;
  split = false;
  uint64_t h = kHashSeed;
  for (size_t i = host.size(); i-- > 0;) {
    h = hash_step(h, static_cast<unsigned char>(host[i]));
    if (i == 0 || host[i - 1] == '.') {
      if (count == kMax) break;  // deeper labels than any filter names
      suffix[count] = h;
      suffix_mixed[count] = bloom_mix(h);
      suffix_mask[count] = bloom_mask(suffix_mixed[count]);
      start[count] = static_cast<uint32_t>(i);
      ++count;
    }
  }
}

void HostKeys::compute_split(std::string_view host, const IndexView& rules) {
  // Hashes already present are reused, so they must come from this same host.
  if (count == 0 && !host.empty()) compute_suffixes(host);
  split = true;
  entity_count = 0;
  if (count == 0) return;
  if (is_address_literal(host)) {
    suffix_labels = 0;
    // Offset 0 makes site_of return the whole address.
    registrable_begin = 0;
    return;
  }
  if (rules.count == 0) {
    split_with_libpsl(host, *this);
  } else {
    int ps = 1;  // the implicit rule "*": the last label is a public suffix
    int limit = std::min(count, 16);
    for (int k = 0; k < limit; ++k) {
      uint32_t kinds = rules.suffix_kinds(suffix_mixed[k]);
      if (kinds & kSuffixException) {
        ps = k;
        break;
      }
      if (kinds & kSuffixNormal) ps = std::max(ps, k + 1);
      if (kinds & kSuffixWildcard) ps = std::max(ps, k + 2);
    }
    // A wildcard can ask for more labels than the host has: "ck" alone under "*.ck" gives ps = 2
    // with count 1, hence one suffix label and no registrable domain.
    suffix_labels = std::min(ps, count);
    registrable_begin = ps < count ? start[ps] : std::string_view::npos;
  }
  set_split(host, suffix_labels, registrable_begin);
}

// Reads start[], so compute_suffixes must have run for this host.
void HostKeys::set_split(std::string_view host, int labels, size_t registrable) {
  split = true;
  suffix_labels = labels;
  registrable_begin = registrable;
  entity_count = 0;
  if (is_address_literal(host)) return;
  // Entities: the labels before the public suffix, then ".*".
  size_t name_end = suffix_labels > 0 ? start[suffix_labels - 1] : host.size() + 1;
  // Nothing stands before the suffix, so there is no entity.
  if (name_end < 2) return;
  name_end -= 1;  // the dot before the suffix
  uint64_t h = kEntitySeed;
  for (size_t i = name_end; i-- > 0;) {
    h = hash_step(h, static_cast<unsigned char>(host[i]));
    if (i == 0 || host[i - 1] == '.') {
      if (entity_count == kMax) break;
      entity[entity_count++] = h;
    }
  }
}

std::string_view site_of(std::string_view host, const HostKeys& keys) {
  if (keys.registrable_begin == std::string_view::npos || keys.registrable_begin >= host.size()) return host;
  return host.substr(keys.registrable_begin);
}

// Leaves out untouched on failure. Bracketed IPv6 addresses are refused.
bool ascii_domain(std::string_view name, std::string& out) {
  std::string address = "http://";
  address.append(name);
  address.push_back('/');
  auto url = url::Url::parse(address);
  if (!url || url->hostname().empty() || url->hostname().front() == '[') return false;
  out.assign(url->hostname());
  return true;
}

std::vector<SuffixRule> suffix_rules(std::string_view text) {
  // The ordered map yields the rules sorted by hash, as the header promises.
  std::map<uint64_t, uint32_t> rules;  // hash -> kinds
  size_t pos = 0;
  std::string rule;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    size_t space = line.find_first_of(" \t\r");
    if (space != std::string_view::npos) line = line.substr(0, space);
    if (line.empty() || line.starts_with("//")) continue;
    uint32_t kind = kSuffixNormal;
    if (line.starts_with('!')) {
      kind = kSuffixException;
      line.remove_prefix(1);
    } else if (line.starts_with("*.")) {
      kind = kSuffixWildcard;
      line.remove_prefix(2);
    }
    // Wildcards are supported only as a leading "*."; a bare "*" is dropped too, since
    // compute_split already starts from one suffix label.
    if (line.empty() || line.find('*') != std::string_view::npos) continue;
    bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
      rule.assign(line);
      for (char& c : rule) c = to_lower_ascii(c);
    } else if (!ascii_domain(line, rule)) {
      continue;
    }
    // One name may carry several kinds, as with "ck" and "*.ck", so the bits are combined.
    rules[hash_domain(rule)] |= kind;
  }
  std::vector<SuffixRule> out;
  out.reserve(rules.size());
  for (const auto& [hash, kinds] : rules) out.push_back({hash, kinds});
  return out;
}

const std::vector<SuffixRule>& default_suffix_rules() {
  static const std::vector<SuffixRule> keys = [] {
    // libpsl names its list in the text form it was built from and, for its packaged
    // copy, in a compiled form; only the text form is read here.
    std::string text;
    for (const char* path : {psl_dist_filename(), psl_builtin_filename(), "/usr/share/publicsuffix/public_suffix_list.dat"}) {
      if (!path || !*path) continue;
      std::ifstream in(path, std::ios::binary);
      if (!in) continue;
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      // The marker tells the text form from the compiled one. Without it the text is cleared, so a
      // failed search ends in an empty rule list.
      if (text.find("===BEGIN ICANN DOMAINS===") != std::string::npos) break;
      text.clear();
    }
    return suffix_rules(text);
  }();
  return keys;
}

}  // namespace talvo_browser::adblock
