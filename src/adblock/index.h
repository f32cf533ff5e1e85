#pragma once
// Reading a HashIndex of the image (see format.h).

#include <cstdint>

#include "adblock/format.h"

namespace talvo_browser::adblock {

// Spreads a hash's bits (FNV's are weak at both ends for short texts). The indexes are
// keyed by the mixed hash: its top bits pick the directory bucket and the Bloom word.
inline uint64_t bloom_mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

// The word of a blocked Bloom filter a key falls in: the top bits of the mixed hash
// scaled to the number of words.
inline uint32_t bloom_word(uint64_t mixed, uint32_t words) {
  return static_cast<uint32_t>((static_cast<unsigned __int128>(mixed) * words) >> 64);
}

// The three bits a key sets in its word of a blocked Bloom filter.
inline uint64_t bloom_mask(uint64_t mixed) {
  return (uint64_t{1} << (mixed & 63)) | (uint64_t{1} << ((mixed >> 6) & 63)) |
         (uint64_t{1} << ((mixed >> 12) & 63));
}

struct IndexView {
  const uint32_t* keys = nullptr;      // indexes without values
  const format::Pair* pairs = nullptr; // indexes with values
  const uint32_t* dir = nullptr;
  const uint64_t* bloom = nullptr;
  uint32_t count = 0;
  uint32_t bits = 0;
  uint32_t bloom_words = 0;

  struct Range {
    uint32_t begin = 0, end = 0;
    bool empty() const { return begin == end; }
  };

  static uint32_t stored_key(uint64_t h, uint32_t bits) { return static_cast<uint32_t>(h >> (32 - bits)); }

  // Every key below is bloom_mix of a hash; `mask` is its bloom_mask.

  // False only when the key is certainly absent.
  bool maybe(uint64_t h, uint64_t mask) const {
    if (count == 0) return false;
    if (!bloom) return true;
    return (bloom[bloom_word(h, bloom_words)] & mask) == mask;
  }

  Range find(uint64_t h) const {
    if (count == 0) return {};
    uint32_t b = bits ? static_cast<uint32_t>(h >> (64 - bits)) : 0;
    uint32_t k = stored_key(h, bits);
    uint32_t lo = dir[b], hi = dir[b + 1];
    if (pairs) {
      while (lo < hi && pairs[lo].key < k) ++lo;
      uint32_t e = lo;
      while (e < hi && pairs[e].key == k) ++e;
      return {lo, e};
    }
    while (lo < hi && keys[lo] < k) ++lo;
    uint32_t e = lo;
    while (e < hi && keys[e] == k) ++e;
    return {lo, e};
  }

  bool contains(uint64_t h, uint64_t mask) const { return maybe(h, mask) && !find(h).empty(); }
  uint32_t value(uint32_t i) const { return pairs[i].value; }

  // The kind bits of a public suffix (0 when it has no rule); the kinds sit in the low
  // bits of the stored keys.
  uint32_t suffix_kinds(uint64_t h) const {
    if (count == 0 || pairs) return 0;
    uint32_t b = bits ? static_cast<uint32_t>(h >> (64 - bits)) : 0;
    uint32_t want = stored_key(h, bits) & ~format::kSuffixKindMask;
    for (uint32_t i = dir[b], hi = dir[b + 1]; i < hi; ++i) {
      uint32_t k = keys[i] & ~format::kSuffixKindMask;
      if (k == want) return keys[i] & format::kSuffixKindMask;
      if (k > want) break;
    }
    return 0;
  }
};

}  // namespace talvo_browser::adblock
