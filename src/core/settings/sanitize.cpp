/*
 * Repairs a Settings record in place and reports nothing about what it changed. The entry point at
 * the end goes through the limited members and hands each to a small helper that clamps a number,
 * swaps an unknown word for a fallback, filters a list or resets a text. The steps work on
 * separate members; order matters inside the helpers, where bad entries are removed before a list
 * is cut to its size, so that they do not take the places of good ones.
 */
#include "core/settings/sanitize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/boosts.h"
#include "core/filters/catalogue.h"
#include "core/limits.h"
#include "core/news/news.h"
#include "core/omnibox.h"
#include "core/settings/site_lists.h"
#include "core/sideapps.h"
#include "core/text.h"
#include "core/unicode.h"

namespace talvo_browser::core::settings {

namespace {

template <std::size_t N>
bool one_of(std::string_view value, const std::array<std::string_view, N>& allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// The comparison is exact, case included. The fallback is stored unchecked, so it has to be in the
// list itself, as it is in each call below.
template <std::size_t N>
void keep_one_of(std::string& value, const std::array<std::string_view, N>& allowed, std::string_view fallback) {
  if (!one_of(value, allowed)) value = std::string(fallback);
}

// Whether a table of the program's known entries (search engines, news sources) has this id.
template <class Table>
bool has_id(const Table& table, std::string_view id) {
  return std::any_of(table.begin(), table.end(), [&](const auto& entry) { return entry.id == id; });
}

void clamp(std::uint32_t& value, std::uint32_t low, std::uint32_t high) { value = std::clamp(value, low, high); }

// Empty, or white space only. A text that begins with an ASCII character other than white
// space is answered at once, without a walk over a long selector.
bool is_blank(std::string_view text) {
  if (!text.empty()) {
    auto first = static_cast<unsigned char>(text.front());
    // 0x09 to 0x0D are tab through carriage return. A byte of 0x80 or more may begin a white space
    // character outside ASCII, so it goes on to the full trim.
    if (first < 0x80 && first != ' ' && (first < 0x09 || first > 0x0D)) return false;
  }
  return unicode::trim_white_space(text).empty();
}

// Blank entries dropped, the rest sorted by bytes without repeats.
void clean_host_list(std::vector<std::string>& hosts) {
  std::erase_if(hosts, [](const std::string& h) { return is_blank(h); });
  // std::unique removes only neighbouring repeats, so the sort has to come first.
  std::sort(hosts.begin(), hosts.end());
  hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
}

// Keeps the order and compares neighbours only: a, a, b, a becomes a, b, a.
void drop_adjacent_repeats(std::vector<std::string>& list) {
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

// One leading plus sign is allowed and leading zeros pass; an empty text or a lone "+" fails.
bool is_u64_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying, since unsigned arithmetic would wrap silently. For
    // 18446744073709551615 the last step has value 1844674407370955161 and digit 5, and the limit
    // is the same number, so it passes; with a last digit of 6 the limit is one lower and the text
    // is refused.
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

constexpr std::array<std::string_view, 6> kWallpapers = {"talvo-pond",   "sunset-sea",    "moon-night",
                                                         "talvo-leaves", "rice-terraces", "misty-mountains"};

bool is_accepted_colour(std::string_view text) { return is_hex_color(text) && !is_purple(text); }

// The offsets 3, 6 and 7 are the lengths of the prefixes. A bare prefix such as "custom:" leaves
// an empty rest, which each of the three checks refuses.
bool is_newtab_bg(std::string_view bg) {
  if (bg == "default") return true;
  if (bg.starts_with("wp:")) return one_of(bg.substr(3), kWallpapers);
  if (bg.starts_with("color:")) return is_accepted_colour(bg.substr(6));
  if (bg.starts_with("custom:")) return is_u64_decimal(bg.substr(7));
  return false;
}

void sanitize_boosts(HostBoosts& boosts) {
  std::erase_if(boosts, [](const auto& entry) {
    // A host must already be in the form site_key gives it. One that site_key would rewrite is
    // dropped, not renamed, so two spellings never compete for one entry.
    auto key = boosts::site_key(entry.first);
    return !key || *key != entry.first;
  });
  // Surplus boosts go from the front of the map, which is byte order of the host: of 302 entries,
  // the two lowest hosts are lost.
  for (auto& [host, boost] : boosts) boost.sanitize();
  while (boosts.size() > kMaxBoosts) boosts.erase(boosts.begin());
}

void sanitize_side_apps(std::vector<SideApp>& apps) {
  std::vector<std::string> seen;
  std::erase_if(apps, [&](const SideApp& app) { return !sideapps::unique_name(seen, app); });
  if (apps.size() > kMaxSideApps) apps.resize(kMaxSideApps);
  for (SideApp& app : apps)
    if (is_blank(app.name)) app.name = sideapps::host_without_www(app.url);
}

// Each host is replaced by its key before the test for repeats, so two spellings with the same key
// count as one. Hosts without a key are dropped.
void sanitize_time_limits(std::vector<TimeLimit>& limits) {
  std::set<std::string, std::less<>> seen;
  std::erase_if(limits, [&](TimeLimit& limit) {
    auto key = limits::host_key(limit.host);
    if (!key) return true;
    limit.host = std::move(*key);
    return !seen.insert(limit.host).second;
  });
  if (limits.size() > kMaxTimeLimits) limits.resize(kMaxTimeLimits);
}

// An existing folder named by an absolute path (links followed); a relative path would
// depend on the working directory of the moment, so it is no folder here.
void sanitize_download_dir(std::string& dir) {
  // Only the checks use the trimmed text; a folder that passes them is left as written. A blank
  // text returns early and is also left alone.
  std::string_view trimmed = unicode::trim_white_space(dir);
  if (trimmed.empty()) return;
  std::filesystem::path path(trimmed);
  // With an error code, is_directory answers false for a folder it cannot examine, where the other
  // overload would throw.
  std::error_code ec;
  if (!path.is_absolute() || !std::filesystem::is_directory(path, ec)) dir.clear();
}

// The Home button opens this address, so it is kept to what the address bar opens as a
// page: an internal page, or a web address. Anything else (a script or file address)
// goes back to the default.
void sanitize_homepage(std::string& homepage) {
  std::string_view trimmed = unicode::trim_white_space(homepage);
  if (trimmed.empty()) return;
  // The cast matters: where char is signed, bytes of 0x80 and above are negative and would count
  // as being at or below 0x20.
  if (trimmed.starts_with("talvo://") &&
      std::none_of(trimmed.begin(), trimmed.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
    return;
  if (omnibox::normalize_web_url(trimmed)) return;
  homepage = std::string(kDefaultHomepage);
}

// Filter list ids name files of the filter folder, so only the catalogue's ids are kept.
void sanitize_filter_lists(std::vector<std::string>& ids) {
  std::erase_if(ids, [](const std::string& id) { return !filters::catalogue_entry(id); });
}

void sanitize_hidden_elements(HostSelectors& hidden) {
  for (auto it = hidden.begin(); it != hidden.end();) {
    std::vector<std::string>& selectors = it->second;
    // Overlong selectors are dropped whole, since a cut one would be a different selector. This
    // runs before the removal of repeats because it can bring equal ones together: ".ad", "",
    // ".ad" ends as a single ".ad".
    std::erase_if(selectors, [](const std::string& s) { return is_blank(s) || s.size() > kMaxSelectorBytes; });
    drop_adjacent_repeats(selectors);
    if (selectors.size() > kMaxHiddenPerHost) selectors.resize(kMaxHiddenPerHost);
    if (it->first.empty() || selectors.empty())
      it = hidden.erase(it);
    else
      ++it;
  }
}

}  // namespace

bool is_hex_color(std::string_view text) { return spaces::is_hex_color(text); }

// The form check comes first because the digits are then read at fixed positions 1 to 6. A
// malformed text therefore gives false, so a false result alone does not mean a usable colour.
bool is_purple(std::string_view text) {
  if (!is_hex_color(text)) return false;
  auto component = [&](std::size_t at) {
    auto hex = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    return static_cast<float>(hex(text[at]) * 16 + hex(text[at + 1])) / 255.0f;
  };
  float r = component(1), g = component(3), b = component(5);
  float max = std::max({r, g, b}), min = std::min({r, g, b});
  float chroma = max - min;
  // Near-greys have no clear hue. Leaving here also keeps the divisions below away from a chroma
  // of zero.
  if (chroma < 0.08f) return false;
  float hue;
  if (r == max)
    hue = std::fmod((g - b) / chroma, 6.0f);
  else if (g == max)
    hue = (b - r) / chroma + 2.0f;
  else
    hue = (r - g) / chroma + 4.0f;
  float degrees = hue * 60.0f;
  // std::fmod keeps the sign of its first argument, so a red maximum with more blue than green
  // gives a negative angle. #800080 has hue -1, which is -60 degrees and becomes 300, inside the
  // range; #3A7BD5 comes to about 215 and stays outside.
  if (degrees < 0.0f) degrees += 360.0f;
  return degrees >= 255.0f && degrees <= 325.0f;
}

void Boost::sanitize() {
  static constexpr std::array<std::string_view, 4> kFonts = {"", "serif", "sans", "mono"};
  static constexpr std::array<std::string_view, 4> kLooks = {"", "dark", "warm", "gray"};
  keep_one_of(font, kFonts, "");
  keep_one_of(look, kLooks, "");
  // A cut at a fixed byte could split a multi-byte character, so floor_char_boundary picks the
  // place.
  if (css.size() > kMaxBoostCss) css.resize(text::floor_char_boundary(css, kMaxBoostCss));
}

void sanitize(Settings& s) {
  static constexpr std::array<std::string_view, 7> kQualities = {"auto", "2160", "1440", "1080",
                                                                 "720",  "480",  "360"};
  static constexpr std::array<std::string_view, 4> kReaderThemes = {"auto", "light", "dark", "sepia"};
  static constexpr std::array<std::string_view, 2> kReaderFonts = {"serif", "sans"};

  clamp(s.sidebar_width, kSidebarWidthMin, kSidebarWidthMax);
  spaces::dedupe_spaces(s.spaces);
  sanitize_boosts(s.boosts);
  sanitize_side_apps(s.side_apps);
  sanitize_time_limits(s.time_limits);
  keep_one_of(s.youtube_quality, kQualities, "auto");
  clamp(s.side_panel_width, kSidePanelWidthMin, kSidePanelWidthMax);
  clamp(s.sleep_after_minutes, kSleepAfterMin, kSleepAfterMax);
  if (!has_id(omnibox::kSearchEngines, s.search_engine)) s.search_engine = "google";
  if (!is_accepted_colour(s.accent)) s.accent = std::string(kDefaultAccent);
  clamp(s.window.width, kWindowWidthMin, kWindowSideMax);
  clamp(s.window.height, kWindowHeightMin, kWindowSideMax);
  clean_host_list(s.shield_exceptions);
  if (!s.update_feed.empty() && !s.update_feed.starts_with("https://")) s.update_feed.clear();
  sanitize_download_dir(s.download_dir);
  clean_host_list(s.popup_allow);
  s.newtab_dim = std::min(s.newtab_dim, kNewtabDimMax);
  if (!is_newtab_bg(s.newtab_bg)) s.newtab_bg = "default";
  // Unknown ids go first, so that repeats they kept apart become neighbours for the next step. The
  // order of the sources is kept, unlike that of the host lists.
  std::erase_if(s.news_sources, [](const std::string& id) { return !has_id(news::kSources, id); });
  drop_adjacent_repeats(s.news_sources);
  clamp(s.reader_size, kReaderSizeMin, kReaderSizeMax);
  keep_one_of(s.reader_theme, kReaderThemes, "auto");
  keep_one_of(s.reader_font, kReaderFonts, "serif");
  sanitize_hidden_elements(s.hidden_elements);
  sanitize_filter_lists(s.filter_lists);
  sanitize_homepage(s.homepage);
}

}  // namespace talvo_browser::core::settings
