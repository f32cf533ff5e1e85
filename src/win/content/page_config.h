#pragma once
// The configuration that the script in every tab page receives: written into the page helper
// when the view is made, and pushed again when the chrome inset or a setting changes.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace talvo_browser::win::content {

// The identity providers' sign-in hosts.
inline constexpr std::array<std::string_view, 14> kSignInHosts{
    "accounts.google.com", "appleid.apple.com", "login.microsoftonline.com", "login.live.com",
    "login.microsoft.com", "oauth.zaloapp.com", "id.zalo.me", "oauth.telegram.org",
    "access.line.me", "kauth.kakao.com", "id.vk.com", "oauth.vk.com",
    "api.login.yahoo.com", "accounts.spotify.com",
};

// Sign-in dialogs recognised by host and path; a host that begins with "." is a domain suffix.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kSignInPaths{{
    {"www.facebook.com", "/dialog/oauth"},
    {"m.facebook.com", "/dialog/oauth"},
    {"facebook.com", "/dialog/oauth"},
    {"github.com", "/login/oauth"},
    {"gitlab.com", "/oauth/authorize"},
    {"twitter.com", "/i/oauth2"},
    {"x.com", "/i/oauth2"},
    {"api.twitter.com", "/oauth"},
    {"discord.com", "/oauth2"},
    {"discord.com", "/api/oauth2"},
    {"www.linkedin.com", "/oauth"},
    {"slack.com", "/oauth"},
    {"slack.com", "/openid"},
    {"www.amazon.com", "/ap/oa"},
    {"www.paypal.com", "/connect"},
    {"www.paypal.com", "/signin/authorize"},
    {"steamcommunity.com", "/openid"},
    {".firebaseapp.com", "/__/auth/handler"},
    {".web.app", "/__/auth/handler"},
    {".auth0.com", "/authorize"},
}};

struct ContentViewOptions {
  std::string youtube_quality;
  std::string_view preload = "standard";  // "off", "standard" or "full"
  std::span<const std::string_view> sign_in_hosts = kSignInHosts;
  std::span<const std::pair<std::string_view, std::string_view>> sign_in_paths = kSignInPaths;
  std::uint32_t inset = 0;  // physical pixels of the page's top that the floating chrome covers
  bool cosmetic = false;
  bool youtube_background = false;
  bool youtube_skip_ads = false;
  bool youtube_hide_shorts = false;
  bool youtube_hide_end_cards = false;
  bool youtube_theater = false;
  bool smooth_scroll = false;
  bool link_preview = false;
  bool peek = false;
  bool quick_look = false;  // the page is shown in a peek window
};

// The compact JSON of the page configuration.
std::string page_config_json(const ContentViewOptions& options);

// An embedded page script ("scripts/....js") with the pieces it shares with others spliced in;
// empty when there is none.
std::string embedded_page_script(std::string_view path);

// The page helper script with its configuration filled in.
std::string page_helper_script(const ContentViewOptions& options);

// The script that hands a running page its new configuration.
std::string push_page_config(const ContentViewOptions& options);

}  // namespace talvo_browser::win::content
