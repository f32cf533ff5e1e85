#pragma once
// URLs as browsers read them: the basic URL parser of the WHATWG URL Standard, its
// serialisation and the accessors of the URL API.
//
// A Url is one string (the href) and the offsets of its components, so parsing already
// canonical input costs one allocation and every accessor is a view into href(). The views
// live as long as the Url they came from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::url {

namespace detail {
class Parser;
}

// What the host of a URL is; None for a URL without a host (such as "mailto:x").
enum class HostType : std::uint8_t { None, Empty, Domain, Ipv4, Ipv6, Opaque };

enum class SchemeType : std::uint8_t { NotSpecial, Http, Https, Ws, Wss, Ftp, File };

class Url {
 public:
  // Parses `input` against `base` (when given). nullopt is the standard's failure; any byte
  // string is accepted as input, ill-formed UTF-8 reading as U+FFFD. Input longer than
  // kMaxInputSize fails too (it keeps every offset within 32 bits).
  static constexpr std::size_t kMaxInputSize = std::size_t{64} << 20;
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
  // The same with a base given as text; nullopt when the base does not parse either.
  static std::optional<Url> parse(std::string_view input, std::string_view base);

  const std::string& href() const { return href_; }
  std::string_view protocol() const { return view(0, scheme_end_ + 1); }  // "https:"
  std::string_view scheme() const { return view(0, scheme_end_); }        // "https"
  std::string_view username() const;
  std::string_view password() const;
  std::string_view host() const { return view(host_start_, port_end_); }  // host and ":port"
  std::string_view hostname() const { return view(host_start_, host_end_); }
  std::string_view port() const;  // digits, empty when there is none (or it is the default)
  std::optional<std::uint16_t> port_number() const { return port_; }
  std::string_view pathname() const { return view(path_start_, path_end()); }
  std::string_view search() const;  // "?q", or empty for no query and for an empty one
  std::string_view hash() const;    // "#f", or empty for no fragment and for an empty one
  std::string origin() const;       // serialised; "null" for an opaque origin

  bool has_opaque_path() const { return opaque_path_; }
  bool is_special() const { return scheme_type_ != SchemeType::NotSpecial; }
  SchemeType scheme_type() const { return scheme_type_; }
  HostType host_type() const { return host_type_; }
  bool has_credentials() const { return host_start_ != username_start(); }
  // href without the fragment (and its '#').
  std::string_view href_without_fragment() const {
    return view(0, fragment_start_ == kNone ? href_.size() : fragment_start_);
  }

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend class detail::Parser;
  static constexpr std::uint32_t kNone = UINT32_MAX;

  Url() = default;

  std::string_view view(std::size_t begin, std::size_t end) const {
    return std::string_view(href_).substr(begin, end - begin);
  }
  std::uint32_t username_start() const {
    return host_type_ == HostType::None ? scheme_end_ + 1 : scheme_end_ + 3;
  }
  std::size_t path_end() const {
    if (query_start_ != kNone) return query_start_;
    if (fragment_start_ != kNone) return fragment_start_;
    return href_.size();
  }
  std::size_t query_end() const {
    return fragment_start_ != kNone ? fragment_start_ : href_.size();
  }

  // href_ = scheme ":" ["//" [username [":" password] "@"] host [":" port]] ["/."] path
  //         ["?" query] ["#" fragment]
  std::string href_;
  std::uint32_t scheme_end_ = 0;    // the ':' after the scheme
  std::uint32_t username_end_ = 0;  // ':' before a password, '@', or host_start_
  std::uint32_t host_start_ = 0;
  std::uint32_t host_end_ = 0;
  std::uint32_t port_end_ = 0;            // host_end_ when there is no port
  std::uint32_t path_start_ = 0;          // after "/." when the path needs it to stay a path
  std::uint32_t query_start_ = kNone;     // the '?'
  std::uint32_t fragment_start_ = kNone;  // the '#'
  std::optional<std::uint16_t> port_;
  HostType host_type_ = HostType::None;
  SchemeType scheme_type_ = SchemeType::NotSpecial;
  bool opaque_path_ = false;
};

}  // namespace talvo_browser::url
