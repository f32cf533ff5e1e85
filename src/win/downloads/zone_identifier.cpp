/*
 * Builds the text that marks a saved file as coming from the Internet zone. Both addresses pass
 * through marked_address, and one that does not parse or is not http or https simply gets no line.
 */
#include "win/downloads/zone_identifier.h"

#include "url/url.h"

namespace talvo_browser::win::downloads {

std::optional<std::string> marked_address(std::string_view address) {
  std::optional<url::Url> parsed = url::Url::parse(address);
  if (!parsed || (parsed->scheme_type() != url::SchemeType::Http && parsed->scheme_type() != url::SchemeType::Https)) {
    return std::nullopt;
  }
  // Everything from the host on, less the fragment: the credentials before it are dropped.
  std::string_view href = parsed->href_without_fragment();
  // The host is a view into the address's own text, so the distance between the pointers is its
  // offset: with https and the credentials u:p it is 8 + 4 = 12. The fragment is cut from the end
  // and leaves that offset valid.
  std::size_t host_at = static_cast<std::size_t>(parsed->host().data() - parsed->href().data());
  return std::string(parsed->protocol()) + "//" + std::string(href.substr(host_at));
}

std::string zone_identifier(std::string_view host_url, std::string_view referrer_url) {
  std::string text = "[ZoneTransfer]\r\nZoneId=3\r\n";
  if (std::optional<std::string> referrer = marked_address(referrer_url)) text += "ReferrerUrl=" + *referrer + "\r\n";
  if (std::optional<std::string> host = marked_address(host_url)) text += "HostUrl=" + *host + "\r\n";
  return text;
}

}  // namespace talvo_browser::win::downloads
