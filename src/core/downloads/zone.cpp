/*
 * Builds the text that marks a file as coming from the Internet zone, passing both addresses
 * through zone_url so that credentials and fragments stay out of it.
 */
#include "core/downloads/zone.h"

#include "url/url.h"

namespace talvo_browser::core::downloads {

std::optional<std::string> zone_url(std::string_view address) {
  std::optional<url::Url> parsed = url::Url::parse(address);
  if (!parsed || (parsed->scheme_type() != url::SchemeType::Http && parsed->scheme_type() != url::SchemeType::Https)) {
    return std::nullopt;
  }
  // Everything from the host on, less the fragment: the credentials before it are dropped.
  std::string_view href = parsed->href_without_fragment();
  std::size_t host_at = static_cast<std::size_t>(parsed->host().data() - parsed->href().data());
  return std::string(parsed->protocol()) + "//" + std::string(href.substr(host_at));
}

std::string zone_identifier(std::string_view file_address, std::string_view page_address) {
  std::string text = "[ZoneTransfer]\r\nZoneId=3\r\n";
  if (std::optional<std::string> page = zone_url(page_address)) text += "ReferrerUrl=" + *page + "\r\n";
  if (std::optional<std::string> file = zone_url(file_address)) text += "HostUrl=" + *file + "\r\n";
  return text;
}

}  // namespace talvo_browser::core::downloads
