// The quality an address or label names.

#include <array>
#include <fmt/format.h>

#include "core/mediafile/mediafile.h"
#include "core/text.h"
#include "core/unicode.h"
#include "url/url.h"

namespace talvo_browser::core::mediafile {
namespace {

struct QualityWord {
  std::string_view word;
  std::uint32_t height;
};
// Tested in this order, so the first entry found wins wherever it stands in the text: "1080p 4k"
// gives 2160.
constexpr std::array<QualityWord, 8> kQualityWords{{{"8k", 4320},
                                                    {"4k", 2160},
                                                    {"uhd", 2160},
                                                    {"2k", 1440},
                                                    {"qhd", 1440},
                                                    {"fullhd", 1080},
                                                    {"full hd", 1080},
                                                    {"fhd", 1080}}};

constexpr std::array<std::uint32_t, 11> kKnownHeights{144, 240, 360, 480, 540, 576, 720, 1080, 1440, 2160, 4320};

// Expects digits only. Leaving at the 32-bit limit keeps the next multiplication within 64 bits;
// otherwise a long run of digits could wrap round to a known height.
bool is_known_height(std::string_view digits) {
  std::uint64_t value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return false;
  }
  for (std::uint32_t h : kKnownHeights)
    if (value == h) return true;
  return false;
}

// Called only after is_known_height has accepted the digits, so the value is at most 4320 and
// fits.
std::uint32_t height_of(std::string_view digits) {
  std::uint32_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  return value;
}

// The first run of digits that stands alone (or with one "p" after it) and is a known height.
std::uint32_t numbered_height(std::string_view t) {
  for (std::size_t i = 0; i < t.size();) {
    if (!text::is_ascii_digit(t[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < t.size() && text::is_ascii_digit(t[end])) ++end;
    auto free_at = [&](std::size_t at) { return at >= t.size() || !text::is_ascii_alnum(t[at]); };
    const bool alone_before = i == 0 || !text::is_ascii_alnum(t[i - 1]);
    // t[end] is read only when free_at(end) is false, which means end lies inside the text.
    // "1080p" passes; "1080p60" fails because a digit follows the "p", and in "1920x1080" the "x"
    // rules out both numbers.
    const bool alone_after = free_at(end) || (t[end] == 'p' && free_at(end + 1));
    std::string_view digits = t.substr(i, end - i);
    if (alone_before && alone_after && is_known_height(digits)) return height_of(digits);
    // A rejected run does not end the search: "2024 720p" passes over 2024 and gives 720.
    i = end;
  }
  return 0;
}

}  // namespace

bool has_word(std::string_view text, std::string_view word) {
  // find() matches an empty word at once and the step of word.size() would be 0, so the loop could
  // stay in one place forever.
  if (word.empty()) return false;
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + word.size())) {
    const std::size_t end = at + word.size();
    if ((at == 0 || !text::is_ascii_alnum(text[at - 1])) && (end == text.size() || !text::is_ascii_alnum(text[end]))) return true;
  }
  return false;
}

std::uint32_t quality_height(std::string_view text) {
  std::string lower = text::ascii_lowercase(text);
  for (const QualityWord& q : kQualityWords)
    if (has_word(lower, q.word)) return q.height;
  // Exact numbers come before the loose words, so "hd 1080p" gives 1080 and not 720. "full hd"
  // contains "hd" as a whole word and therefore has to be caught by the table above.
  if (std::uint32_t h = numbered_height(lower)) return h;
  if (has_word(lower, "hd")) return 720;
  if (has_word(lower, "sd")) return 480;
  return 0;
}

std::pair<std::uint32_t, std::string> media_quality(std::string_view address, std::string_view label,
                                                    std::uint32_t hint) {
  std::uint32_t height = quality_height(label);
  if (height == 0) {
    std::optional<url::Url> parsed = url::Url::parse(address);
    // Only the path is read, so a number in the host or query is not taken for a quality. Decoding
    // lets "full%20hd" be found as "full hd".
    if (parsed) height = quality_height(percent_decode(parsed->pathname()));
  }
  // The hint need not be a known height: 1000 gives the label "1000p".
  if (height == 0) height = hint;
  switch (height) {
    case 0: {
      std::string text = unicode::lossy_utf8(label);
      return {0, unicode::first_chars(unicode::trim_white_space(text), 24)};
    }
    case 2160: return {height, "4K (2160p)"};
    case 4320: return {height, "8K (4320p)"};
    default: return {height, fmt::format("{}p", height)};
  }
}

// Expects a lower-case word, as media_name_key passes it. "720p" loses its "p" and is a known
// height, so it is no name word; "2024" is not a known height and stays in the name, as does a
// lone "p".
bool is_name_word(std::string_view word) {
  static constexpr std::array<std::string_view, 9> kQualityOnly{"fullhd", "fhd", "uhd", "qhd", "hd",
                                                                "sd",     "4k",  "8k",  "2k"};
  for (std::string_view q : kQualityOnly)
    if (word == q) return false;
  std::string_view digits = word;
  while (digits.ends_with('p')) digits.remove_suffix(1);
  if (digits.empty()) return true;
  for (char c : digits)
    if (!text::is_ascii_digit(c)) return true;
  return !is_known_height(digits);
}

}  // namespace talvo_browser::core::mediafile
