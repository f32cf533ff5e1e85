/*
 * Fetches a web page and reduces it to a preview card, or makes a card of a picture the link
 * itself points to. fetch_thread calls fetch_card, which screens the address text with
 * is_card_link and the resolved addresses with resolve_host before it requests a page, then gives
 * HTML to extract_card and the picture address found there to fetch_image. The client from
 * card_agent leaves redirects to fetch_card, so a new target passes the same two checks first. A
 * failed step gives no card, except that a failed picture fetch leaves the card with its text.
 */
#include "core/linkcard/linkcard.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <fmt/format.h>

#include <array>

#include "core/news/feed.h"
#include "core/siteicons/picture.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/version.h"

namespace talvo_browser::core::linkcard {
namespace {

// Matched as plain substrings of the lower-cased path and query, so "download" also refuses
// "/downloads/list". Entries must be in lower case, or they would never match.
constexpr std::array<std::string_view, 40> kActionWords = {
    "logout",   "log-out",     "log_out",     "logoff",   "log-off",     "log_off",   "signout",   "sign-out",
    "sign_out", "signoff",     "sign-off",    "sign_off", "delete",      "remove",    "destroy",   "unsubscribe",
    "unsub",    "unfollow",    "cancel",      "checkout", "addtocart",   "add-to-cart", "add_to_cart", "cart/add",
    "cart/remove", "/api/",    "action=",     "token=",   "nonce=",      "password",  "oauth",     "authorize",
    "callback", "verify",      "confirm",     "activate", "approve",     "reboot",    "shutdown",  "download",
};

// Compared as a whole with the text after the last dot of the last path segment; entries are in
// lower case and have no dot.
constexpr std::array<std::string_view, 30> kFileExtensions = {
    "zip", "rar", "7z",  "gz",  "tar",  "exe",  "msi", "dmg", "pkg",  "apk",  "iso", "bin",  "mp4",  "mkv", "avi",
    "mov", "webm", "mp3", "flac", "wav", "m4a", "pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "csv", "torrent",
};

// A block of addresses: `base` in host byte order, as ip4 builds it, and `bits` as the length of
// the prefix that must agree.
struct Ipv4Range {
  std::uint32_t base;
  int bits;
};

constexpr std::uint32_t ip4(unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; }

bool in_range(std::uint32_t ip, Ipv4Range r) {
  std::uint32_t mask = r.bits == 0 ? 0 : ~std::uint32_t{0} << (32 - r.bits);
  return (ip & mask) == (r.base & mask);
}

std::optional<std::uint32_t> parse_ipv4(std::string_view text) {
  in_addr a{};
  if (::inet_pton(AF_INET, std::string(text).c_str(), &a) != 1) return std::nullopt;
  // inet_pton stores network byte order; the ranges and masks here work on host order.
  return ntohl(a.s_addr);
}

// Public means in none of the listed ranges. Both the addresses a host resolves to and the IPv4
// addresses carried inside IPv6 ones end up here.
bool is_public_v4(std::uint32_t ip) {
  constexpr Ipv4Range kPrivate[] = {
      {ip4(0, 0, 0, 0), 8},      {ip4(10, 0, 0, 0), 8},    {ip4(100, 64, 0, 0), 10},  {ip4(127, 0, 0, 0), 8},
      {ip4(169, 254, 0, 0), 16}, {ip4(172, 16, 0, 0), 12}, {ip4(192, 0, 0, 0), 24},   {ip4(192, 0, 2, 0), 24},
      {ip4(192, 168, 0, 0), 16}, {ip4(198, 18, 0, 0), 15}, {ip4(198, 51, 100, 0), 24}, {ip4(203, 0, 113, 0), 24},
      {ip4(224, 0, 0, 0), 4},    {ip4(240, 0, 0, 0), 4},
  };
  if (ip == 0xFFFFFFFFu) return false;
  for (const auto& r : kPrivate) {
    if (in_range(ip, r)) return false;
  }
  return true;
}

// The shorter list of the link check: an address typed into a link, before any resolution.
bool is_private_v4_literal(std::uint32_t ip) {
  constexpr Ipv4Range kRefused[] = {{ip4(10, 0, 0, 0), 8},     {ip4(127, 0, 0, 0), 8},   {ip4(172, 16, 0, 0), 12},
                                    {ip4(192, 168, 0, 0), 16}, {ip4(169, 254, 0, 0), 16}};
  if (ip == 0) return true;
  for (const auto& r : kRefused) {
    if (in_range(ip, r)) return true;
  }
  return false;
}

bool printable_or_tab(std::string_view s) {
  for (char c : s) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where
    // it is unsigned they fail the second. Non-ASCII text is refused either way.
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

bool is_web_scheme(const url::Url& u) {
  return u.scheme_type() == url::SchemeType::Http || u.scheme_type() == url::SchemeType::Https;
}

class SystemResolver final : public Resolver {
 public:
  std::optional<std::vector<std::string>> resolve(const std::string& host, std::uint16_t port) const override {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // With one socket type fixed, getaddrinfo does not repeat each address for stream, datagram
    // and raw sockets.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return std::nullopt;
    std::vector<std::string> out;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
      char text[INET6_ADDRSTRLEN] = {};
      if (a->ai_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text);
      } else if (a->ai_family == AF_INET6) {
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr, text, sizeof text);
      } else {
        // Another address family has no text form here and is left out; if nothing else was found,
        // the list is empty and resolve_host refuses the host.
        continue;
      }
      out.emplace_back(text);
    }
    ::freeaddrinfo(found);
    return out;
  }
};

