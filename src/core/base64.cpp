#include "core/base64.h"

#include <cstdint>

namespace talvo_browser::core::base64 {

std::optional<std::string> decode_canonical(std::string_view s) {
  auto sextet = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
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
        if (!(last && s[i + j] == '=' && j >= 4 - pad)) return std::nullopt;
        v = 0;
      }
      group = (group << 6) | static_cast<std::uint32_t>(v);
    }
    out.push_back(static_cast<char>(group >> 16));
    if (!(last && pad == 2)) out.push_back(static_cast<char>(group >> 8));
    if (!(last && pad >= 1)) out.push_back(static_cast<char>(group));
    if (last && pad == 2 && (group & 0xFFFF) != 0) return std::nullopt;
    if (last && pad == 1 && (group & 0xFF) != 0) return std::nullopt;
  }
  return out;
}

}  // namespace talvo_browser::core::base64
