#include "core/omnibox.h"

#include <algorithm>

#include "core/text.h"
#include "core/unicode.h"
#include "url/hosts.h"
#include "url/url.h"

namespace talvo_browser::core::omnibox {
namespace {

constexpr std::string_view kInternalHost = "talvo.localhost";

// Compared case-sensitively by internal_page_url; a page left out of this table opens the new-tab
// page instead.
constexpr std::array<std::string_view, 9> kInternalPages = {
    "newtab", "settings", "history", "bookmarks", "downloads", "tasks", "about", "whatsnew", "recovery",
};

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text::equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

// Setting bit 0x20 folds ASCII capitals, so 'C' (0x43) becomes 'c' (0x63). The separator is
// required: "c:" alone is no drive path.
bool is_drive_path(std::string_view text) {
  return text.size() >= 3 && ((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z') && text[1] == ':' &&
         (text[2] == '\\' || text[2] == '/');
}

std::optional<std::string> file_address(std::string_view drive_path) {
  std::string path(drive_path);
  std::ranges::replace(path, '\\', '/');
  auto parsed = url::Url::parse("file:///" + path);
  if (!parsed) return std::nullopt;
  return parsed->href();
}

bool is_local_host(const url::Url& parsed) {
  return parsed.hostname() == "localhost" || parsed.host_type() == url::HostType::Ipv4 ||
         parsed.host_type() == url::HostType::Ipv6;
}

// Text without a scheme that names a host: "example.com/x", "127.0.0.1:8080/x".
std::optional<std::string> host_address(std::string_view text) {
  auto probe = url::Url::parse("http://" + std::string(text));
  if (!probe || probe->has_credentials()) return std::nullopt;
  if (is_local_host(*probe)) return probe->href();
  std::string_view host = probe->hostname();
  if (host.find('.') == std::string_view::npos || !url::has_known_public_suffix(host)) return std::nullopt;
  auto secure = url::Url::parse("https://" + std::string(text));
  if (!secure) return std::nullopt;
  return secure->href();
}

// Works byte by byte, so "a b&c" gives "a+b%26c" and the two UTF-8 bytes of "é" give "%C3%A9". The
// bytes must be unsigned: a negative char would index kHex out of range.
void append_form_encoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
                 c == '-' || c == '.' || c == '_';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
}

}  // namespace

bool is_internal_url(std::string_view url) {
  auto parsed = url::Url::parse(url);
  return parsed && parsed->scheme() == "https" && parsed->hostname() == kInternalHost &&
         !parsed->port_number() && !parsed->has_credentials();
}

bool leads_to_internal(std::string_view url) {
  std::string_view trimmed = unicode::trim_white_space(url);
  // Tested on the raw text first, so a talvo: address is refused even when it does not parse.
  if (starts_with_ignoring_case(trimmed, "talvo:")) return true;
  auto parsed = url::Url::parse(trimmed);
  if (!parsed) return false;
  if (parsed->scheme() == "talvo") return true;
  const std::string_view scheme = parsed->scheme();
  if (scheme != "http" && scheme != "https" && scheme != "ws" && scheme != "wss") return false;
  std::string host = text::ascii_lowercase(parsed->hostname());
  while (host.ends_with('.')) host.pop_back();
  return host == kInternalHost || (host.ends_with(".localhost") && url::looks_alike(host, kInternalHost));
}

std::string search_url(std::string_view engine_id, std::string_view query) {
  const SearchEngine* engine = &kSearchEngines[0];
  for (const SearchEngine& row : kSearchEngines) {
    if (row.id == engine_id) engine = &row;
  }
  std::string_view pattern = engine->search_template;
  std::size_t at = pattern.find("{q}");
  std::string out(pattern.substr(0, at));
  append_form_encoded(out, query);
  // Skips the three characters of "{q}". Every template must hold that mark: without it npos + 3
  // wraps round to 2 and most of the template would be appended a second time.
  out += pattern.substr(at + 3);
  return out;
}

std::optional<std::string> resolve_input(std::string_view text, std::string_view engine_id) {
  std::string_view t = unicode::trim_white_space(text);
  if (t.empty()) return std::nullopt;
  if (starts_with_ignoring_case(t, "talvo:")) return internal_page_url(t);
  if (text::equals_ignoring_ascii_case(t, "about:blank")) return std::string("about:blank");
  // Text with inner white space skips all address rules, so "example.com news" is a search.
  if (!unicode::has_white_space(t)) {
    if (is_drive_path(t)) {
      if (auto file = file_address(t)) return file;
    }
    for (std::string_view scheme : {"http://", "https://", "file:"}) {
      if (!starts_with_ignoring_case(t, scheme)) continue;
      // A file address may have an empty host; an http or https one may not.
      if (auto parsed = url::Url::parse(t); parsed && (parsed->scheme() == "file" || !parsed->hostname().empty())) {
        return parsed->href();
      }
      // Searching at once keeps text that already has a scheme away from host_address, which would
      // put a second one in front.
      return search_url(engine_id, t);
    }
    if (auto address = host_address(t)) return address;
  }
  return search_url(engine_id, t);
}

std::optional<std::string> url_from_argument(std::string_view argument, std::string_view engine_id) {
  std::string_view t = unicode::trim_white_space(argument);
  // The "//" test must come before the absolute-path branch below, which would otherwise take
  // "//host/x" as well.
  if (t.empty() || t.starts_with("--") || t.starts_with("\\\\") || t.starts_with("//")) return std::nullopt;
  if (is_drive_path(t)) return file_address(t);
  // This system's drive path: an absolute path, as a desktop entry passes a file.
  if (t.starts_with('/')) {
    auto parsed = url::Url::parse("file://" + std::string(t));
    if (!parsed) return std::nullopt;
    return parsed->href();
  }
  auto address = resolve_input(t, engine_id);
  if (!address) return std::nullopt;
  if (is_internal_url(*address)) return address;
  auto parsed = url::Url::parse(*address);
  // What this drops is "about:blank", the one result of resolve_input that is neither a web, file
  // nor internal address.
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https" && parsed->scheme() != "file")) {
    return std::nullopt;
  }
  return address;
}

std::optional<std::string> url_from_drop(std::string_view dropped, std::string_view engine_id) {
  std::string_view entry;
  for (std::string_view rest = dropped; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = unicode::trim_white_space(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.empty() || line.starts_with('#')) continue;
    entry = line;
    break;
  }
  if (entry.empty() || leads_to_internal(entry)) return std::nullopt;
  auto address = resolve_input(entry, engine_id);
  // Checked again after resolving, because a bare host has no scheme in the raw entry and only now
  // reads as a full address.
  if (!address || leads_to_internal(*address)) return std::nullopt;
  auto parsed = url::Url::parse(*address);
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) return std::nullopt;
  // The bar searches for text of a scheme it does not open; from a drop that text is refused.
  auto own = url::Url::parse(entry);
  // A foreign scheme alone is not enough to refuse: "example.com:8080" also parses, with
  // "example.com" as its scheme, yet the bar opens it as a host. Only when the result is the
  // search address was the text not opened as an address.
  if (own && own->scheme() != "http" && own->scheme() != "https" && *address == search_url(engine_id, entry)) {
    return std::nullopt;
  }
  return address;
}

