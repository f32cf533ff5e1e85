/*
 * Parses a URL host into its normal written form, appended to the caller's string, and reports
 * which kind it is. parse_host chooses the route: brackets mean IPv6, a non-special host is only
 * escaped, and the rest goes through domain_to_ascii and then finish_domain, which turns a name
 * ending in a number into IPv4. Plain ASCII names are handled by a quick pass, and ICU is called
 * only for names that need it. The number parsers and the two append functions for addresses keep
 * no state.
 */
#include "url/host_parser.h"

#include <unicode/uidna.h>

#include <climits>

#include "url/encoding.h"

namespace talvo_browser::url::detail {
namespace {

// A label beginning with "xn--" must go through IDNA even when the domain is ASCII: it has
// to be valid Punycode that decodes to a valid label.
bool has_ace_label(std::string_view domain) {
  // Searching on from at + 1 and not at + 2 keeps overlapping hits, as in "---".
  for (std::size_t at = domain.find("--"); at != std::string_view::npos;
       at = domain.find("--", at + 1)) {
    // The bits set by | 0x20 fold upper case, so "XN--" counts too. The prefix must start a label:
    // "a.xn--b" matches, "axn--b" does not. When at is not 2 it is at least 3 here, so at - 3
    // stays in range.
    if (at >= 2 && (domain[at - 2] | 0x20) == 'x' && (domain[at - 1] | 0x20) == 'n' &&
        (at == 2 || domain[at - 3] == '.')) {
      return true;
    }
  }
  return false;
}

// Opened once on first use and shared by all threads, as a static local is initialised only once.
// A failed open is remembered as null, and every later conversion then fails.
const UIDNA* uts46() {
  static const UIDNA* idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* made = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    return U_SUCCESS(status) ? made : nullptr;
  }();
  return idna;
}

// The web turns off CheckHyphens and VerifyDnsLength; these are the errors they stand for.
constexpr std::uint32_t kIgnoredIdnaErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Appends to `out`. On failure `out` may be left enlarged with unfinished text, so the caller has
// to cut it back, as domain_to_ascii does.
bool icu_to_ascii(std::string_view domain, std::string& out) {
  const UIDNA* idna = uts46();
  // ICU takes lengths as int32_t; an eighth of the range leaves room for the larger buffers
  // derived from the size here and in icu_to_unicode.
  if (idna == nullptr || domain.size() > INT32_MAX / 8) return false;
  std::size_t base = out.size();
  std::size_t capacity = domain.size() * 2 + 64;
  // The first try uses a guessed capacity. On overflow ICU returns the length it needs, and the
  // second try uses exactly that.
  for (int attempt = 0; attempt < 2; ++attempt) {
    out.resize(base + capacity);
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t written =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                               out.data() + base, static_cast<int32_t>(capacity), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      capacity = static_cast<std::size_t>(written);
      continue;
    }
    // ICU reports a bad label in info.errors while status can still be a success, so both must be
    // checked.
    if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) return false;
    out.resize(base + static_cast<std::size_t>(written));
    return true;
  }
  return false;
}

// Works like icu_to_ascii, with the same retry and ignored errors, but into a string of its own,
// so a failure leaves nothing to clean up.
std::optional<std::string> icu_to_unicode(std::string_view domain) {
  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > INT32_MAX / 8) return std::nullopt;
  std::string out(domain.size() * 4 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t written = uidna_nameToUnicodeUTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                              static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(written));
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(written));
    return out;
  }
  return std::nullopt;
}

// "0x" or "0X" prefix, hexadecimal digits; a leading "0" (with more after it), octal.
bool parse_ipv4_number(std::string_view in, std::uint64_t* value) {
  // Refusing an empty part is what makes parse_ipv4 reject "1..2".
  if (in.empty()) return false;
  int radix = 10;
  // "0x1F" is 31 and "010" is 8, while "09" fails because 9 is no octal digit. A lone "0" is too
  // short for either prefix and stays decimal; "0x" with nothing after it gives 0.
  if (in.size() >= 2 && in[0] == '0' && (in[1] | 0x20) == 'x') {
    in.remove_prefix(2);
    radix = 16;
  } else if (in.size() >= 2 && in[0] == '0') {
    in.remove_prefix(1);
    radix = 8;
  }
  // v grows only while it is at most 2^40, so one more step by 16 stays far below 2^64.
  std::uint64_t v = 0;
  for (char c : in) {
    int digit;
    if (radix == 16 && is_ascii_hex(c)) {
      digit = hex_value(c);
    } else if (is_ascii_digit(c) && c - '0' < radix) {
      digit = c - '0';
    } else {
      return false;
    }
    // Anything past 2^32 is refused by the caller; saturate instead of wrapping.
    v = v > (std::uint64_t{1} << 40)
            ? v
            : v * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
  }
  *value = v;
  return true;
}

