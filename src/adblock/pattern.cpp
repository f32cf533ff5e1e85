#include "adblock/pattern.h"

#include <cstring>
#include <string>

#include "adblock/hash.h"
#include "adblock/syntax/network.h"

namespace talvo_browser::adblock {
namespace {

using syntax::kEndAnchor;
using syntax::kHostAnchor;
using syntax::kPlain;
using syntax::kStartAnchor;

// Does `part` (no '*') match `address` at `at`? A '^' that ends the whole pattern may
// also match the end of the address.
bool part_matches_at(std::string_view part, bool last, std::string_view address, size_t at) {
  size_t n = address.size();
  for (size_t i = 0; i < part.size(); ++i) {
    char p = part[i];
    size_t pos = at + i;
    if (pos >= n) {
      return last && p == '^' && i + 1 == part.size() && pos == n;
    }
    char c = address[pos];
    if (p == '^') {
      if (!is_separator(static_cast<unsigned char>(c))) return false;
    } else if (p != c) {
      return false;
    }
  }
  return true;
}

// Length the part takes in the address when it matches at `at` (a final '^' at the
// end of the address takes nothing).
size_t part_span(std::string_view part, std::string_view address, size_t at) {
  size_t len = part.size();
  return at + len > address.size() ? address.size() - at : len;
}

// Leftmost position >= from where `part` matches, or npos.
size_t find_part(std::string_view part, bool last, std::string_view address, size_t from) {
  if (part.empty()) return from <= address.size() ? from : std::string_view::npos;
  size_t caret = part.find('^');
  if (caret == std::string_view::npos) return address.find(part, from);
  // Search on the literal run before the first '^' when there is one.
  if (caret > 0) {
    std::string_view head = part.substr(0, caret);
    for (size_t pos = address.find(head, from); pos != std::string_view::npos; pos = address.find(head, pos + 1)) {
      if (part_matches_at(part, last, address, pos)) return pos;
    }
    return std::string_view::npos;
  }
  for (size_t pos = from; pos <= address.size(); ++pos) {
    if (part_matches_at(part, last, address, pos)) return pos;
  }
  return std::string_view::npos;
}

// Matches the parts after the first one, each leftmost after the previous; the last
// one is pinned to the end when the pattern is end-anchored.
bool match_rest(std::string_view rest, bool end_anchor, std::string_view address, size_t pos) {
  while (!rest.empty()) {
    size_t star = rest.find('*');
    std::string_view part = rest.substr(0, star);
    bool last = star == std::string_view::npos;
    rest = last ? std::string_view{} : rest.substr(star + 1);
    if (part.empty()) continue;
    if (last && end_anchor) {
      size_t n = address.size(), len = part.size();
      if (len <= n && n - len >= pos && part_matches_at(part, true, address, n - len)) return true;
      // A final '^' may stand for the end itself.
      return part.back() == '^' && len - 1 <= n && n - (len - 1) >= pos &&
             part_matches_at(part, true, address, n - (len - 1));
    }
    size_t at = find_part(part, last, address, pos);
    if (at == std::string_view::npos) return false;
    pos = at + part_span(part, address, at);
  }
  return !end_anchor || pos == address.size();
}

bool match_first_at(std::string_view first, std::string_view rest, bool has_rest, bool end_anchor,
                    std::string_view address, size_t at) {
  if (!part_matches_at(first, !has_rest, address, at)) return false;
  size_t pos = at + part_span(first, address, at);
  if (!has_rest) return !end_anchor || pos == address.size();
  return match_rest(rest, end_anchor, address, pos);
}

}  // namespace

bool match_pattern(std::string_view pattern, uint32_t flags, std::string_view address, size_t host_begin,
                   size_t host_end) {
  bool end_anchor = flags & kEndAnchor;
  if ((flags & kPlain) && !(flags & (kHostAnchor | kStartAnchor | kEndAnchor))) {
    return address.find(pattern) != std::string_view::npos;
  }
  size_t star = pattern.find('*');
  bool has_rest = star != std::string_view::npos;
  std::string_view first = pattern.substr(0, star);
  std::string_view rest = has_rest ? pattern.substr(star + 1) : std::string_view{};

  if (flags & kStartAnchor) return match_first_at(first, rest, has_rest, end_anchor, address, 0);
  if (flags & kHostAnchor) {
    if (host_end <= host_begin) return false;
    // At the host's start or just after one of its dots.
    for (size_t at = host_begin; at < host_end; ++at) {
      if (at != host_begin && address[at - 1] != '.') continue;
      if (match_first_at(first, rest, has_rest, end_anchor, address, at)) return true;
    }
    return false;
  }
  if (!has_rest && !end_anchor) return find_part(first, true, address, 0) != std::string_view::npos;
  if (!has_rest) {
    // A single end-anchored part: only its place at the end can match.
    return match_rest(first, true, address, 0);
  }
  size_t at = find_part(first, false, address, 0);
  if (at == std::string_view::npos) return false;
  return match_rest(rest, end_anchor, address, at + part_span(first, address, at));
}

// Whether a one-part pattern that matches at `at` also keeps its anchors there.
bool anchors_hold(std::string_view pattern, uint32_t flags, std::string_view address, size_t at, size_t host_begin,
                  size_t host_end) {
  if ((flags & kStartAnchor) && at != 0) return false;
  if ((flags & kEndAnchor) && at + part_span(pattern, address, at) != address.size()) return false;
  if (flags & kHostAnchor) {
    if (at < host_begin || at >= host_end) return false;
    if (at != host_begin && address[at - 1] != '.') return false;
  }
  return true;
}

bool match_pattern_at_token(std::string_view pattern, uint32_t flags, size_t token_offset, std::string_view address,
                            size_t host_begin, size_t host_end, size_t token_at) {
  if (flags & syntax::kSinglePart) {
    // The whole pattern is one part: it can only stand at one place.
    if (token_at < token_offset) return false;
    size_t at = token_at - token_offset;
    if (flags & kPlain) {
      if (at + pattern.size() > address.size() || std::memcmp(address.data() + at, pattern.data(), pattern.size()) != 0) {
        return false;
      }
    } else if (!part_matches_at(pattern, true, address, at)) {
      return false;
    }
    return anchors_hold(pattern, flags, address, at, host_begin, host_end);
  }
  // Several parts: the one that holds the token is compared in place first.
  size_t part_begin = pattern.rfind('*', token_offset);
  part_begin = part_begin == std::string_view::npos ? 0 : part_begin + 1;
  size_t part_end = pattern.find('*', token_offset);
  if (part_end == std::string_view::npos) part_end = pattern.size();
  size_t lead = token_offset - part_begin;
  if (token_at < lead) return false;
  std::string_view part = pattern.substr(part_begin, part_end - part_begin);
  if (!part_matches_at(part, part_end == pattern.size(), address, token_at - lead)) return false;
  return match_pattern(pattern, flags, address, host_begin, host_end);
}

void pattern_tokens(std::string_view pattern, uint32_t flags, std::vector<PatternToken>& out) {
  size_t n = pattern.size();
  size_t i = 0;
  std::string lower;
  while (i < n) {
    if (!is_token_char(static_cast<unsigned char>(pattern[i]))) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < n && is_token_char(static_cast<unsigned char>(pattern[i]))) ++i;
    bool left_ok = start > 0 ? pattern[start - 1] != '*' : (flags & (kHostAnchor | kStartAnchor)) != 0;
    bool right_ok = i < n ? pattern[i] != '*' : (flags & kEndAnchor) != 0;
    if (!left_ok || !right_ok) continue;
    lower.assign(pattern.substr(start, i - start));
    for (char& c : lower) c = to_lower_ascii(c);
    out.push_back({hash_token(lower), static_cast<uint32_t>(start)});
  }
}