std::string internal_page_url(std::string_view page) {
  std::string_view p = page;
  if (starts_with_ignoring_case(p, "talvo:")) p.remove_prefix(6);
  while (p.starts_with('/')) p.remove_prefix(1);
  std::size_t cut = std::min(p.find_first_of("#/?"), p.size());
  std::string_view name = p.substr(0, cut);
  std::string_view rest = p.substr(cut);
  std::string out(kInternalOrigin);
  if (name == "privacy") return out + "/settings#privacy";
  if (std::ranges::find(kInternalPages, name) == kInternalPages.end()) return out + "/newtab";
  out += '/';
  out += name;
  out += rest;
  return out;
}

std::optional<std::string> internal_page_name(std::string_view url) {
  if (!is_internal_url(url)) return std::nullopt;
  // Not checked again: is_internal_url has just parsed the same text. The name returned is not
  // looked up in kInternalPages, so it may belong to no known page.
  auto parsed = url::Url::parse(url);
  std::string_view path = parsed->pathname();
  while (path.starts_with('/')) path.remove_prefix(1);
  path = path.substr(0, path.find('/'));
  return path.empty() ? std::string("newtab") : std::string(path);
}

std::string display_url(std::string_view url) {
  if (url == "about:blank") return {};
  auto name = internal_page_name(url);
  if (!name) return std::string(url);
  if (*name == "newtab") return {};
  auto parsed = url::Url::parse(url);
  std::string_view href = parsed->href();
  std::string_view after = href.substr(std::min(href.size(), kInternalOrigin.size() + 1));
  return "talvo://" + std::string(after);
}

bool is_valid_host(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  bool dot = false;
  bool only_numbers = true;
  for (char c : text) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-' && c != '.') return false;
    dot = dot || c == '.';
    only_numbers = only_numbers && (digit || c == '.');
  }
  auto edge = [](char c) { return c == '-' || c == '.'; };
  if (!dot || only_numbers || edge(text.front()) || edge(text.back())) return false;
  std::string lower = text::ascii_lowercase(text);
  // Lower-cased first so that "Printer.LOCAL" is caught too; a bare "localhost" has already failed
  // for want of a dot.
  return !lower.ends_with(".localhost") && !lower.ends_with(".local") && !lower.ends_with(".internal");
}

std::optional<std::string> normalize_web_url(std::string_view text) {
  std::string_view trimmed = unicode::trim_white_space(text);
  if (trimmed.empty() || unicode::has_white_space(trimmed)) return std::nullopt;
  // "example.com:8080" needs the prefix, since parsed alone its host would be read as a scheme.
  // Unlike the address bar, nothing here falls back to a search or asks for a known public suffix.
  std::string address = trimmed.find("://") == std::string_view::npos ? "https://" + std::string(trimmed)
                                                                       : std::string(trimmed);
  auto parsed = url::Url::parse(address);
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) return std::nullopt;
  std::string_view host = parsed->hostname();
  if (host.find('.') == std::string_view::npos && host != "localhost") return std::nullopt;
  return parsed->href();
}

}  // namespace talvo_browser::core::omnibox