// The whole input is checked before anything is appended, so a refusal leaves `out` untouched. '%'
// is not forbidden and is not escaped again, and letters keep their case.
bool parse_opaque_host(std::string_view input, std::string& out) {
  for (char c : input) {
    if (has_class(static_cast<unsigned char>(c), kForbiddenHost)) return false;
  }
  append_percent_encoded(out, input, kC0Control);
  return true;
}

// A domain that ends in a number must be an IPv4 address, and is written as one.
std::optional<HostType> finish_domain(std::string& out, std::size_t start) {
  std::string_view ascii(out.data() + start, out.size() - start);
  // `ascii` points into `out`, so the address must be parsed before `out` is cut back below.
  if (!ends_in_a_number(ascii)) return HostType::Domain;
  auto v4 = parse_ipv4(ascii);
  if (!v4) return std::nullopt;
  out.resize(start);
  append_ipv4(out, *v4);
  return HostType::Ipv4;
}

}  // namespace

// On failure `out` is back at its old length, whichever step refused the name.
bool domain_to_ascii(std::string_view domain, std::string& out) {
  std::size_t start = out.size();
  // For ASCII without Punycode labels, UTS #46 mapping is exactly ASCII lower-casing. One
  // pass lower-cases and looks for what needs more: non-ASCII, or a forbidden code point.
  out.resize(start + domain.size());
  // Taken after the resize, which may have moved the buffer.
  char* dst = out.data() + start;
  bool plain = true;
  for (std::size_t i = 0; i < domain.size(); ++i) {
    auto c = static_cast<unsigned char>(domain[i]);
    std::uint16_t cls = kCharClasses[c];
    if ((cls & (kForbiddenDomain | kC0Control)) != 0) {
      plain = false;
      break;
    }
    dst[i] = (cls & kUpper) != 0 ? static_cast<char>(c | 0x20) : static_cast<char>(c);
  }
  // An empty name passes the loop untouched, so it has to be ruled out here.
  if (plain && !domain.empty() && !has_ace_label(std::string_view(dst, domain.size()))) return true;
  out.resize(start);
  // ICU would not rescue such a name, so the answer is given without calling it.
  if (is_ascii(domain) && !has_ace_label(domain)) {
    // A forbidden code point, or nothing at all.
    return false;
  }
  if (!icu_to_ascii(domain, out)) {
    out.resize(start);
    return false;
  }
  // Mapping can remove everything, for example from a name made only of soft hyphens, and an empty
  // result is refused.
  bool valid = out.size() > start;
  for (std::size_t i = start; valid && i < out.size(); ++i) {
    // Checked again after mapping, which can produce forbidden ASCII: a full-width percent sign
    // becomes '%'.
    valid = !has_class(static_cast<unsigned char>(out[i]), kForbiddenDomain);
  }
  if (!valid) out.resize(start);
  return valid;
}

std::optional<std::string> domain_to_unicode(std::string_view domain) { return icu_to_unicode(domain); }

// Appends to `out`, and may leave partial text there when it returns nothing.
std::optional<HostType> parse_host(std::string_view input, bool special, std::string& out) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    auto v6 = parse_ipv6(input.substr(1, input.size() - 2));
    if (!v6) return std::nullopt;
    out.push_back('[');
    append_ipv6(out, *v6);
    out.push_back(']');
    return HostType::Ipv6;
  }
  if (!special) {
    if (!parse_opaque_host(input, out)) return std::nullopt;
    // Only a non-special host may be empty; for a special one domain_to_ascii refuses the empty
    // name.
    return input.empty() ? HostType::Empty : HostType::Opaque;
  }
  std::size_t start = out.size();
  // The common case, plain ASCII with nothing to decode, goes straight into `out`.
  bool plain = true;
  for (char c : input) plain = plain && c != '%' && static_cast<unsigned char>(c) < 0x80;
  if (plain) {
    if (!domain_to_ascii(input, out)) return std::nullopt;
    return finish_domain(out, start);
  }
  // Kept per thread so their capacity is reused between calls; they still hold the last host and
  // must be cleared first.
  thread_local std::string decoded;
  thread_local std::string domain;
  decoded.clear();
  domain.clear();
  // Escapes are decoded before UTF-8 is checked, because "%C3%A9" forms one character only once
  // decoded. A '%' without two hex digits survives and is then refused as forbidden in a domain.
  append_percent_decoded(decoded, input);
  append_utf8_with_replacement(domain, decoded);
  if (!domain_to_ascii(domain, out)) return std::nullopt;
  return finish_domain(out, start);
}

bool ends_in_a_number(std::string_view domain) {
  if (domain.empty()) return false;
  // Only one final dot is ignored: "1.2.3.4." ends in a number, "1.2.3.4.." has an empty last
  // label and does not.
  if (domain.back() == '.') {
    domain.remove_suffix(1);
    if (domain.empty()) return false;
  }
  std::size_t dot = domain.rfind('.');
  std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty()) return false;
  bool digits = true;
  for (char c : last) digits = digits && is_ascii_digit(c);
  // Digits alone are enough even if they are no valid number. "a.09" is therefore true here, fails
  // in parse_ipv4, and the host is refused.
  if (digits) return true;
  std::uint64_t ignored;
  return parse_ipv4_number(last, &ignored);
}