const Resolver& resolver_of(const Network& n) { return n.resolver != nullptr ? *n.resolver : system_resolver(); }

struct Meta {
  std::string key;
  std::string content;
};

// The first meta tag of the first key that has one with content that is not blank.
std::optional<std::string> first_meta(const std::vector<Meta>& metas, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    // The order of the keys decides before the order of the tags: a "twitter:title" that comes
    // first in the page still loses to a later "og:title".
    for (const Meta& m : metas) {
      if (m.key == key && !unicode::trim_white_space(m.content).empty()) return m.content;
    }
  }
  return std::nullopt;
}

// Unlike first_meta, the order in the tag decides and not the order of `names`: for a tag with
// property="og:title" before name="x", the result is "og:title".
std::optional<std::string> first_attribute(const std::vector<std::pair<std::string, std::string>>& attrs,
                                           std::initializer_list<std::string_view> names) {
  for (const auto& [name, value] : attrs) {
    for (std::string_view n : names) {
      if (name == n) return value;
    }
  }
  return std::nullopt;
}

// The slash counts as a separator between attributes, so the end of "<meta ... />" yields no
// attribute. Inside an unquoted value only is_space ends the text, which keeps the slashes of an
// address.
bool is_separator(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '/'; }
bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Works on a copy, so the agent passed in keeps its own headers and can be used again for the
// picture. The new list replaces the copied one and is not added to it.
http::Client with_headers(const http::Client& agent, std::vector<std::string> headers) {
  http::Client c = agent;
  c.options().headers = std::move(headers);
  return c;
}

}  // namespace

const Resolver& system_resolver() {
  // Built on the first call; C++ guarantees that threads calling at the same moment still get one
  // finished object.
  static const SystemResolver resolver;
  return resolver;
}

