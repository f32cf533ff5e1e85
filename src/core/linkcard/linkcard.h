#pragma once
// Link preview cards: whether a hovered link may be fetched at all, the fetch with every
// redirect followed by hand and checked again, the title, description, site and picture read
// from the head of the page, and the picture fetched and checked.
//
// A link card is fetched without the user asking for it, so it must never reach into the
// user's own network: every host is resolved and refused unless all its addresses are
// public, and because a name can resolve to a public address for that check and to a private
// one for the connection, the connection itself is held to the same rule (no proxy then).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/http/client.h"
#include "url/url.h"

namespace talvo_browser::core::linkcard {

struct Picture {
  std::string mime;
  std::string bytes;  // at most 2 MiB
  friend bool operator==(const Picture&, const Picture&) = default;
};

// Remote text stays text: the pages insert these fields as text, never as markup.
struct LinkPreview {
  std::string url;  // the page after redirects, serialised
  std::string title;
  std::string description;
  std::string site;
  std::optional<std::string> image;  // absolute http(s) address named by the page
  std::optional<Picture> picture;
  friend bool operator==(const LinkPreview&, const LinkPreview&) = default;
};

inline constexpr std::size_t kMaxLinkBytes = 2048;
inline constexpr std::uint64_t kMaxPageBytes = 524288;
inline constexpr std::uint64_t kMaxPictureBytes = 2097152;

// Whether a card may be fetched for the address: http(s), at most 2048 bytes, no user name
// or password, no IPv6 literal, no private IPv4 literal, no local host name, and no path or
// query that looks like an action or a download.
bool is_card_link(std::string_view link);

// Whether the numeric address ("203.0.113.9", "2606:4700::1") is a public one. An IPv6 address
// that carries an IPv4 one (::ffff:10.0.0.1, 2002:a00:1::) is judged by what it carries.
bool is_public_ip(std::string_view address);

// The system's name resolution, behind an interface that tests replace.
class Resolver {
 public:
  virtual ~Resolver() = default;
  // The numeric addresses the host resolves to, or nothing on an error.
  virtual std::optional<std::vector<std::string>> resolve(const std::string& host, std::uint16_t port) const = 0;
};
const Resolver& system_resolver();

// True when the URL has a host that resolves and every address it resolves to is public.
bool resolve_host(const url::Url& address, const Resolver& resolver);

// How a card reaches the network. The defaults are the program's: the system resolver and
// is_public_ip on every connection.
struct Network {
  const Resolver* resolver = nullptr;
  http::AddressRule address_rule;
  std::chrono::milliseconds timeout{6000};
  std::string ca_pem_for_testing;
  std::vector<std::string> resolve_for_testing;
};

// The card's client: the time limit, no automatic redirects, the card user agent, the
// address rule.
http::Client card_agent(const Network& network);

// The card of the link, or nothing.
std::optional<LinkPreview> fetch_card(std::string_view link, const Network& network = {});

// The picture at the address when it passes the link and host checks and is a raster
// picture; fetched with the card's client.
std::optional<Picture> fetch_image(const http::Client& agent, std::string_view address, const Resolver& resolver);

// The card read from the head of the page (no picture).
LinkPreview extract_card(std::string_view html, const url::Url& page);

// The attributes of a tag's text, names in ASCII lower case, values decoded.
std::vector<std::pair<std::string, std::string>> tag_attributes(std::string_view text);

// White space collapsed; over `limit` characters, cut, trimmed and "…" appended.
std::string clean_text(std::string_view text, std::size_t limit);

// The text after the path's last "/" ("" for an empty path or one not starting with "/").
std::string last_path_segment(std::string_view path);

// Hands the link, the view id and the card (or nothing) on.
using CardDone = std::function<void(std::string link, std::uint64_t view_id, std::optional<LinkPreview> card)>;

// Body of a card's worker thread: any failure inside the fetch is no card.
void fetch_thread(std::string link, std::uint64_t view_id, const CardDone& done, const Network& network = {});

}  // namespace talvo_browser::core::linkcard
