/*
 * Turns bytes into lowercase hexadecimal text and back; decode gives nothing at all for an odd
 * length or a bad digit, never a partial result.
 */
#include "core/hex.h"

namespace talvo_browser::core::hex {
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string encode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Reading each byte as unsigned keeps b >> 4 within 0 to 15 from 0x80 up; 0xAF gives "af".
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

std::optional<std::string> decode(std::string_view digits) {
  if (digits.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    int hi = digit_value(digits[i]), lo = digit_value(digits[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "4a" gives 4 * 16 + 10 = 74.
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

}  // namespace talvo_browser::core::hex