bool is_public_ip(std::string_view address) {
  if (auto v4 = parse_ipv4(address)) return is_public_v4(*v4);
  in6_addr a{};
  // Text that is neither an IPv4 nor an IPv6 address counts as not public, so an unreadable
  // address is refused.
  if (::inet_pton(AF_INET6, std::string(address).c_str(), &a) != 1) return false;
  const unsigned char* b = a.s6_addr;
  // Tests the bytes from `from` up to but not including `to`.
  auto zeros = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      if (b[i] != 0) return false;
    }
    return true;
  };
  auto v4_at = [&](int i) { return ip4(b[i], b[i + 1], b[i + 2], b[i + 3]); };
  // An address that carries an IPv4 address leads to it, so it is only as public as that
  // address: ::a.b.c.d (:: and ::1 among them, in 0.0.0.0/8), ::ffff:a.b.c.d,
  // ::ffff:0:a.b.c.d, 6to4 and Teredo (its server and its client, stored inverted).
  if (zeros(0, 12)) return is_public_v4(v4_at(12));
  if (zeros(0, 10) && b[10] == 0xFF && b[11] == 0xFF) return is_public_v4(v4_at(12));
  if (zeros(0, 8) && b[8] == 0xFF && b[9] == 0xFF && b[10] == 0 && b[11] == 0) return is_public_v4(v4_at(12));
  if (b[0] == 0x20 && b[1] == 0x02) return is_public_v4(v4_at(2));                       // 2002::/16
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0 && b[3] == 0) {                          // 2001::/32
    // Both ends must be public. The client is stored with its bits flipped: F5 FF FF FE in the
    // last four bytes stands for 10.0.0.1.
    return is_public_v4(v4_at(4)) && is_public_v4(~v4_at(12));
  }
  // The mask keeps the top two bits of the second byte, so the ten-bit prefix covers fe80 to febf.
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;        // fe80::/10
  if (b[0] == 0xFF) return false;                                  // ff00::/8
  if ((b[0] & 0xFE) == 0xFC) return false;                         // fc00::/7
  if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B) return false;  // 64:ff9b::/32, NAT64 included
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0D && b[3] == 0xB8) return false;  // 2001:db8::/32
  return true;
}

// Judges the address by its text alone, with no name lookup. Callers run resolve_host as well,
// because an ordinary name can still resolve to a private address.
bool is_card_link(std::string_view link) {
  if (link.size() > kMaxLinkBytes) return false;
  auto u = url::Url::parse(link);
  if (!u || !is_web_scheme(*u)) return false;
  if (!u->username().empty() || !u->password().empty()) return false;
  std::string_view host = u->hostname();
  switch (u->host_type()) {
    case url::HostType::Ipv6:
      return false;
    case url::HostType::Ipv4: {
      auto ip = parse_ipv4(host);
      if (!ip || is_private_v4_literal(*ip)) return false;
      break;
    }
    case url::HostType::Domain: {
      std::string lower = text::ascii_lowercase(host);
      // A name without a dot is taken for a machine on the local network.
      if (lower.find('.') == std::string::npos || lower == "localhost") return false;
      for (std::string_view end : {".localhost", ".local", ".lan", ".internal"}) {
        if (lower.ends_with(end)) return false;
      }
      break;
    }
    default:
      return false;
  }
  std::string path = text::ascii_lowercase(u->pathname());
  std::string_view search = u->search();
  if (search.starts_with('?')) search.remove_prefix(1);
  // The "?" is put in even when there is no query, and it keeps a word from matching across the
  // end of the path and the start of the query.
  std::string checked = path + "?" + text::ascii_lowercase(search);
  for (std::string_view word : kActionWords) {
    if (checked.find(word) != std::string::npos) return false;
  }
  // If the path has no "/", rfind gives npos, and npos + 1 wraps to 0, so the whole path is the
  // segment. For "/files/Setup.EXE" the segment is "setup.exe" and the extension "exe", which is
  // refused.
  std::string_view segment = std::string_view(path).substr(path.rfind('/') + 1);
  if (std::size_t dot = segment.rfind('.'); dot != std::string_view::npos) {
    std::string_view ext = segment.substr(dot + 1);
    for (std::string_view refused : kFileExtensions) {
      if (ext == refused) return false;
    }
  }
  return true;
}

