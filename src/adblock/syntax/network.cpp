/*
 * Turns the text of one network filter into a pattern with anchor flags and a set of options.
 * parse_network_filter cuts the line into exception mark, pattern and option text;
 * parse_network_options splits such option text and hands the pieces to apply_option, which fills
 * flags, lists and two type masks. The masks are combined after the last option, so the order of
 * type options does not matter. The domain lists are views into the option text, which must
 * outlive them. A false result refuses the filter as a whole.
 */
#include "adblock/syntax/network.h"

#include <array>

#include "adblock/engine.h"
#include "adblock/hash.h"

namespace talvo_browser::adblock::syntax {
namespace {

constexpr uint32_t bit(RequestType t) { return 1u << static_cast<unsigned>(t); }
// Request types serve as bit numbers, so their count must stay below 32 for the shift to be valid.
constexpr uint32_t kAllTypes = (1u << kRequestTypeCount) - 1;
// A filter without type options leaves pop-ups and top documents alone.
constexpr uint32_t kDefaultTypes = kAllTypes & ~bit(RequestType::Popup) & ~bit(RequestType::Document);

struct TypeName {
  std::string_view name;
  uint32_t bits;
};
constexpr std::array kTypeNames = {
    TypeName{"script", bit(RequestType::Script)},
    TypeName{"image", bit(RequestType::Image)},
    TypeName{"stylesheet", bit(RequestType::Stylesheet)},
    TypeName{"css", bit(RequestType::Stylesheet)},
    TypeName{"object", bit(RequestType::Object)},
    TypeName{"object-subrequest", bit(RequestType::Object)},
    TypeName{"xmlhttprequest", bit(RequestType::XmlHttpRequest)},
    TypeName{"xhr", bit(RequestType::XmlHttpRequest)},
    TypeName{"subdocument", bit(RequestType::Subdocument)},
    TypeName{"frame", bit(RequestType::Subdocument)},
    TypeName{"ping", bit(RequestType::Ping)},
    TypeName{"beacon", bit(RequestType::Ping)},
    TypeName{"media", bit(RequestType::Media)},
    TypeName{"font", bit(RequestType::Font)},
    TypeName{"websocket", bit(RequestType::WebSocket)},
    TypeName{"other", bit(RequestType::Other)},
    TypeName{"popup", bit(RequestType::Popup)},
    TypeName{"document", bit(RequestType::Document)},
    TypeName{"doc", bit(RequestType::Document)},
};

// The position is the bit number in a filter's method mask: "post" at index 1 is 2. "get" must
// stay first, since method_bit answers 1 for it without a search.
constexpr std::array<std::string_view, 9> kMethods = {"get",  "post",    "put",     "delete", "head",
                                                      "options", "patch", "connect", "trace"};

// Only the first character is tested. In "/ad$/" a '/' follows the '$', so that '$' stays in the
// pattern.
bool looks_like_options(std::string_view text) {
  if (text.empty()) return false;
  unsigned char c = static_cast<unsigned char>(text[0]);
  return c == '~' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// An option piece starts with a name; a piece that does not was a comma inside the
// previous option's value (a removeparam pattern such as "/^x{1,3}$/").
bool starts_option_name(std::string_view piece) {
  size_t i = piece.starts_with('~') ? 1 : 0;
  size_t start = i;
  while (i < piece.size()) {
    char c = piece[i];
    bool name_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!name_char) break;
    ++i;
  }
  // In the example above, the piece after the comma is "3}$/": the scan stops at '}', which is
  // neither '=' nor ',' nor the end, so the comma belongs to the value.
  return i > start && (i == piece.size() || piece[i] == '=' || piece[i] == ',');
}

// Adds to the lists without clearing them, so a repeated option extends the earlier one. On false,
// items before the bad one have already been added.
bool split_list(std::string_view value, char sep, bool allow_negation, std::vector<std::string_view>& yes,
                std::vector<std::string_view>& no) {
  if (value.empty()) return false;
  size_t start = 0;
  // `<=` gives a trailing separator one more round, whose empty item is refused: for "a|" `start`
  // becomes 2, which is the size.
  while (start <= value.size()) {
    size_t end = value.find(sep, start);
    if (end == std::string_view::npos) end = value.size();
    std::string_view item = value.substr(start, end - start);
    bool negated = item.starts_with('~');
    if (negated) {
      if (!allow_negation) return false;
      item.remove_prefix(1);
    }
    if (item.empty()) return false;
    for (char c : item) {
      if (c == ' ' || c == '/' || c == ',' || c == '$' || c == '~' || c == '|' || c == '^') return false;
    }
    (negated ? no : yes).push_back(item);
    start = end + 1;
  }
  return true;
}

// `out` points into `buf`, so it is valid only while the caller keeps `buf`. Names longer than 32
// characters are refused.
bool lower_name(std::string_view name, std::array<char, 32>& buf, std::string_view& out) {
  if (name.size() > buf.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) buf[i] = to_lower_ascii(name[i]);
  out = std::string_view(buf.data(), name.size());
  return true;
}

// Cuts ":100" off "noop.js:100" and leaves "noop.js" in `value`. Without a colon both arguments
// stay as they were; after a colon, one to four digits are required, which keeps the number within
// 16 bits.
bool parse_priority(std::string_view& value, uint16_t& priority) {
  size_t colon = value.rfind(':');
  if (colon == std::string_view::npos) return true;
  std::string_view digits = value.substr(colon + 1);
  if (digits.empty() || digits.size() > 4) return false;
  unsigned p = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    p = p * 10 + static_cast<unsigned>(c - '0');
  }
  priority = static_cast<uint16_t>(p);
  value = value.substr(0, colon);
  return true;
}

// Handles one option, whose name must already be in lower case. Unknown names and unsupported
// forms return false, because a filter that merely lost an option could match more than it was
// written for. Type names go into `positive` or `negative`, which the caller combines.
bool apply_option(std::string_view name, std::string_view value, bool has_value, bool negated, bool exception,
                  NetworkOptions& out, uint32_t& positive, uint32_t& negative) {
  for (const TypeName& t : kTypeNames) {
    if (t.name != name) continue;
    if (has_value) return false;
    (negated ? negative : positive) |= t.bits;
    if (name == "document" || name == "doc") {
      if (exception && !negated) out.flags |= kPageDocument;
    }
    return true;
  }
  if (name == "all") {
    if (has_value || negated) return false;
    positive |= kAllTypes;
    return true;
  }
  if (name == "third-party" || name == "3p" || name == "first-party" || name == "1p") {
    if (has_value) return false;
    // Negation swaps the two: "~3p" gives true != true, so first-party, and "~1p" gives false !=
    // true, so third-party.
    bool third = (name == "third-party" || name == "3p") != negated;
    out.flags |= third ? kThirdParty : kFirstParty;
    return true;
  }
  if (name == "domain" || name == "from") {
    if (negated || !has_value) return false;
    return split_list(value, '|', true, out.domains, out.not_domains);
  }
  if (name == "to") {
    if (negated || !has_value) return false;
    return split_list(value, '|', true, out.to, out.not_to);
  }
  if (name == "denyallow") {
    if (negated || !has_value) return false;
    std::vector<std::string_view> unused;
    return split_list(value, '|', false, out.denyallow, unused);
  }
  if (name == "method") {
    if (negated || !has_value) return false;
    std::vector<std::string_view> yes, no;
    if (!split_list(value, '|', true, yes, no)) return false;
    uint16_t allow = 0, deny = 0;
    for (auto m : yes) {
      uint16_t b = method_bit(m);
      if (b == 0) return false;
      allow |= b;
    }
    for (auto m : no) {
      uint16_t b = method_bit(m);
      if (b == 0) return false;
      deny |= b;
    }
    // Only negated methods were given, so start from all nine: "~get" gives 0x1ff & ~1, which is
    // 0x1fe.
    if (allow == 0) allow = static_cast<uint16_t>((1u << kMethods.size()) - 1);
    out.methods = static_cast<uint16_t>(allow & ~deny);
    if (out.methods == 0) return false;
    return true;
  }
  if (negated) return false;  // none of the options below has a negated form
  if (name == "important") {
    if (has_value) return false;
    out.flags |= kImportant;
    return true;
  }
  if (name == "badfilter") {
    if (has_value) return false;
    out.flags |= kBadFilter;
    return true;
  }
  if (name == "match-case") {
    if (has_value) return false;
    out.flags |= kMatchCase;
    return true;
  }
  if (name == "elemhide" || name == "ehide" || name == "generichide" || name == "ghide" || name == "genericblock") {
    if (has_value || !exception) return false;
    out.flags |= name == "genericblock"                    ? kPageGenericBlock
                 : (name == "elemhide" || name == "ehide") ? kPageElemHide
                                                           : kPageGenericHide;
    return true;
  }
  if (name == "csp") {
    // csp, redirect, redirect-rule, rewrite and removeparam share out.value, so a filter can carry
    // just one of them. An exception may leave the value out here.
    if (out.flags & (kCsp | kRedirect | kRedirectRule | kRemoveParam)) return false;
    if (!has_value && !exception) return false;
    out.flags |= kCsp;
    out.value = value;
    return true;
  }
  if (name == "redirect" || name == "redirect-rule") {
    if (out.flags & (kCsp | kRedirect | kRedirectRule | kRemoveParam)) return false;
    if (!has_value && !exception) return false;
    if (!parse_priority(value, out.priority)) return false;
    // The priority may have been all there was: "redirect=:5" leaves an empty name.
    if (has_value && value.empty()) return false;
    out.flags |= name == "redirect" ? kRedirect : kRedirectRule;
    out.value = value;
    return true;
  }
  if (name == "rewrite") {
    constexpr std::string_view kPrefix = "abp-resource:";
    if (out.flags & (kCsp | kRedirect | kRedirectRule | kRemoveParam)) return false;
    if (!value.starts_with(kPrefix) || value.size() == kPrefix.size()) return false;
    out.flags |= kRedirect;
    // "rewrite=abp-resource:blank-js" is stored as a redirect to "blank-js".
    out.value = value.substr(kPrefix.size());
    return true;
  }
  if (name == "removeparam") {
    if (out.flags & (kCsp | kRedirect | kRedirectRule | kRemoveParam)) return false;
    out.flags |= kRemoveParam;
    out.value = value;
    return true;
  }
  return false;
}

}  // namespace

