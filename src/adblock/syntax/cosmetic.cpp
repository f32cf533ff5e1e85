/*
 * Reads the lines that hide page elements or run scriptlets, and answers questions about their
 * selectors. find_cosmetic_separator comes first and gives the position at which
 * parse_cosmetic_filter cuts the line; the text before it goes through split_hosts, the text after
 * it becomes the selector or the scriptlet body. The results are views into the line, so its text
 * must outlive the filter.
 */
#include "adblock/syntax/cosmetic.h"

#include <array>

namespace talvo_browser::adblock::syntax {
namespace {

// Bytes from 0x80 up pass, so host names written in UTF-8 count. A space, '/' or '#' does not,
// which tells many network patterns from a host list.
bool is_host_list_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_' || c == ',' || c == '~' || c == '*' || c == ':' || c == '[' || c == ']' || c >= 0x80;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The open parenthesis is part of an entry, so ":has(" does not also take ":has-text(".
constexpr std::array<std::string_view, 22> kProceduralOperators = {
    ":has(",          ":has-text(",        ":-abp-has(",      ":-abp-contains(", ":-abp-properties(",
    ":contains(",     ":upward(",          ":xpath(",         ":matches-css(",   ":matches-css-before(",
    ":matches-css-after(", ":min-text-length(", ":watch-attr(", ":remove(",       ":style(",
    ":matches-path(", ":matches-attr(",    ":matches-media(", ":others(",        ":if(",
    ":if-not(",       ":remove-attr(",
};

}  // namespace

size_t find_cosmetic_separator(std::string_view line) {
  size_t pos = line.find('#');
  while (pos != std::string_view::npos) {
    std::string_view after = line.substr(pos + 1);
    bool separator = after.starts_with('#') || after.starts_with("@#") || after.starts_with("?#") ||
                     after.starts_with("@?#") || after.starts_with("$#") || after.starts_with("@$#") ||
                     after.starts_with("%#") || after.starts_with("@%#") || after.starts_with("$?#") ||
                     after.starts_with("@$?#");
    if (separator) {
      bool hosts_ok = true;
      for (size_t i = 0; i < pos; ++i) {
        if (!is_host_list_char(static_cast<unsigned char>(line[i]))) {
          hosts_ok = false;
          break;
        }
      }
      // A later '#' would have the same unfit character before it, so the search can stop here.
      return hosts_ok ? pos : std::string_view::npos;
    }
    pos = line.find('#', pos + 1);
  }
  return std::string_view::npos;
}

bool is_procedural_selector(std::string_view selector) {
  // Every operator starts with ':'; most selectors have none or one.
  for (size_t at = selector.find(':'); at != std::string_view::npos; at = selector.find(':', at + 1)) {
    std::string_view rest = selector.substr(at);
    if (rest.starts_with(":-abp-")) return true;
    for (std::string_view op : kProceduralOperators) {
      if (rest.starts_with(op)) return true;
    }
  }
  return false;
}

// A comma at the very end is accepted, because the loop stops there: "a.com," gives one name,
// while ",a.com" and "a.com,,b.com" fail on the empty name. An empty text succeeds with both lists
// empty.
bool split_hosts(std::string_view hosts, std::vector<std::string_view>& yes, std::vector<std::string_view>& no) {
  yes.clear();
  no.clear();
  size_t start = 0;
  while (start < hosts.size()) {
    size_t end = hosts.find(',', start);
    if (end == std::string_view::npos) end = hosts.size();
    std::string_view host = trim(hosts.substr(start, end - start));
    start = end + 1;
    bool negated = host.starts_with('~');
    if (negated) host.remove_prefix(1);
    if (host.empty() || host.find('~') != std::string_view::npos) return false;
    (negated ? no : yes).push_back(host);
  }
  return true;
}

bool parse_cosmetic_filter(std::string_view line, size_t separator, CosmeticFilter& out) {
  // The vectors keep their storage from one line to the next.
  out.text = line;
  out.body = {};
  out.kind = CosmeticKind::Hide;
  out.exception = false;
  out.hosts_text = line.substr(0, separator);
  std::string_view hosts = out.hosts_text;
  std::string_view rest = line.substr(separator + 1);
  bool procedural = false;
  // For "a.com#@?#.ad" the separator is at 5 and `rest` is "@?#.ad": '@' marks the exception, "?#"
  // the procedural form, and ".ad" is left as the body.
  if (rest.starts_with('@')) {
    out.exception = true;
    rest.remove_prefix(1);
  }
  if (rest.starts_with("?#")) {
    procedural = true;
    rest.remove_prefix(2);
  } else if (rest.starts_with('#')) {
    rest.remove_prefix(1);
  } else {
    return false;  // "#$#", "#%#" and their exceptions: scripting syntaxes of other engines
  }
  std::string_view body = trim(rest);
  if (body.starts_with('^')) return false;  // HTML filtering needs the response body
  if (!procedural && body.starts_with("+js(")) {
    if (!body.ends_with(')')) return false;
    out.kind = CosmeticKind::Scriptlet;
    // "+js(" and ")" take five characters: "+js(set, a)" has 11, so 6 are kept from position 4,
    // "set, a".
    out.body = trim(body.substr(4, body.size() - 5));
    // "#@#+js()" lifts every scriptlet; a scriptlet to run needs a name.
    if (out.body.empty() && !out.exception) return false;
  } else {
    if (body.empty()) return false;
    for (unsigned char c : body) {
      if (c == '{' || c == '}' || c < 0x20) return false;
    }
    out.kind = procedural || is_procedural_selector(body) ? CosmeticKind::Procedural : CosmeticKind::Hide;
    out.body = body;
  }
  // The host lists are filled last, so after an earlier return of false `out` still holds those of
  // a previous line.
  return split_hosts(hosts, out.hosts, out.not_hosts);
}

std::vector<std::string> scriptlet_arguments(std::string_view body) {
  std::vector<std::string> args;
  std::string current;
  auto finish = [&] {
    std::string_view t = trim(current);
    std::string item(t);
    // Quotes are removed after the trim, so spaces inside them survive: "' a '" gives " a ". They
    // do not protect a comma; that takes a backslash.
    if (item.size() >= 2 && (item.front() == '\'' || item.front() == '"' || item.front() == '`') &&
        item.back() == item.front()) {
      item = item.substr(1, item.size() - 2);
    }
    args.push_back(std::move(item));
    current.clear();
  };
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    // Only a backslash before a comma is dropped; others stay in the argument as written.
    if (c == '\\' && i + 1 < body.size() && body[i + 1] == ',') {
      current.push_back(',');
      ++i;
    } else if (c == ',') {
      finish();
    } else {
      current.push_back(c);
    }
  }
  // Adds what follows the last comma, so "a," gives "a" and an empty argument, while an empty body
  // gives no arguments.
  if (!body.empty()) finish();
  return args;
}

