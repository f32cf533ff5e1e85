#pragma once
// Walking a list's lines: comments, headers and preprocessor blocks are dealt with
// here, so that the builder sees only the lines that may be filters.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "adblock/syntax/preprocessor.h"

namespace talvo_browser::adblock::syntax {

inline std::string_view trim_line(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Whether a trimmed line is a comment or a header ("! ...", "[Adblock Plus 2.0]", "# ...").
inline bool is_comment_line(std::string_view line) {
  if (line.starts_with('!')) return true;
  if (line.starts_with('[') && line.ends_with(']')) return true;
  if (line == "#" || line.starts_with("# ") || line.starts_with("#\t")) return true;
  return false;
}

// Calls on_line(line) for every line in force that may be a filter, trimmed. Lines
// that are directives the engine cannot follow ("!#include") count as skipped.
template <class OnLine>
void for_each_rule_line(std::string_view text, std::span<const std::string> environment, OnLine&& on_line,
                        size_t& skipped) {
  Preprocessor pre(environment);
  size_t pos = text.starts_with("\xef\xbb\xbf") ? 3 : 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trim_line(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;
    if (line.starts_with("!#")) {
      if (pre.directive(line)) continue;
      if (line.starts_with("!#include") && pre.active()) ++skipped;
      continue;
    }
    if (is_comment_line(line) || !pre.active()) continue;
    on_line(line);
  }
}

}  // namespace talvo_browser::adblock::syntax
