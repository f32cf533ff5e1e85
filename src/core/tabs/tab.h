#pragma once
// The record of one open tab and of one tab group.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"

#include "core/clock.h"
#include "core/mediafile/mediafile.h"

namespace talvo_browser::core::tabs {

// Every private tab, whatever profile it names, is ordered under this profile key.
inline constexpr std::string_view kIncognitoKey = "incognito";

enum class SecurityLevel : std::uint8_t { Unknown, Internal, Local, Secure, Warning, Insecure, Dangerous };

// "unknown", "internal", "local", "secure", "warning", "insecure", "dangerous".
std::string_view security_word(SecurityLevel level);
// The word as a JSON string value.
json::Value as_str(SecurityLevel level);

// The level a new tab shows for its address, before any page event says more.
SecurityLevel security_of_address(std::string_view url);

struct Tab {
  std::uint64_t id = 0;
  std::string profile;  // kept for private tabs too
  bool incognito = false;
  std::string url;
  std::string title;
  bool pinned = false;
  std::optional<std::uint64_t> group;
  bool loading = false;
  bool can_back = false;
  bool can_forward = false;
  bool audible = false;
  bool muted = false;
  SecurityLevel security = SecurityLevel::Unknown;
  std::uint32_t blocked = 0;
  std::uint32_t cookies_blocked = 0;
  std::uint32_t favicon = 0;  // version of the stored site icon; 0 = none
  std::uint32_t thumb = 0;    // version of the stored thumbnail; 0 = none
  bool sleeping = false;
  double zoom = 1.0;
  std::string media_title;
  bool reader = false;
  bool reader_open = false;
  std::vector<std::string> popups;
  bool crashed = false;
  bool unresponsive = false;
  std::uint32_t memory_mb = 0;
  std::optional<std::string> theme;
  std::uint32_t space = 0;  // 0 is the profile's default space; always 0 for private tabs
  std::vector<mediafile::MediaOffer> media_files;
  std::string https_failed;
  // Never shown to pages and never saved.
  std::optional<std::uint64_t> opener;
  std::uint64_t last_active = 0;  // Unix ms of the last activation

  // A fresh tab for the address: empty page state, zoom 1, last active now.
  static Tab create(std::uint64_t id, std::string_view profile, bool incognito, std::string_view url,
                    const Clock& clock);

  // "incognito" for a private tab, else the profile id.
  std::string_view profile_key() const { return incognito ? kIncognitoKey : std::string_view(profile); }
  static bool same_profile_key(const Tab& a, const Tab& b) { return a.profile_key() == b.profile_key(); }

  // The tab view the shell draws the tab strip from (keys in byte order, as every JSON value).
  json::Value serialize() const;

  friend bool operator==(const Tab&, const Tab&) = default;
};

struct TabGroup {
  std::uint64_t id = 0;  // unique within its window, never 0
  std::string profile;
  std::string name;
  std::string color;
  bool collapsed = false;
  friend bool operator==(const TabGroup&, const TabGroup&) = default;
};

// The group as a JSON value, as the shell's state lists the current window's groups.
json::Value tab_group_to_json(const TabGroup& group);

// Unix ms of the clock, 0 before 1970.
std::uint64_t now_ms(const Clock& clock);

}  // namespace talvo_browser::core::tabs
