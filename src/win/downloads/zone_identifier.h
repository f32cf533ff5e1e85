#pragma once
// The "from the Internet" mark of a saved file, as text.

#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::win::downloads {

// The address as the mark records it: an absolute http or https URL, serialised without its
// user name, password and fragment (the query stays); nothing for any other address.
std::optional<std::string> marked_address(std::string_view address);

// "[ZoneTransfer]", "ZoneId=3", then "ReferrerUrl={referrer}" and "HostUrl={host}" for the
// addresses that qualify; every line ends in CR LF.
std::string zone_identifier(std::string_view host_url, std::string_view referrer_url);

}  // namespace talvo_browser::win::downloads
