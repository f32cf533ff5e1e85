/*
 * Holds one macro list of the settings keys and derives from it the name table, the access by
 * index and the walk over the members, so that these cannot disagree on the order. A reader turns
 * a key name or an array position into an index, and visit_key turns that index into the typed
 * member. The order is part of the array form: inserting or moving a key in the middle changes
 * what each later position means.
 */
#pragma once
// The 83 settings keys in declaration order: the order of settings.json, of the array
// form and of the key indexes (tabLayout 0 ... onboarded 82; 83 is every other key).

#include <array>
#include <cstddef>
#include <string_view>

#include "core/settings/settings.h"

namespace talvo_browser::core::settings {

// X(json key, member of Settings), in declaration order.
#define TALVO_SETTINGS_KEYS(X)                                    \
  X("tabLayout", tab_layout)                                      \
  X("sidebarWidth", sidebar_width)                                \
  X("sidebarCollapsed", sidebar_collapsed)                        \
  X("theme", theme)                                               \
  X("glass", glass)                                               \
  X("accent", accent)                                             \
  X("tabPreviews", tab_previews)                                  \
  X("thumbnails", thumbnails)                                     \
  X("tabMemory", tab_memory)                                      \
  X("linkPreviews", link_previews)                                \
  X("mediaDownload", media_download)                              \
  X("devTools", dev_tools)                                        \
  X("smallWindowLinks", small_window_links)                       \
  X("peekShiftClick", peek_shift_click)                           \
  X("framesOffRuntime", frames_off_runtime)                       \
  X("motion", motion)                                             \
  X("smoothScroll", smooth_scroll)                                \
  X("showHomeButton", show_home_button)                           \
  X("showBookmarksBar", show_bookmarks_bar)                       \
  X("ambientChrome", ambient_chrome)                              \
  X("floatChrome", float_chrome)                                  \
  X("floatMigrated", float_migrated)                              \
  X("groupByProfile", group_by_profile)                           \
  X("profileSpaces", profile_spaces)                              \
  X("compact", compact)                                           \
  X("urlDisplay", url_display)                                    \
  X("tabTint", tab_tint)                                          \
  X("splitView", split_view)                                      \
  X("searchEngine", search_engine)                                \
  X("startup", startup)                                           \
  X("homepage", homepage)                                         \
  X("adblock", adblock)                                           \
  X("cosmeticFiltering", cosmetic_filtering)                      \
  X("blockThirdPartyCookies", block_third_party_cookies)          \
  X("blockCookieBanners", block_cookie_banners)                   \
  X("httpsOnly", https_only)                                      \
  X("globalPrivacyControl", global_privacy_control)               \
  X("savePasswords", save_passwords)                              \
  X("autofill", autofill)                                         \
  X("trackingPrevention", tracking_prevention)                    \
  X("filterLists", filter_lists)                                  \
  X("shieldExceptions", shield_exceptions)                        \
  X("downloadDir", download_dir)                                  \
  X("askDownload", ask_download)                                  \
  X("hiddenElements", hidden_elements)                            \
  X("boosts", boosts)                                             \
  X("spaces", spaces)                                             \
  X("popupAllow", popup_allow)                                    \
  X("newtabBg", newtab_bg)                                        \
  X("newtabDim", newtab_dim)                                      \
  X("newtabShortcuts", newtab_shortcuts)                          \
  X("newtabStats", newtab_stats)                                  \
  X("newtabNews", newtab_news)                                    \
  X("newsSources", news_sources)                                  \
  X("readerSize", reader_size)                                    \
  X("readerTheme", reader_theme)                                  \
  X("readerFont", reader_font)                                    \
  X("lastFilterUpdate", last_filter_update)                       \
  X("lastRunVersion", last_run_version)                           \
  X("autoUpdate", auto_update)                                    \
  X("lastUpdateCheck", last_update_check)                         \
  X("updateFeed", update_feed)                                    \
  X("youtubeBackground", youtube_background)                      \
  X("youtubeSkipAds", youtube_skip_ads)                           \
  X("youtubeHideShorts", youtube_hide_shorts)                     \
  X("youtubeHideEndCards", youtube_hide_end_cards)                \
  X("youtubeQuality", youtube_quality)                            \
  X("youtubeTheater", youtube_theater)                            \
  X("timeLimits", time_limits)                                    \
  X("timeLimitsOn", time_limits_on)                               \
  X("miniPlayerPos", mini_player_pos)                             \
  X("sideApps", side_apps)                                        \
  X("sidePanelWidth", side_panel_width)                           \
  X("sideLastApp", side_last_app)                                 \
  X("sideAutoload", side_autoload)                                \
  X("showSideButton", show_side_button)                           \
  X("preload", preload)                                           \
  X("sleepingTabs", sleeping_tabs)                                \
  X("sleepAfterMinutes", sleep_after_minutes)                     \
  X("autoSync", auto_sync)                                        \
  X("syncSource", sync_source)                                    \
  X("window", window)                                             \
  X("onboarded", onboarded)

// Must be changed together with the list. With more keys than this the name table does not
// compile; with fewer it does, and the spare entries at its end are empty names.
inline constexpr std::size_t kKeyCount = 83;
// The index of every key that the record does not have.
inline constexpr std::size_t kUnknownKey = kKeyCount;

// Keeps the name and drops the member. The comma after each name makes the expansion an
// initializer list, in which a comma after the last name is allowed.
#define TALVO_SETTINGS_KEY_NAME_(name, member) name,
inline constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    TALVO_SETTINGS_KEYS(TALVO_SETTINGS_KEY_NAME_)};
#undef TALVO_SETTINGS_KEY_NAME_

