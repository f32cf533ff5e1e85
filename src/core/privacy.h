#pragma once
// Privacy rules over addresses and settings: the shield configuration the views filter by,
// the HTTPS-only upgrade, the browser brands pages are told, and the blocking counters of
// stats.json.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/json/record.h"
#include "core/json/value.h"
#include "core/result.h"

namespace talvo_browser::core::settings {
struct Settings;
}

namespace talvo_browser::core::privacy {

// The host of a parsed address, or none when it does not parse or has no host.
std::optional<std::string> url_host(std::string_view url);

// The content-blocking configuration made from the settings.
struct ShieldConfig {
  std::unordered_set<std::string> exceptions;  // hosts without a leading "www."
  bool adblock = true;
  bool cosmetic = true;
  bool cookie_banners = true;
  bool block_third_party_cookies = true;
  bool global_privacy_control = true;
  bool https_only = true;

  // False when the host, a leading "www." removed, is an exception.
  bool applies(std::string_view host) const;
};

ShieldConfig shield_config(const settings::Settings& settings);

// The configuration shared between the UI thread and the engine's cookie thread: replaced
// whole, read under a read lock.
class SharedShield {
 public:
  SharedShield() : config_(std::make_shared<const ShieldConfig>()) {}
  explicit SharedShield(ShieldConfig config) : config_(std::make_shared<const ShieldConfig>(std::move(config))) {}
  void set(ShieldConfig config);
  std::shared_ptr<const ShieldConfig> get() const;
  bool applies(std::string_view host) const;
  // Raised by every set, so a reader can tell that its copy is old without the lock.
  std::uint64_t version() const { return version_.load(std::memory_order_acquire); }

 private:
  std::atomic<std::uint64_t> version_{0};
  mutable std::shared_mutex lock_;
  std::shared_ptr<const ShieldConfig> config_;
};

// Loopback, private and link-local addresses, single-label names and the .local and
// .localhost names: hosts that have no public https form.
bool is_local_host(std::string_view host);

// The https address an http main-frame address is upgraded to; none for other schemes, for
// local hosts and for hosts whose upgrade failed before.
std::optional<std::string> https_upgrade(std::string_view url, const std::unordered_set<std::string>& failed_hosts);

// The client-hint brand headers of a request (sent to https addresses only), for the engine's
// major version.
std::vector<std::pair<std::string, std::string>> brand_headers(std::string_view major_version);

// The blocking counters of stats.json.
struct PrivacyStats {
  std::uint64_t total_blocked = 0;
  std::uint64_t total_cookies_blocked = 0;
  std::uint64_t total_https_upgrades = 0;
  std::uint64_t day = 0;  // days since 1970-01-01 UTC
  std::uint64_t today_blocked = 0;
  std::uint64_t today_cookies_blocked = 0;

  // {totalBlocked, totalCookiesBlocked, totalHttpsUpgrades, day, todayBlocked, todayCookiesBlocked}
  json::Value serialize() const;
  friend bool operator==(const PrivacyStats&, const PrivacyStats&) = default;
};

// Absent keys keep 0; a key given twice is refused.
const json::Record<PrivacyStats>& json_record(const PrivacyStats*);
Result<PrivacyStats> read_stats(std::string_view text);

}  // namespace talvo_browser::core::privacy