// Works in two passes: the first gives up on a comma outside quotes and brackets, the second takes
// the first class or id name outside them. "div.ad[x] > p" gives "ad" with kind '.'. When the
// result is empty, `kind` is 0.
std::string_view selector_key(std::string_view selector, char& kind) {
  kind = 0;
  // A list of selectors ("a, b") can match through any of its parts.
  int depth = 0;
  char quote = 0;
  for (char c : selector) {
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    else if (c == '(' || c == '[') ++depth;
    else if (c == ')' || c == ']') --depth;
    else if (c == ',' && depth == 0) return {};
  }
  depth = 0;
  quote = 0;
  for (size_t i = 0; i < selector.size(); ++i) {
    char c = selector[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (c == '(' || c == '[') {
      ++depth;
      continue;
    }
    if (c == ')' || c == ']') {
      --depth;
      continue;
    }
    // A name inside brackets is not a requirement of its own: ":not(.a).b" gives "b", not "a".
    if (depth > 0) continue;
    if (c == ' ' || c == '>' || c == '+' || c == '~' || c == '\t') return {};  // end of the first compound
    if (c == '\\') return {};  // escaped names are left to the generic list
    if (c == '.' || c == '#') {
      size_t start = i + 1, end = start;
      while (end < selector.size()) {
        unsigned char n = static_cast<unsigned char>(selector[end]);
        bool name_char = (n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z') || (n >= '0' && n <= '9') || n == '-' ||
                         n == '_' || n >= 0x80;
        if (!name_char) break;
        ++end;
      }
      if (end == start) return {};
      // The scan stopped at an escape, so the name would be cut short: ".a\:b" must not be keyed
      // as "a".
      if (end < selector.size() && selector[end] == '\\') return {};
      kind = c;
      return selector.substr(start, end - start);
    }
  }
  return {};
}

}  // namespace talvo_browser::adblock::syntax
