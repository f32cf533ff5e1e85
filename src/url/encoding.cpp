/*
 * Converts between raw bytes, percent-escapes and UTF-8 for the URL parser, appending to a string
 * the caller owns. utf8_sequence is the base: it measures one sequence or tells how many bad bytes
 * become a single U+FFFD. The encoder and the replacing copy advance by that count, which is at
 * least 1, so their loops end on any input.
 */
#include "url/encoding.h"

namespace talvo_browser::url::detail {
namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";
// U_FFFD in UTF-8 with its three bytes already escaped; kReplacement below holds the same bytes
// raw.
constexpr std::string_view kReplacementEncoded = "%EF%BF%BD";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

void append_byte_encoded(std::string& out, unsigned char b) {
  // The high half comes first: 0x2F gives 2 and 15, written as "%2F".
  char buf[3] = {'%', kHexUpper[b >> 4], kHexUpper[b & 0xF]};
  out.append(buf, 3);
}

bool is_continuation(unsigned char b, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
  return b >= lo && b <= hi;
}

}  // namespace

std::size_t utf8_sequence(std::string_view in, std::size_t* invalid) {
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  std::size_t n = in.size();
  unsigned char b0 = s[0];
  if (b0 < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they fall through to the invalid
  // case, as do stray continuation bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    // The narrowed second byte keeps out overlong forms (after E0 and F0), surrogates (after ED)
    // and values above U+10FFFF (after F4).
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    *invalid = 1;
    return 0;
  }
  // The second byte has the narrowed range; later ones the full continuation range.
  for (std::size_t i = 1; i <= need; ++i) {
    // The length test comes first, so a sequence cut off by the end of input fails without a read
    // past it.
    bool ok = i < n && (i == 1 ? is_continuation(s[i], lo, hi) : is_continuation(s[i]));
    // The bytes before the failing one are replaced together: E2 82 41 fails at i = 2, so two
    // bytes become one mark and 41 is read afresh.
    if (!ok) {
      *invalid = i;
      return 0;
    }
  }
  return need + 1;
}

// Escapes the code point whatever its class, ASCII included, so the caller decides whether it
// needs escaping. `in` must not be empty.
std::size_t append_encoded_code_point(std::string& out, std::string_view in) {
  std::size_t invalid = 0;
  std::size_t len = utf8_sequence(in, &invalid);
  if (len == 0) {
    out.append(kReplacementEncoded);
    return invalid;
  }
  for (std::size_t i = 0; i < len; ++i) append_byte_encoded(out, static_cast<unsigned char>(in[i]));
  return len;
}

// Runs that need no escape are copied in one piece. Ill-formed UTF-8 is replaced only if `set`
// stops at non-ASCII bytes, as the percent-encode sets do.
void append_percent_encoded(std::string& out, std::string_view in, std::uint16_t set) {
  std::size_t i = 0;
  while (i < in.size()) {
    std::size_t start = i;
    while (i < in.size() && !has_class(static_cast<unsigned char>(in[i]), set)) ++i;
    out.append(in.data() + start, i - start);
    if (i == in.size()) break;
    auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      append_byte_encoded(out, b);
      ++i;
    } else {
      i += append_encoded_code_point(out, in.substr(i));
    }
  }
}

void append_percent_decoded(std::string& out, std::string_view in) {
  std::size_t i = 0;
  while (i < in.size()) {
    std::size_t pct = in.find('%', i);
    if (pct == std::string_view::npos) {
      out.append(in.data() + i, in.size() - i);
      return;
    }
    out.append(in.data() + i, pct - i);
    // "%41" gives 4 * 16 + 1 = 65, 'A', while a cut-off "%4" stays. Output is not read again, so
    // "%2541" becomes "%41" and not "A".
    if (pct + 2 < in.size() && is_ascii_hex(in[pct + 1]) && is_ascii_hex(in[pct + 2])) {
      out.push_back(static_cast<char>(hex_value(in[pct + 1]) * 16 + hex_value(in[pct + 2])));
      i = pct + 3;
    } else {
      out.push_back('%');
      i = pct + 1;
    }
  }
}

void append_utf8_with_replacement(std::string& out, std::string_view in) {
  std::size_t i = 0;
  while (i < in.size()) {
    std::size_t invalid = 0;
    std::size_t len = utf8_sequence(in.substr(i), &invalid);
    if (len == 0) {
      out.append(kReplacement);
      i += invalid;
    } else {
      out.append(in.data() + i, len);
      i += len;
    }
  }
}

bool is_ascii(std::string_view in) {
  for (char c : in) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace talvo_browser::url::detail