// Takes one to four parts; with fewer than four, the last one fills all the remaining bytes.
std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  std::uint64_t numbers[4];
  std::size_t count = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = input.find('.', start);
    std::string_view part =
        input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // The count is tested first, so a fifth part is refused before it could be written past the
    // array.
    if (count == 4 || !parse_ipv4_number(part, &numbers[count])) return std::nullopt;
    ++count;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  std::uint64_t last = numbers[count - 1];
  // The limit depends on the number of parts: 2^32 for one, 2^24 for two, 2^16 for three and 2^8
  // for four.
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t address = last;
  // For "127.1" this adds 127 << 24 to 1, which is 127.0.0.1.
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

// Takes the text between the brackets. Pieces are filled from the left, `compress` remembers the
// index just after a "::", and the pieces after it are moved to the end once all are read.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  int compress = -1;
  std::size_t p = 0;
  const std::size_t n = in.size();
  // Gives a NUL past the end, so the look-ahead tests below need no bounds checks.
  auto at = [&](std::size_t i) { return i < n ? in[i] : '\0'; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // "::" takes up a piece itself, so it stands for at least one zero.
    ++piece;
    compress = static_cast<int>(piece);
  }
  while (p < n) {
    if (piece == 8) return std::nullopt;
    // The colon after a piece is consumed further down, so one found here is the second of a "::".
    // Only one "::" is allowed.
    if (in[p] == ':') {
      if (compress != -1) return std::nullopt;
      ++p;
      ++piece;
      compress = static_cast<int>(piece);
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // Stops after four digits; a fifth is neither ':' nor '.' and is refused below.
    while (length < 4 && p < n && is_ascii_hex(in[p])) {
      value = value * 16 + static_cast<unsigned>(hex_value(in[p]));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits were read as hexadecimal, so go back and read them as the first decimal number
      // of an IPv4 tail.
      p -= length;
      // The tail fills two pieces, so it can start at index 6 at the latest.
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (p < n) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (in[p] == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (!is_ascii_digit(at(p))) return std::nullopt;
        while (p < n && is_ascii_digit(in[p])) {
          int number = in[p] - '0';
          // -1 means no digit yet. A 0 followed by another digit is a leading zero, so "01" is
          // refused.
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Two numbers share one piece: 192.168 gives 192 * 256 + 168 = 0xC0A8. That is why `piece`
        // moves on only after the second and fourth.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon at the end is refused; in "1::" a second one still follows, so it passes.
      if (p == n) return std::nullopt;
    } else if (p < n) {
      return std::nullopt;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress != -1) {
    // "1::2" leaves 1 at index 0 and 2 at index 2, with compress = 2 and piece = 3. One swap moves
    // the 2 to index 7 and leaves zeros between. After a final "::" there is nothing to swap.
    std::size_t swaps = piece - static_cast<std::size_t>(compress);
    std::size_t i = 7;
    while (i != 0 && swaps > 0) {
      std::swap(address[i], address[static_cast<std::size_t>(compress) + swaps - 1]);
      --i;
      --swaps;
    }
  } else if (piece != 8) {
    // Without "::" all eight pieces must be written out.
    return std::nullopt;
  }
  return address;
}

void append_ipv4(std::string& out, std::uint32_t address) {
  for (int i = 3; i >= 0; --i) {
    out.append(std::to_string((address >> (8 * i)) & 0xFF));
    if (i != 0) out.push_back('.');
  }
}

void append_ipv6(std::string& out, const std::array<std::uint16_t, 8>& pieces) {
  // The first longest run of two or more zero pieces is written as "::".
  int compress = -1, best = 1;
  for (int i = 0; i < 8;) {
    if (pieces[static_cast<std::size_t>(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && pieces[static_cast<std::size_t>(j)] == 0) ++j;
    // The strict comparison keeps the first of equal runs: 1:0:0:2:0:0:3:4 is written
    // "1::2:0:0:3:4".
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    if (i == compress) {
      // After an earlier piece its colon is already there, so one more completes the "::"; at the
      // start both are needed.
      out.append(i == 0 ? "::" : ":");
      // One less than the run, because the loop's own ++i adds the last step.
      i += best - 1;
      continue;
    }
    unsigned v = pieces[static_cast<std::size_t>(i)];
    char buf[4];
    int len = 0;
    // Runs at least once so that a zero piece gives "0". The digits come out lowest first and are
    // then appended in reverse, without leading zeros.
    do {
      buf[len++] = kHex[v & 0xF];
      v >>= 4;
    } while (v != 0);
    while (len > 0) out.push_back(buf[--len]);
    if (i != 7) out.push_back(':');
  }
}

}  // namespace talvo_browser::url::detail
