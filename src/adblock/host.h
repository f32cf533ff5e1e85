#pragma once
// Hosts as the indexes see them: the hash of every label suffix, the public suffix and
// the registrable domain (from the image's own copy of the public suffix rules), and
// the entity keys ("example.*").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adblock/index.h"

namespace talvo_browser::adblock {

struct HostKeys {
  static constexpr int kMax = 32;
  // suffix[i] is the hash of the last i + 1 labels, which start at start[i]; entity[j]
  // is the hash of "<the labels from start[suffix_labels + j] up to the public suffix>.*".
  uint64_t suffix[kMax];
  uint64_t suffix_mixed[kMax];  // bloom_mix of each
  uint64_t suffix_mask[kMax];   // and its bloom_mask
  uint32_t start[kMax];
  int count = 0;
  uint64_t entity[kMax];
  int entity_count = 0;
  int suffix_labels = 0;              // labels of the public suffix
  size_t registrable_begin = std::string_view::npos;  // in the host; npos: none
  bool split = false;                 // suffix_labels and the entities are known

  // Only the suffix hashes (what the host tables need).
  void compute_suffixes(std::string_view host);
  // The public suffix split and the entity keys as well.
  void compute_split(std::string_view host, const IndexView& suffix_rules);
  // The same with the split already known (remembered from an earlier look-up).
  void set_split(std::string_view host, int suffix_labels, size_t registrable_begin);
};

// The registrable domain of a host ("example.co.uk" for "www.example.co.uk"); the host
// itself for an address literal or a host that is itself a public suffix.
std::string_view site_of(std::string_view host, const HostKeys& keys);

// A domain name in the ASCII form hosts take in addresses ("xn--..." for a name in
// other scripts), as the URL parser writes it; false when it is no valid host.
bool ascii_domain(std::string_view name, std::string& out);

struct SuffixRule {
  uint64_t hash;   // of the rule's name
  uint32_t kinds;  // format::SuffixKind bits
};
// The rules of a list in the publicsuffix.org format, sorted by hash.
std::vector<SuffixRule> suffix_rules(std::string_view list_text);
// The rules of the list that libpsl itself reads, read once per process; empty when that
// file cannot be read.
const std::vector<SuffixRule>& default_suffix_rules();

}  // namespace talvo_browser::adblock