// The index of the key (0 to 82), or kUnknownKey. Exact bytes: case counts, no trimming.
std::size_t settings_key_index(std::string_view key);

// Finds a name by a linear scan of the table: "theme" gives 3, while "Theme" matches nothing and
// gives 83. Being constexpr, it can also be evaluated at compile time.
constexpr std::size_t key_position(std::string_view name) {
  for (std::size_t i = 0; i < kKeyCount; ++i)
    if (kKeyNames[i] == name) return i;
  return kUnknownKey;
}

// The array form lists the values by position and can leave out only a tail. The keys of
// the tail keep their defaults, except these two: an array that ends before floatMigrated
// reads it as false (so the float-chrome migration runs), one that ends before
// lastRunVersion reads it as empty.
inline void fill_absent_positions(Settings& settings, std::size_t first_absent) {
  // The argument is the number of values the array held, which is also the index of the first
  // missing one. floatMigrated is at 21: an array of 21 values ends just before it and gets false,
  // one of 22 keeps the value it brought. The name must match the list exactly, as an unknown one
  // yields 83 and the reset would then hit every short array.
  if (first_absent <= key_position("floatMigrated")) settings.float_migrated = false;
  // lastRunVersion is at 58, so the two resets are independent: an array of 30 values keeps its
  // floatMigrated and still gets an empty version here.
  if (first_absent <= key_position("lastRunVersion")) settings.last_run_version.clear();
}

// Calls f(member) for the key at `index` (0 to 82) of the record.
template <class S, class F>
void visit_key(S& settings, std::size_t index, F&& f) {
  // Counts the keys passed so far. Each expanded line compares it with the index and then raises
  // it, so index 3 fails on three lines and stops at the theme member.
  std::size_t i = 0;
// The return leaves visit_key itself, so at most one member is visited, and the cast drops
// whatever f returns; a caller that needs a result must have f store it.
#define TALVO_SETTINGS_VISIT_(name, member) \
  if (i++ == index) return static_cast<void>(f(settings.member));
  // Every line is compiled whatever the index, so f must accept the type of each member, usually
  // as a generic lambda. An index of 83 or more falls through and f is not called.
  TALVO_SETTINGS_KEYS(TALVO_SETTINGS_VISIT_)
#undef TALVO_SETTINGS_VISIT_
}

// Calls f(name, member) for every key of the record, in declaration order.
template <class S, class F>
void for_each_key(S& settings, F&& f) {
// The same f is called for each member in turn and is not forwarded, so state it gathers carries
// over from key to key.
#define TALVO_SETTINGS_EACH_(name, member) f(std::string_view(name), settings.member);
  TALVO_SETTINGS_KEYS(TALVO_SETTINGS_EACH_)
#undef TALVO_SETTINGS_EACH_
}

}  // namespace talvo_browser::core::settings
