/*
 * Converts between bytes and padded base64 text, four characters to three bytes through a 24-bit
 * group. Decoding accepts exactly the texts that encoding can produce, so a successful decode
 * encodes back to the same text. Empty input gives empty output both ways.
 */
#include "core/base64.h"

#include <cstdint>

namespace talvo_browser::core::base64 {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> decode_canonical(std::string_view s) {
  if (s.size() % 4 != 0) return std::nullopt;
  std::size_t pad = 0;
  if (!s.empty() && s.back() == '=') pad = s.size() >= 2 && s[s.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(s.size() / 4 * 3);
  for (std::size_t i = 0; i < s.size(); i += 4) {
    const bool last = i + 4 == s.size();
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      int v = sextet(s[i + j]);
      if (v < 0) {
        // "=" passes only in the final group and within the counted padding: "AB=C" has pad 0 and
        // "A===" has "=" too early, so both are refused.
        if (!(last && s[i + j] == '=' && j >= 4 - pad)) return std::nullopt;
        v = 0;
      }
      group = (group << 6) | static_cast<std::uint32_t>(v);
    }
    out.push_back(static_cast<char>(group >> 16));
    if (!(last && pad == 2)) out.push_back(static_cast<char>(group >> 8));
    if (!(last && pad >= 1)) out.push_back(static_cast<char>(group));
    // "TQ==" gives group 0x4D0000 and decodes to "M"; "TR==" gives 0x4D1000, whose leftover bits
    // are set, so it is refused.
    if (last && pad == 2 && (group & 0xFFFF) != 0) return std::nullopt;
    if (last && pad == 1 && (group & 0xFF) != 0) return std::nullopt;
  }
  return out;
}

std::string encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 3; ++j) {
      // Missing bytes enter as zero, which leaves the spare bits zero as the decoder demands.
      group = (group << 8) | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    }
    out.push_back(kAlphabet[(group >> 18) & 63]);
    out.push_back(kAlphabet[(group >> 12) & 63]);
    out.push_back(n > 1 ? kAlphabet[(group >> 6) & 63] : '=');
    out.push_back(n > 2 ? kAlphabet[group & 63] : '=');
  }
  return out;
}

}  // namespace talvo_browser::core::base64
