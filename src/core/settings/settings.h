#pragma once
// The user's settings: one plain record of 83 keys. Every key always holds a value; the
// readers supply the defaults of Settings::defaults() for keys a file leaves out, and the
// sanitizer keeps the limited keys inside their limits.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/news/news.h"
#include "core/spaces.h"
#include "core/version.h"

namespace talvo_browser::core::settings {

// ---- Enumerations. Stored as the strings of their names; variant 0 is the first name.

enum class TabLayout : std::uint8_t { Horizontal, Vertical, Unified };
enum class Theme : std::uint8_t { System, Light, Dark };
enum class GlassEffect : std::uint8_t { Auto, Acrylic, Mica, Blur, None };
enum class UrlDisplay : std::uint8_t { Short, Full };
enum class Startup : std::uint8_t { Restore, Newtab };
enum class Preload : std::uint8_t { Off, Standard, Full };
enum class TrackingPrevention : std::uint8_t { None, Basic, Balanced, Strict };

// The names of an enumeration in declaration order, and the record name its readers
// expect ("TabLayout").
template <class E>
struct EnumNames;

template <>
struct EnumNames<TabLayout> {
  static constexpr std::string_view type = "TabLayout";
  static constexpr std::array<std::string_view, 3> names = {"horizontal", "vertical", "unified"};
};
template <>
struct EnumNames<Theme> {
  static constexpr std::string_view type = "Theme";
  static constexpr std::array<std::string_view, 3> names = {"system", "light", "dark"};
};
template <>
struct EnumNames<GlassEffect> {
  static constexpr std::string_view type = "GlassEffect";
  static constexpr std::array<std::string_view, 5> names = {"auto", "acrylic", "mica", "blur", "none"};
};
template <>
struct EnumNames<UrlDisplay> {
  static constexpr std::string_view type = "UrlDisplay";
  static constexpr std::array<std::string_view, 2> names = {"short", "full"};
};
template <>
struct EnumNames<Startup> {
  static constexpr std::string_view type = "Startup";
  static constexpr std::array<std::string_view, 2> names = {"restore", "newtab"};
};
template <>
struct EnumNames<Preload> {
  static constexpr std::string_view type = "Preload";
  static constexpr std::array<std::string_view, 3> names = {"off", "standard", "full"};
};
template <>
struct EnumNames<TrackingPrevention> {
  static constexpr std::string_view type = "TrackingPrevention";
  static constexpr std::array<std::string_view, 4> names = {"none", "basic", "balanced", "strict"};
};

template <class E>
constexpr std::string_view enum_name(E value) {
  return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

// The glass effect as log lines write it: "Auto", "Acrylic", "Mica", "Blur", "None".
std::string_view display_name(GlassEffect effect);

// ---- Nested records, fields in declaration order (also their JSON order).

// A daily limit for one site.
struct TimeLimit {
  std::string host;
  std::uint32_t minutes = 0;
  friend bool operator==(const TimeLimit&, const TimeLimit&) = default;
};

// A site's style boost.
struct Boost {
  bool on = true;
  std::string font;  // "", "serif", "sans" or "mono"
  std::string look;  // "", "dark", "warm" or "gray"
  std::string css;   // the site's own style sheet
  friend bool operator==(const Boost&, const Boost&) = default;

  // Keeps font and look to their words and cuts css to 20000 bytes (sanitize.cpp).
  void sanitize();
};

using Space = spaces::Space;

// A web app pinned in the side panel.
struct SideApp {
  std::string id;
  std::string name;
  std::string url;
  friend bool operator==(const SideApp&, const SideApp&) = default;
};

// Placement of the main window; x = y = -1 means that no position is stored.
struct WindowState {
  std::int32_t x = -1;
  std::int32_t y = -1;
  std::uint32_t width = 1280;
  std::uint32_t height = 820;
  bool maximized = false;
  friend bool operator==(const WindowState&, const WindowState&) = default;
};

// The other browser's profile that the automatic import reads.
struct SyncSource {
  std::string browser;
  std::string profile_path;
  std::string target_profile;
  bool bookmarks = false;
  bool history = false;
  friend bool operator==(const SyncSource&, const SyncSource&) = default;
  SyncSource clone() const { return *this; }
};

// Where the mini player window was last placed.
struct MiniPlayerPos {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const MiniPlayerPos&, const MiniPlayerPos&) = default;
};

// Maps keyed by host are kept and walked in byte order of the host.
using HostSelectors = std::map<std::string, std::vector<std::string>>;
using HostBoosts = std::map<std::string, Boost>;

// The ids of the filter-list catalogue's entries that are on by default, in catalogue order.
std::vector<std::string> default_filter_lists();
// The presets "messenger", "zalo", "telegram" and "spotify", in this order.
std::vector<SideApp> default_side_apps();

// ---- The record. Members are in the key order of settings.json (see keys.h); each
// initialiser is the key's default, so Settings{} equals Settings::defaults().

struct Settings {
  TabLayout tab_layout = TabLayout::Horizontal;
  std::uint32_t sidebar_width = 264;
  bool sidebar_collapsed = false;
  Theme theme = Theme::System;
  GlassEffect glass = GlassEffect::Auto;
  std::string accent = "#3A7BD5";
  bool tab_previews = true;
  bool thumbnails = true;
  bool tab_memory = true;
  bool link_previews = true;
  bool media_download = true;
  bool dev_tools = false;
  bool small_window_links = true;
  bool peek_shift_click = true;
  // The runtime version under which per-tab process attribution crashed; empty means on.
  std::string frames_off_runtime;
  bool motion = true;
  bool smooth_scroll = true;
  bool show_home_button = true;
  bool show_bookmarks_bar = false;
  bool ambient_chrome = true;
  bool float_chrome = true;
  bool float_migrated = true;
  bool group_by_profile = true;
  bool profile_spaces = true;
  bool compact = false;
  UrlDisplay url_display = UrlDisplay::Short;
  bool tab_tint = true;
  bool split_view = true;
  std::string search_engine = "google";
  Startup startup = Startup::Restore;
  std::string homepage = "talvo://newtab";
  bool adblock = true;
  bool cosmetic_filtering = true;
  bool block_third_party_cookies = true;
  bool block_cookie_banners = true;
  bool https_only = true;
  bool global_privacy_control = true;
  bool save_passwords = true;
  bool autofill = true;
  TrackingPrevention tracking_prevention = TrackingPrevention::Strict;
  std::vector<std::string> filter_lists = default_filter_lists();
  std::vector<std::string> shield_exceptions;
  std::string download_dir;  // empty: the system's Downloads folder
  bool ask_download = false;
  HostSelectors hidden_elements;
  HostBoosts boosts;
  std::vector<Space> spaces;
  std::vector<std::string> popup_allow;
  std::string newtab_bg = "default";
  std::uint32_t newtab_dim = 25;
  bool newtab_shortcuts = true;
  bool newtab_stats = true;
  bool newtab_news = true;
  std::vector<std::string> news_sources = news::default_sources();
  std::uint32_t reader_size = 20;
  std::string reader_theme = "auto";
  std::string reader_font = "serif";
  std::uint64_t last_filter_update = 0;
  std::string last_run_version = std::string(kVersion);
  bool auto_update = true;
  std::uint64_t last_update_check = 0;
  std::string update_feed;  // empty: the built-in manifest
  bool youtube_background = true;
  bool youtube_skip_ads = true;
  bool youtube_hide_shorts = false;
  bool youtube_hide_end_cards = false;
  std::string youtube_quality = "auto";
  bool youtube_theater = false;
  std::vector<TimeLimit> time_limits;
  bool time_limits_on = true;
  std::optional<MiniPlayerPos> mini_player_pos;
  std::vector<SideApp> side_apps = default_side_apps();
  std::uint32_t side_panel_width = 380;
  std::string side_last_app;
  bool side_autoload = false;
  bool show_side_button = true;
  Preload preload = Preload::Standard;
  bool sleeping_tabs = true;
  std::uint32_t sleep_after_minutes = 30;
  bool auto_sync = false;
  std::optional<SyncSource> sync_source;
  WindowState window;
  bool onboarded = false;

  friend bool operator==(const Settings&, const Settings&) = default;

  // The record with every default, the default lists built afresh.
  static Settings defaults() { return Settings{}; }
  // An independent deep copy.
  Settings clone() const { return *this; }
};

}  // namespace talvo_browser::core::settings