// Returns 0 for an unknown method; a known one has exactly one bit.
uint16_t method_bit(std::string_view name) {
  if (name == "get" || name == "GET") return 1;  // nearly every request
  std::array<char, 32> buf;
  std::string_view lower;
  if (!lower_name(name, buf, lower)) return 0;
  for (size_t i = 0; i < kMethods.size(); ++i) {
    if (kMethods[i] == lower) return static_cast<uint16_t>(1u << i);
  }
  return 0;
}

// "@@||ads^$script" becomes an exception with the option text "script" and the pattern "ads^",
// flagged kHostAnchor and kSinglePart. The options are cut out here but not checked.
bool parse_network_filter(std::string_view line, NetworkFilter& out) {
  out = NetworkFilter{};
  out.text = line;
  std::string_view rest = line;
  if (rest.starts_with("@@")) {
    out.exception = true;
    rest.remove_prefix(2);
  }
  std::string_view pattern = rest;
  // Options follow the last '$' that starts something option-like; a '$' inside a
  // regular expression or inside an option's value is passed over.
  for (size_t end = rest.size(); end > 0;) {
    size_t dollar = rest.rfind('$', end - 1);
    if (dollar == std::string_view::npos) break;
    std::string_view candidate = rest.substr(dollar + 1);
    if (looks_like_options(candidate)) {
      pattern = rest.substr(0, dollar);
      out.options = candidate;
      break;
    }
    end = dollar;
  }
  // At least three characters, so "//" is not an empty expression. The early return keeps '|', '*'
  // and '^' from being read as filter syntax inside a regular expression.
  if (pattern.size() >= 3 && pattern.front() == '/' && pattern.back() == '/') {
    out.pattern_flags = kRegex;
    out.pattern = pattern.substr(1, pattern.size() - 2);
    return true;
  }
  uint32_t flags = 0;
  if (pattern.starts_with("||")) {
    flags |= kHostAnchor;
    pattern.remove_prefix(2);
  } else if (pattern.starts_with('|')) {
    flags |= kStartAnchor;
    pattern.remove_prefix(1);
  }
  if (pattern.ends_with('|')) {
    flags |= kEndAnchor;
    pattern.remove_suffix(1);
  }
  // A leading '*' can take any text, so the anchor before it is dropped along with it: "|*ad"
  // becomes a plain "ad". The anchors have to come off first, or they would hide the star.
  if (pattern.starts_with('*')) {
    flags &= ~(kHostAnchor | kStartAnchor);
    while (pattern.starts_with('*')) pattern.remove_prefix(1);
  }
  if (pattern.ends_with('*')) {
    flags &= ~kEndAnchor;
    while (pattern.ends_with('*')) pattern.remove_suffix(1);
  }
  // Stars at the ends are gone by now, so `single` turns false only for one that splits the
  // pattern. "ads^" is single but not plain.
  bool plain = true, single = true;
  for (char c : pattern) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return false;
    if (c == '*') single = false;
    if (c == '*' || c == '^') plain = false;
  }
  // A filter that would match every address needs options that narrow it.
  if (pattern.empty() && out.options.empty()) return false;
  // The anchors were removed above, so a '|' still present is not at an edge where it would mean
  // something.
  if (pattern.find('|') != std::string_view::npos) return false;
  if (plain) flags |= kPlain;
  if (single) flags |= kSinglePart;
  out.pattern = pattern;
  out.pattern_flags = flags;
  return true;
}

