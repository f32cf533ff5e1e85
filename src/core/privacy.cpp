/*
 * Turns the user's settings into blocking rules and answers questions about hosts and addresses
 * with them. shield_config() builds a plain configuration; SharedShield publishes it as an
 * immutable snapshot that is swapped whole, so a thread holding one never sees it change.
 * https_upgrade() depends on is_local_host() to leave hosts without a public https form alone. The
 * blocking counters go out through serialize() and come back through read_stats(), which agree on
 * the key names.
 */
#include "core/privacy.h"

#include <arpa/inet.h>

#include <mutex>

#include "core/json/reader.h"
#include "core/settings/settings.h"
#include "core/text.h"
#include "url/hosts.h"
#include "url/url.h"

namespace talvo_browser::core::privacy {

std::optional<std::string> url_host(std::string_view url) { return url::host_of(url); }

bool ShieldConfig::applies(std::string_view host) const {
  if (exceptions.empty()) return true;
  return !exceptions.contains(std::string(core::text::without_www(host, core::text::WwwLabels::Every)));
}

ShieldConfig shield_config(const settings::Settings& s) {
  ShieldConfig c;
  for (const std::string& host : s.shield_exceptions) {
    std::string_view bare = core::text::without_www(host, core::text::WwwLabels::Every);
    // An entry with nothing left after stripping is dropped, so an empty host never becomes an
    // exception.
    if (!bare.empty()) c.exceptions.emplace(bare);
  }
  c.adblock = s.adblock;
  c.cosmetic = s.cosmetic_filtering;
  c.cookie_banners = s.block_cookie_banners;
  c.block_third_party_cookies = s.block_third_party_cookies;
  c.global_privacy_control = s.global_privacy_control;
  c.https_only = s.https_only;
  return c;
}

void SharedShield::set(ShieldConfig config) {
  // Allocated before the lock is taken, so readers wait only for the pointer swap.
  auto next = std::make_shared<const ShieldConfig>(std::move(config));
  std::unique_lock hold(lock_);
  config_ = std::move(next);
  // Raised while the lock is still held: a reader that sees the new number and then calls get()
  // waits for this set and receives its configuration or a later one. Readers must load version()
  // before get(); the other way round, an old copy could be filed under the new number.
  version_.fetch_add(1, std::memory_order_release);
}

std::shared_ptr<const ShieldConfig> SharedShield::get() const {
  std::shared_lock hold(lock_);
  return config_;
}

bool SharedShield::applies(std::string_view host) const {
  std::shared_lock hold(lock_);
  return config_->applies(host);
}

bool is_local_host(std::string_view host) {
  if (host.empty()) return true;
  while (host.ends_with('.')) host.remove_suffix(1);
  // IPv6 hosts come in brackets, which inet_pton does not accept. Bracketed text that is no IPv6
  // address is not local.
  if (host.starts_with('[') && host.ends_with(']')) {
    std::string bare(host.substr(1, host.size() - 2));
    in6_addr a{};
    if (inet_pton(AF_INET6, bare.c_str(), &a) != 1) return false;
    const auto* b = a.s6_addr;
    const bool loopback = IN6_IS_ADDR_LOOPBACK(&a);
    // fc00::/7: the mask drops the lowest bit, so first bytes 0xfc and 0xfd both match.
    const bool unique_local = (b[0] & 0xfe) == 0xfc;
    // fe80::/10: the top two bits of the second byte must be 10, giving fe80 to febf.
    const bool link_local = b[0] == 0xfe && (b[1] & 0xc0) == 0x80;
    const bool mapped = IN6_IS_ADDR_V4MAPPED(&a);
    if (mapped) {
      char text[INET_ADDRSTRLEN];
      inet_ntop(AF_INET, b + 12, text, sizeof text);
      return is_local_host(text);
    }
    return loopback || unique_local || link_local || IN6_IS_ADDR_UNSPECIFIED(&a);
  }
  in_addr v4{};
  if (std::string text(host); inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    const std::uint32_t a = ntohl(v4.s_addr);
    const auto in = [&](std::uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
    return in(0x7f000000, 8) || in(0x0a000000, 8) || in(0xac100000, 12) || in(0xc0a80000, 16) ||
           in(0xa9fe0000, 16) || in(0x64400000, 10) || a == 0;
  }
  // Must follow the address tests, since an IPv6 address in brackets may hold no dot either.
  if (host.find('.') == std::string_view::npos) return true;
  return host == "localhost" || host.ends_with(".localhost") || host.ends_with(".local");
}

std::optional<std::string> https_upgrade(std::string_view url, const std::unordered_set<std::string>& failed_hosts) {
  if (!url.starts_with("http://")) return std::nullopt;
  auto parsed = url::Url::parse(url);
  if (!parsed || parsed->scheme() != "http") return std::nullopt;
  std::string host(parsed->hostname());
  if (host.empty() || is_local_host(host) || failed_hosts.contains(host)) return std::nullopt;
  // An explicit port belongs to the plain server; its https form is unknown.
  if (!parsed->port().empty()) return std::nullopt;
  return "https://" + std::string(url.substr(7));
}

std::vector<std::pair<std::string, std::string>> brand_headers(std::string_view major_version) {
  std::string v(major_version.empty() ? "0" : major_version);
  return {{"Sec-CH-UA", "\"Talvo\";v=\"" + v + "\", \"Chromium\";v=\"" + v + "\", \"Not_A Brand\";v=\"24\""}};
}

json::Value PrivacyStats::serialize() const {
  return json::Value{{"totalBlocked", total_blocked},
                     {"totalCookiesBlocked", total_cookies_blocked},
                     {"totalHttpsUpgrades", total_https_upgrades},
                     {"day", day},
                     {"todayBlocked", today_blocked},
                     {"todayCookiesBlocked", today_cookies_blocked}};
}

// The pointer only selects the overload and is never read, so null is fine. The table is built
// once, on first use.
const json::Record<PrivacyStats>& json_record(const PrivacyStats*) {
  static const json::Record<PrivacyStats> record(
      "struct PrivacyStats", {
                                 json::with_default<&PrivacyStats::total_blocked>("totalBlocked"),
                                 json::with_default<&PrivacyStats::total_cookies_blocked>("totalCookiesBlocked"),
                                 json::with_default<&PrivacyStats::total_https_upgrades>("totalHttpsUpgrades"),
                                 json::with_default<&PrivacyStats::day>("day"),
                                 json::with_default<&PrivacyStats::today_blocked>("todayBlocked"),
                                 json::with_default<&PrivacyStats::today_cookies_blocked>("todayCookiesBlocked"),
                             });
  return record;
}

Result<PrivacyStats> read_stats(std::string_view text) {
  json::Reader reader(text);
  PrivacyStats stats = TRY(json_record(static_cast<const PrivacyStats*>(nullptr)).from_text(reader));
  // Without this, text following a complete object would be accepted.
  TRY(reader.finish());
  return stats;
}

}  // namespace talvo_browser::core::privacy
