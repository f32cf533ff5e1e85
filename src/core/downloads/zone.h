#pragma once
// The "from the Internet" mark of a saved file, as text.

#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::core::downloads {

// The address as the mark records it: an absolute http or https URL, serialised without its
// user name, password and fragment (the query stays); nothing for any other address.
std::optional<std::string> zone_url(std::string_view address);

// "[ZoneTransfer]", "ZoneId=3", then "ReferrerUrl={page}" and "HostUrl={file}" for the
// addresses that qualify; every line ends in CR LF.
std::string zone_identifier(std::string_view file_address, std::string_view page_address);

}  // namespace talvo_browser::core::downloads
