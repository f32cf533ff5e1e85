#include "core/omnibox.h"

#include "core/text.h"
#include "url/url.h"

namespace talvo_browser::core::omnibox {

namespace {

bool holds_white_space(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    text::Char c = text::decode_at(text, at);
    if (text::is_white_space(c.code_point)) return true;
    at += c.length;
  }
  return false;
}

}  // namespace

std::optional<std::string> normalize_web_url(std::string_view text) {
  std::string_view trimmed = text::trim(text);
  if (trimmed.empty() || holds_white_space(trimmed)) return std::nullopt;
  std::string address = trimmed.find("://") == std::string_view::npos ? "https://" + std::string(trimmed)
                                                                       : std::string(trimmed);
  auto parsed = url::Url::parse(address);
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) return std::nullopt;
  std::string_view host = parsed->hostname();
  if (host.find('.') == std::string_view::npos && host != "localhost") return std::nullopt;
  return parsed->href();
}

}  // namespace talvo_browser::core::omnibox
