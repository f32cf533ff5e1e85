#pragma once
// Pieces shared by the reader, the writers and the error texts. Internal to core::json.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace talvo_browser::core::json::detail {

struct Decimal {
  bool negative = false;
  char digits[24] = {};  // the shortest digits that read back as the same double
  int count = 0;         // how many of them
  int exponent = 0;      // the value is digits[0].digits[1..] x 10^exponent
  std::string_view view() const { return {digits, static_cast<std::size_t>(count)}; }
};

// The value must be finite.
Decimal shortest_decimal(double value);

// The length of the well-formed UTF-8 sequence that starts at p (whose first byte is
// 0x80 or above), or 0 when it is not one.
inline int utf8_length(const char* begin, const char* end) {
  auto p = reinterpret_cast<const unsigned char*>(begin);
  auto e = reinterpret_cast<const unsigned char*>(end);
  const unsigned char c = p[0];
  auto cont = [&](int i, unsigned char lo = 0x80, unsigned char hi = 0xbf) {
    return p + i < e && p[i] >= lo && p[i] <= hi;
  };
  if (c >= 0xc2 && c <= 0xdf) return cont(1) ? 2 : 0;
  if (c == 0xe0) return cont(1, 0xa0) && cont(2) ? 3 : 0;
  if ((c >= 0xe1 && c <= 0xec) || c == 0xee || c == 0xef) return cont(1) && cont(2) ? 3 : 0;
  if (c == 0xed) return cont(1, 0x80, 0x9f) && cont(2) ? 3 : 0;
  if (c == 0xf0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xf1 && c <= 0xf3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (c == 0xf4) return cont(1, 0x80, 0x8f) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

// True when none of the 8 bytes at p is '"', '\', below 0x20 or above 0x7f: the common
// case inside a string, checked a word at a time.
inline bool plain8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  const std::uint64_t quote = w ^ (ones * 0x22);
  const std::uint64_t backslash = w ^ (ones * 0x5c);
  const std::uint64_t any = ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) |
                            ((w - ones * 0x20) & ~w) | w;
  return (any & highs) == 0;
}

}  // namespace talvo_browser::core::json::detail