bool resolve_host(const url::Url& address, const Resolver& resolver) {
  if (address.host_type() == url::HostType::None || address.host_type() == url::HostType::Empty) return false;
  // An explicit port wins; otherwise the scheme decides. The port is only passed to the resolver
  // and does not affect which addresses are accepted.
  std::uint16_t port = 443;
  if (address.port_number()) {
    port = *address.port_number();
  } else {
    switch (address.scheme_type()) {
      case url::SchemeType::Http:
      case url::SchemeType::Ws: port = 80; break;
      case url::SchemeType::Ftp: port = 21; break;
      default: port = 443; break;
    }
  }
  std::string host(address.hostname());
  // The URL form of an IPv6 host has brackets, which name resolution does not take: "[::1]"
  // becomes "::1".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  auto found = resolver.resolve(host, port);
  if (!found || found->empty()) return false;
  // One address that is not public refuses the whole host, since the connection might pick that
  // one.
  for (const auto& ip : *found) {
    if (!is_public_ip(ip)) return false;
  }
  return true;
}

http::Client card_agent(const Network& network) {
  http::Options o;
  o.user_agent = fmt::format(
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Talvo/{}", kVersion);
  o.timeout = network.timeout;
  // Redirects must come back to fetch_card as plain responses; followed inside the client, their
  // targets would skip is_card_link and resolve_host.
  o.follow_redirects.reset();
  o.decode_compressed = true;
  // The rule sees the address of the actual connection, which may differ from the one resolve_host
  // looked up a moment before. A rule given in `network` replaces the default.
  o.address_rule = network.address_rule ? network.address_rule
                                         : http::AddressRule([](const http::Address& a) { return is_public_ip(a.ip); });
  o.ca_pem_for_testing = network.ca_pem_for_testing;
  o.resolve_for_testing = network.resolve_for_testing;
  return http::Client(std::move(o));
}

std::optional<Picture> fetch_image(const http::Client& agent, std::string_view address, const Resolver& resolver) {
  auto u = url::Url::parse(address);
  // The picture address comes from the page, so it gets the same checks as a link. It is the
  // serialised form that is checked, the same text that is then requested.
  if (!u || !is_web_scheme(*u) || !is_card_link(u->href()) || !resolve_host(*u, resolver)) return std::nullopt;
  http::Client client = with_headers(agent, {"Accept: image/avif,image/webp,image/png,image/jpeg,image/*;q=0.8"});
  auto got = client.get(u->href(), http::BodyLimit{kMaxPictureBytes, true});
  // The bytes decide whether this is a picture, not the content type the server states.
  if (!got || !siteicons::is_image(got->body)) return std::nullopt;
  // The order of the fields matters: a braced list is evaluated from left to right, so the type is
  // read from the body before the body is moved away.
  return Picture{std::string(siteicons::sniff_mime(got->body)), std::move(got->body)};
}

std::optional<LinkPreview> fetch_card(std::string_view link, const Network& network) {
  if (!is_card_link(link)) return std::nullopt;
  auto current = url::Url::parse(link);
  if (!current) return std::nullopt;
  const Resolver& resolver = resolver_of(network);
  http::Client agent = card_agent(network);
  http::Client page_client =
      with_headers(agent, {"Accept: text/html,application/xhtml+xml,image/*;q=0.8", "Accept-Language: vi,en;q=0.8"});
  // A page is cut at 512 KiB and a picture at 2 MiB; a redirect's body is not wanted.
  auto limit_for = [](const http::Response& head) {
    if (head.status >= 300 && head.status <= 399) return http::BodyLimit{0, true};
    std::string type = text::ascii_lowercase(head.header("content-type").value_or(""));
    return http::BodyLimit{type.starts_with("image/") ? kMaxPictureBytes : kMaxPageBytes, true};
  };
  int redirects = 0;
  http::Response response;
  while (true) {
    // This runs for the first address and again after each redirect, so a public page cannot lead
    // the fetch to a private host or an action link.
    if (!is_card_link(current->href()) || !resolve_host(*current, resolver)) return std::nullopt;
    auto got = page_client.get(current->href(), http::LimitFor(limit_for));
    if (!got) return std::nullopt;
    if (got->status >= 300 && got->status <= 399) {
      auto location = got->header("location");
      if (!location || !printable_or_tab(*location)) return std::nullopt;
      auto next = url::Url::parse(*location, &*current);
      // The count is tested before it is raised, so it passes at 0, 1, 2 and 3: four redirects are
      // followed, and a fifth gives no card.
      if (!next || redirects > 3) return std::nullopt;
      ++redirects;
      current = std::move(next);
      continue;
    }
    response = std::move(*got);
    break;
  }
  std::string_view raw_type = response.header("content-type").value_or("");
  // A content type with odd bytes is treated as empty. It then matches neither "image/" nor
  // "html", and there is no card.
  std::string type = printable_or_tab(raw_type) ? text::ascii_lowercase(raw_type) : "";
  if (type.starts_with("image/")) {
    // A link straight to a picture makes a card without any HTML: the file name becomes the title,
    // and the body already fetched is the picture.
    if (!siteicons::is_image(response.body)) return std::nullopt;
    LinkPreview card;
    card.url = current->href();
    card.image = current->href();
    card.title = clean_text(last_path_segment(current->pathname()), 160);
    card.site = std::string(core::text::without_www(current->hostname(), core::text::WwwLabels::Every));
    card.picture = Picture{std::string(siteicons::sniff_mime(response.body)), std::move(response.body)};
    return card;
  }
  if (type.find("html") == std::string::npos) return std::nullopt;
  if (response.body.size() > kMaxPageBytes) response.body.resize(kMaxPageBytes);
  // `current` is the address after redirects, so relative picture addresses resolve against the
  // page that was really read.
  LinkPreview card = extract_card(unicode::lossy_utf8(response.body), *current);
  if (card.image) card.picture = fetch_image(agent, *card.image, resolver);
  return card;
}

// Takes the text after the tag name and gives the attributes in their order, duplicates included.
// An attribute without "=" gets an empty value: `a="1" b` gives ("a", "1") and ("b", "").
std::vector<std::pair<std::string, std::string>> tag_attributes(std::string_view t) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  const std::size_t n = t.size();
  while (i < n) {
    while (i < n && is_separator(t[i])) ++i;
    if (i >= n) break;
    std::size_t start = i;
    while (i < n && !is_separator(t[i]) && t[i] != '=' && t[i] != '>') ++i;
    std::string name = text::ascii_lowercase(t.substr(start, i - start));
    // Kept so that, when no "=" follows the name, the scan goes back to just behind it and the
    // white space is skipped as a separator.
    std::size_t after_name = i;
    while (i < n && is_space(t[i])) ++i;
    std::string value;
    if (i < n && t[i] == '=') {
      ++i;
      while (i < n && is_space(t[i])) ++i;
      if (i < n && (t[i] == '"' || t[i] == '\'')) {
        char quote = t[i++];
        std::size_t end = t.find(quote, i);
        // A quote that is never closed takes the rest of the tag as the value.
        if (end == std::string_view::npos) end = n;
        value = news::decode_entities(t.substr(i, end - i));
        i = end < n ? end + 1 : n;
      } else {
        std::size_t vstart = i;
        while (i < n && !is_space(t[i]) && t[i] != '>') ++i;
        value = news::decode_entities(t.substr(vstart, i - vstart));
      }
    } else {
      i = after_name;
    }
    if (name.empty()) {
      // Nothing was consumed in this round, so without this step the loop would stay at the same
      // character for ever.
      if (i < n && i == start) ++i;  // a lone "=" or ">": step over it
      continue;
    }
    out.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

// A single forward scan over the tags before "<body" collects candidates; the fields are chosen
// only afterwards, because a preferred key may stand later in the page than a weaker one.
LinkPreview extract_card(std::string_view html, const url::Url& page) {
  // Lower-casing ASCII letters keeps the length, so an offset found in `lower` is valid in `html`
  // too. Tags are recognised in `lower`, while values are cut from `html` to keep their capitals.
  std::string lower = text::ascii_lowercase(html);
  // Without a "<body", find gives npos and the minimum makes the whole text the head.
  std::size_t head_end = std::min(lower.find("<body"), lower.size());
  std::vector<Meta> metas;
  std::optional<std::string> title_text;
  std::optional<std::string> picture_link;
  std::size_t pos = 0;
  while (pos < head_end) {
    std::size_t lt = lower.find('<', pos);
    if (lt == std::string::npos || lt >= head_end) break;
    std::size_t gt = lower.find('>', lt);
    // A tag left open, or closed only beyond the head, is cut at the end of the head.
    std::size_t tag_end = gt == std::string::npos || gt > head_end ? head_end : gt;
    pos = tag_end + 1;
    std::string_view tag = std::string_view(lower).substr(lt + 1, tag_end - lt - 1);
    std::string_view original = html.substr(lt + 1, tag_end - lt - 1);
    // Shorter than any tag looked for; the check also keeps the substr(4) calls below within the
    // tag.
    if (tag.size() < 4) continue;
    if (tag.starts_with("meta")) {
      auto attrs = tag_attributes(original.substr(4));
      auto key = first_attribute(attrs, {"name", "property", "itemprop"});
      auto content = first_attribute(attrs, {"content"});
      if (key && content) metas.push_back({text::ascii_lowercase(*key), *content});
    } else if (tag.starts_with("title") && !title_text) {
      // When the tag was cut at the end of the text, tag_end + 1 lies past it, and substr would
      // throw without this minimum.
      std::size_t text_start = std::min(tag_end + 1, lower.size());
      std::size_t close = lower.find("</title", text_start);
      // An unclosed title counts as an empty one. It is still set, so a later title tag is not
      // looked at.
      title_text = close == std::string::npos
                       ? std::string()
                       : news::decode_entities(html.substr(text_start, close - text_start));
    } else if (tag.starts_with("link") && !picture_link) {
      auto attrs = tag_attributes(original.substr(4));
      bool image_src = false;
      for (const auto& [name, value] : attrs) {
        if (name == "rel" && text::equals_ignoring_ascii_case(value, "image_src")) image_src = true;
      }
      if (image_src) picture_link = first_attribute(attrs, {"href"});
    }
  }

  LinkPreview card;
  card.url = page.href();
  card.title = clean_text(first_meta(metas, {"og:title", "twitter:title"}).value_or(title_text.value_or("")), 160);
  card.description = clean_text(first_meta(metas, {"og:description", "twitter:description", "description"}).value_or(""), 240);
  auto image = first_meta(metas, {"og:image:secure_url", "og:image", "og:image:url", "twitter:image",
                                  "twitter:image:src", "image"});
  if (!image) image = picture_link;
  if (image) {
    // An address that does not parse, or that leads to something other than http(s), such as a
    // data: picture, leaves the card without an image.
    auto resolved = url::Url::parse(unicode::trim_white_space(*image), &page);
    if (resolved && is_web_scheme(*resolved)) card.image = resolved->href();
  }
  auto site = first_meta(metas, {"og:site_name", "application-name"});
  card.site = clean_text(site ? *site : std::string(core::text::without_www(page.hostname(), core::text::WwwLabels::Every)), 60);
  return card;
}

std::string clean_text(std::string_view t, std::size_t limit) {
  std::string collapsed = unicode::collapse_white_space(t);
  // The limit counts characters, not bytes. The "…" comes on top of it, so a cut text may have
  // limit + 1 characters.
  if (unicode::char_count(collapsed) <= limit) return collapsed;
  std::string cut(unicode::trim_white_space(unicode::first_chars(collapsed, limit)));
  return cut + "…";
}

std::string last_path_segment(std::string_view path) {
  if (path.empty() || path.front() != '/') return "";
  // The path starts with "/", so rfind always finds one; "/a/b.png" gives "b.png" and "/a/" gives
  // "".
  return std::string(path.substr(path.rfind('/') + 1));
}

void fetch_thread(std::string link, std::uint64_t view_id, const CardDone& done, const Network& network) {
  std::optional<LinkPreview> card;
  // An exception that leaves a thread's function ends the process, so a failed fetch becomes an
  // empty card and `done` is still called.
  try {
    card = fetch_card(link, network);
  } catch (...) {
    card.reset();
  }
  done(std::move(link), view_id, std::move(card));
}

}  // namespace talvo_browser::core::linkcard