bool parse_network_options(std::string_view options, bool exception, NetworkOptions& out) {
  out = NetworkOptions{};
  uint32_t positive = 0, negative = 0;
  size_t pos = 0;
  while (pos < options.size()) {
    // One option: up to the next comma that starts another option.
    size_t end = pos;
    for (;;) {
      size_t comma = options.find(',', end);
      if (comma == std::string_view::npos) {
        end = options.size();
        break;
      }
      // An escaped comma stays in the value, backslash included. `comma > pos` keeps the test from
      // looking at the character before this option.
      if (comma > pos && options[comma - 1] == '\\') {
        end = comma + 1;
        continue;
      }
      if (starts_option_name(options.substr(comma + 1))) {
        end = comma;
        break;
      }
      // A trailing comma has no name after it and so stays in the piece: "script," is refused as
      // an unknown name.
      end = comma + 1;
    }
    std::string_view piece = options.substr(pos, end - pos);
    pos = end + 1;
    if (piece.empty()) return false;
    bool negated = piece.starts_with('~');
    if (negated) piece.remove_prefix(1);
    size_t eq = piece.find('=');
    std::string_view raw_name = piece.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
    std::array<char, 32> buf;
    std::string_view name;
    if (!lower_name(raw_name, buf, name)) return false;
    if (!apply_option(name, value, eq != std::string_view::npos, negated, exception, out, positive, negative)) {
      return false;
    }
  }
  if (!out.domains.empty()) out.flags |= kIncludesDomains;
  // Named types replace the default set, and negated ones are taken out of them: "all,~popup" is
  // everything but pop-ups.
  if (positive != 0) {
    out.types = positive & ~negative;
  } else if (negative != 0) {
    // With negated types alone the default is the base, so "~script" still leaves out pop-ups and
    // top documents.
    out.types = kDefaultTypes & ~negative;
  } else if (out.flags & kPageFlags) {
    out.types = 0;  // a page-wide exception only
  } else if (out.flags & kCsp) {
    out.types = bit(RequestType::Document) | bit(RequestType::Subdocument);
  } else if (out.flags & kRemoveParam) {
    out.types = kDefaultTypes | bit(RequestType::Document);  // navigations are what it is for
  } else {
    out.types = kDefaultTypes;
  }
  // An empty mask is valid for a page-wide exception; otherwise the types cancelled out, as in
  // "script,~script".
  if (out.types == 0 && !(out.flags & kPageFlags)) return false;
  return true;
}

}  // namespace talvo_browser::adblock::syntax
