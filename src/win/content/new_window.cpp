/*
 * Decides whether an address or a requested popup is for signing in, and titles such a window. The
 * list of whole hosts is tried first, then the pairs of host and path.
 */
#include "win/content/new_window.h"

#include "core/privacy.h"
#include "url/url.h"

namespace talvo_browser::win::content {

bool is_sign_in_address(std::string_view url, std::span<const std::string_view> hosts,
                        std::span<const std::pair<std::string_view, std::string_view>> paths) {
  auto parsed = url::Url::parse(url);
  if (!parsed || (parsed->scheme() != "https" && parsed->scheme() != "http")) return false;
  const std::string host(parsed->hostname());
  for (std::string_view h : hosts) {
    if (host == h) return true;
  }
  const std::string path(parsed->pathname());
  for (const auto& [h, p] : paths) {
    // For ".auth0.com" the host "a.auth0.com" matches, but the bare "auth0.com" does not.
    const bool host_matches = h.starts_with('.') ? host.ends_with(h) && host.size() > h.size() : host == h;
    if (!host_matches) continue;
    // The prefix must end at a path segment: "/oauth" takes "/oauth" and "/oauth/authorize", but
    // not "/oauth2".
    if (path == p || (path.starts_with(p) && path[p.size()] == '/')) return true;
  }
  return false;
}

bool is_sign_in_popup(std::string_view url, bool user_initiated, bool has_size) {
  return is_sign_in_address(url) || (user_initiated && has_size);
}

std::string sign_in_title(std::string_view url) {
  auto host = core::privacy::url_host(url);
  if (!host || host->empty()) return "Đăng nhập — Talvo";
  return *host + " — Talvo";
}

}  // namespace talvo_browser::win::content