void regex_tokens(std::string_view re, std::vector<PatternToken>& out) {
  // An alternation at the top makes every literal optional.
  {
    int depth = 0;
    bool in_class = false;
    for (size_t i = 0; i < re.size(); ++i) {
      char c = re[i];
      if (c == '\\') {
        ++i;
        continue;
      }
      if (in_class) {
        if (c == ']') in_class = false;
        continue;
      }
      if (c == '[') in_class = true;
      else if (c == '(') ++depth;
      else if (c == ')') --depth;
      else if (c == '|' && depth == 0) return;
    }
  }
  auto is_quantifier = [](char c) { return c == '*' || c == '+' || c == '?' || c == '{'; };
  std::string run;
  bool left_ok = false;
  auto emit_if = [&](bool right_ok) {
    if (!run.empty() && left_ok && right_ok) out.push_back({hash_token(run), kUnknownOffset});
    run.clear();
  };
  size_t i = 0;
  while (i < re.size()) {
    char c = re[i];
    char next = i + 1 < re.size() ? re[i + 1] : '\0';
    if (c == '\\') {
      char d = next;
      bool alnum = (d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z') || (d >= '0' && d <= '9');
      size_t after = i + 2;
      bool quantified = after < re.size() && is_quantifier(re[after]);
      if (alnum || d == '\0' || quantified) {
        run.clear();
        left_ok = false;
      } else {
        emit_if(true);
        left_ok = true;
      }
      i = after;
      continue;
    }
    if (c == '[' || c == '(') {
      // Skip the class or group; what it matches is unknown.
      char close = c == '[' ? ']' : ')';
      int depth = 0;
      size_t j = i;
      for (; j < re.size(); ++j) {
        if (re[j] == '\\') {
          ++j;
          continue;
        }
        if (re[j] == c && c == '(') ++depth;
        if (re[j] == close) {
          if (c == '[' || --depth == 0) break;
        }
      }
      run.clear();
      left_ok = false;
      i = j + 1;
      continue;
    }
    if (c == '^') {
      run.clear();
      left_ok = i == 0;
      ++i;
      continue;
    }
    if (c == '$') {
      emit_if(true);
      left_ok = false;
      ++i;
      continue;
    }
    if (is_quantifier(c) || c == '.' || c == '|') {
      // The character before is optional or repeated, or any character stands here.
      run.clear();
      left_ok = false;
      if (c == '{') {
        size_t close = re.find('}', i);
        i = close == std::string_view::npos ? re.size() : close + 1;
      } else {
        ++i;
      }
      continue;
    }
    if (is_token_char(static_cast<unsigned char>(c))) {
      if (is_quantifier(next)) {
        emit_if(false);
        left_ok = false;
      } else {
        run.push_back(to_lower_ascii(c));
      }
      ++i;
      continue;
    }
    // Any other literal character is a non-token boundary (unless it is optional).
    if (is_quantifier(next)) {
      run.clear();
      left_ok = false;
    } else {
      emit_if(true);
      left_ok = true;
    }
    ++i;
  }
}

}  // namespace talvo_browser::adblock
