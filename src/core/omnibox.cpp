#include "core/omnibox.h"

#include "core/unicode.h"
#include "url/url.h"

namespace talvo_browser::core::omnibox {

bool is_internal_url(std::string_view url) {
  if (!url.starts_with(kInternalOrigin)) return false;
  if (url.size() == kInternalOrigin.size()) return true;
  char next = url[kInternalOrigin.size()];
  return next == '/' || next == '?' || next == '#';
}

std::optional<std::string> normalize_web_url(std::string_view text) {
  std::string_view trimmed = unicode::trim_white_space(text);
  if (trimmed.empty() || unicode::has_white_space(trimmed)) return std::nullopt;
  std::string address = trimmed.find("://") == std::string_view::npos ? "https://" + std::string(trimmed)
                                                                       : std::string(trimmed);
  auto parsed = url::Url::parse(address);
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) return std::nullopt;
  std::string_view host = parsed->hostname();
  if (host.find('.') == std::string_view::npos && host != "localhost") return std::nullopt;
  return parsed->href();
}

}  // namespace talvo_browser::core::omnibox
