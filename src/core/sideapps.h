#pragma once
// The web apps that can be pinned to the side panel: the preset table and the host rule
// that names an app after its address.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings.h"

namespace talvo_browser::core::sideapps {

struct SideAppPreset {
  std::string_view id;
  std::string_view name;
  std::string_view url;       // the https address of the service's web client
  std::string_view category;  // "chat", "music", "social" or "work"
};

inline constexpr std::array<SideAppPreset, 16> kPresets = {{
    {"messenger", "Messenger", "https://www.messenger.com/", "chat"},
    {"zalo", "Zalo", "https://chat.zalo.me/", "chat"},
    {"telegram", "Telegram", "https://web.telegram.org/a/", "chat"},
    {"whatsapp", "WhatsApp", "https://web.whatsapp.com/", "chat"},
    {"discord", "Discord", "https://discord.com/app", "chat"},
    {"spotify", "Spotify", "https://open.spotify.com/", "music"},
    {"ytmusic", "YouTube Music", "https://music.youtube.com/", "music"},
    {"soundcloud", "SoundCloud", "https://soundcloud.com/", "music"},
    {"zingmp3", "Zing MP3", "https://zingmp3.vn/", "music"},
    {"facebook", "Facebook", "https://www.facebook.com/", "social"},
    {"instagram", "Instagram", "https://www.instagram.com/", "social"},
    {"tiktok", "TikTok", "https://www.tiktok.com/", "social"},
    {"x", "X", "https://x.com/", "social"},
    {"gmail", "Gmail", "https://mail.google.com/", "work"},
    {"calendar", "Lịch Google", "https://calendar.google.com/", "work"},
    {"notion", "Notion", "https://www.notion.so/", "work"},
}};

// What a side app's page title says is unread: a count, or a marker without one.
struct TitleBadge {
  std::uint32_t unread = 0;
  bool dot = false;
  friend bool operator==(const TitleBadge&, const TitleBadge&) = default;
};

// The first rule that finds a count in the trimmed title wins: a leading "(3) Inbox",
// "(99+) Chats" (one more) or "(12 tin mới) Zalo"; for the mail preset's host, "Inbox (4) -
// name"; a trailing "Discord (2)". Without one, a title starting with "*", "•", "●" or "🔴"
// and a space is a dot.
TitleBadge unread_from_title(std::string_view title, std::string_view configured_url);

// The preset with exactly this id (case counts).
std::optional<SideAppPreset> preset(std::string_view id);

// The host of the address as the URL parser writes it, one leading "www." removed; empty
// when the text does not parse as a URL on its own or has no host.
std::string host_without_www(std::string_view url);

// The most apps the panel holds.
inline constexpr std::size_t kMaxApps = 12;

// The entry that adding a preset (by id) or an address would append to the list, or the
// refusal shown to the user: the list is full, the preset is already there, the address is
// not a web address, or the address is already there. A preset id naming no preset is
// ignored. The id comes from the host ("-2", "-3", ... when taken), the name is the given one
// trimmed and cut to 40 characters, else the host. The list itself is left alone.
std::expected<settings::SideApp, std::string> add_app(const std::optional<std::string>& preset_id,
                                                      const std::optional<std::string>& name,
                                                      const std::optional<std::string>& address,
                                                      const std::vector<settings::SideApp>& list);

// Moves the entry with the id by delta places, clamped to the ends; true when the list changed.
bool move_app(std::vector<settings::SideApp>& list, std::string_view id, std::int32_t delta);

// Whether the settings keep this side app, asked in list order with one `seen` list for the
// pass: its id must not be white space alone nor repeat an earlier kept id (compared as
// written), and its address must be a web address. A kept app's id joins `seen`.
bool unique_name(std::vector<std::string>& seen, const settings::SideApp& app);

}  // namespace talvo_browser::core::sideapps
