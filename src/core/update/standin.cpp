/*
 * Compares dotted versions part by part as numbers, so that 1.10 is newer than 1.9, which a
 * comparison of text would get wrong.
 */
#include "core/update/standin.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace talvo_browser::core::update {
namespace {

std::vector<std::uint64_t> parts(std::string_view v) {
  std::vector<std::uint64_t> out;
  while (true) {
    const std::size_t dot = v.find('.');
    std::string_view part = v.substr(0, dot);
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    // The whole part must be a number: "3-beta", an empty part and a value too large for 64 bits
    // all count as 0.
    out.push_back(ec == std::errc{} && end == part.data() + part.size() ? n : 0);
    if (dot == std::string_view::npos) return out;
    v.remove_prefix(dot + 1);
  }
}

}  // namespace

bool version_is_newer(std::string_view candidate, std::string_view current) {
  std::vector<std::uint64_t> a = parts(candidate);
  std::vector<std::uint64_t> b = parts(current);
  const std::size_t n = std::max(a.size(), b.size());
  // Padding with zeros makes 1.2 and 1.2.0 equal, so neither is newer.
  a.resize(n);
  b.resize(n);
  return a > b;
}

}  // namespace talvo_browser::core::update
