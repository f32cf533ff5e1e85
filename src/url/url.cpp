/*
 * Answers questions about a parsed URL by cutting views out of the single href string at its
 * stored offsets, so no accessor but origin() builds a new string. origin() reparses the path when
 * the URL is a blob.
 */
#include "url/url.h"

namespace talvo_browser::url {

std::optional<Url> Url::parse(std::string_view input, std::string_view base) {
  auto parsed_base = parse(base);
  if (!parsed_base) return std::nullopt;
  return parse(input, &*parsed_base);
}

std::string_view Url::username() const {
  if (host_type_ == HostType::None) return {};
  return view(username_start(), username_end_);
}

std::string_view Url::password() const {
  if (username_end_ >= host_start_ || href_[username_end_] != ':') return {};
  return view(username_end_ + 1, host_start_ - 1);
}

std::string_view Url::port() const {
  if (!port_) return {};
  return view(host_end_ + 1, port_end_);
}

std::string_view Url::search() const {
  if (query_start_ == kNone || query_end() - query_start_ <= 1) return {};
  return view(query_start_, query_end());
}

std::string_view Url::hash() const {
  if (fragment_start_ == kNone || href_.size() - fragment_start_ <= 1) return {};
  return view(fragment_start_, href_.size());
}

std::string Url::origin() const {
  switch (scheme_type_) {
    case SchemeType::Http:
    case SchemeType::Https:
    case SchemeType::Ws:
    case SchemeType::Wss:
    case SchemeType::Ftp: {
      std::string out(protocol());
      out.append("//");
      out.append(host());
      return out;
    }
    case SchemeType::File:
      return "null";
    case SchemeType::NotSpecial:
      break;
  }
  // A blob URL belongs to the origin of the web URL it wraps.
  if (scheme() == "blob") {
    auto inner = parse(pathname());
    if (inner &&
        (inner->scheme_type_ == SchemeType::Http || inner->scheme_type_ == SchemeType::Https)) {
      return inner->origin();
    }
  }
  return "null";
}

}  // namespace talvo_browser::url
