// Domains "url" (the serialised URL, or "failure") and "url-host" (the host the address
// helpers give, or "none").

#include "url/url.h"

#include "probe.h"
#include "url/hosts.h"

namespace talvo_browser::probe {
namespace {

// First line the input, an optional second line the base.
Outcome url_domain(const std::string& input, const std::vector<std::string>&) {
  std::string_view text(input);
  std::size_t newline = text.find('\n');
  std::string_view first = text.substr(0, newline);
  std::optional<url::Url> parsed;
  if (newline == std::string_view::npos || newline + 1 == text.size()) {
    parsed = url::Url::parse(first);
  } else {
    std::string_view base = text.substr(newline + 1);
    if (base.ends_with('\n')) base.remove_suffix(1);
    parsed = url::Url::parse(first, base);
  }
  return {parsed ? parsed->href() : "failure", 0};
}

Outcome url_host_domain(const std::string& input, const std::vector<std::string>&) {
  auto host = url::host_of(input);
  return {host ? *host : "none", 0};
}

}  // namespace

TALVO_PROBE_DOMAIN("url", url_domain);
TALVO_PROBE_DOMAIN("url-host", url_host_domain);

}  // namespace talvo_browser::probe
