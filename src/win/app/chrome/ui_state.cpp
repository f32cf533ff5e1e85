/*
 * Builds the JSON message that one window's shell page draws from, and decides when the next push
 * of it is due. build_ui_state lets build_ui_state_rest assemble every key but "tabs" and then
 * adds one ui_tab_json entry per tab. The helpers in the unnamed namespace each turn part of
 * UiInputs into one nested value; they dereference the settings unchecked, so build_ui_state_rest
 * puts defaults in place of null pointers before it calls them. ui_push_due stands apart: it works
 * on flags and times alone and keeps no state between calls.
 */
#include "win/app/chrome/ui_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/extensions/download.h"
#include "core/extensions/install.h"
#include "core/json/json.h"
#include "core/omnibox.h"
#include "core/privacy.h"
#include "core/settings/site_lists.h"
#include "core/settings/value.h"
#include "core/text.h"
#include "core/unicode.h"
#include "win/app/chrome/messages.h"
#include "win/content/security.h"
#include "win/state/split_view.h"
#include "win/state/state.h"
#include "win/sys/icon_paths.h"
#include "win/state/usage.h"

namespace talvo_browser::win::app {
namespace {

using core::json::Value;
using core::settings::Settings;
using core::tabs::Tab;

// Caps the top-level bookmarks copied for the bar, so a very large collection does not swell the
// message.
constexpr std::size_t kBarNodes = 80;
// Applies only when nothing but the privacy counters changed; a dirty UI follows the shorter
// spacing below.
constexpr auto kCounterPushEvery = std::chrono::seconds(1);
// Changes that come in a burst (hundreds of tabs opened, each in a handling of its own, and
// then their pages loading) go out together: a push costs in proportion to the tabs, so a push
// per change would cost the square of them. After a push the next waits a frame, or three
// times as long as that push took (so pushing keeps to a quarter of the UI thread), at most a
// second.
constexpr auto kChangePushSpacing = std::chrono::milliseconds(16);
constexpr auto kLongestPushSpacing = std::chrono::seconds(1);
constexpr int kPushCostTimes = 3;

// JSON has no notation for NaN or infinity, so such a value goes out as null.
Value finite_or_null(double v) { return std::isfinite(v) ? Value(v) : Value(nullptr); }

std::string valid(std::string_view text) {
  return core::unicode::is_valid_utf8(text) ? std::string(text) : core::unicode::lossy_utf8(text);
}

// Texts reach the message from pages (titles), files (names) and the engine; any ill-formed
// byte would make the whole message unwritable.
void make_texts_valid(Value& v) {
  // The string is repaired in place through a reference, and only when it is ill-formed, so valid
  // text costs a check and no copy.
  if (v.is_string()) {
    auto& s = v.get_ref<std::string&>();
    if (!core::unicode::is_valid_utf8(s)) s = core::unicode::lossy_utf8(s);
  } else if (v.is_array()) {
    for (auto& e : v) make_texts_valid(e);
  } else if (v.is_object()) {
    // A key cannot be changed while the object is walked, so the first pass repairs the values and
    // only notes whether some key is bad.
    bool keys_valid = true;
    for (auto& [k, e] : v.items()) {
      if (!core::unicode::is_valid_utf8(k)) keys_valid = false;
      make_texts_valid(e);
    }
    if (!keys_valid) {
      // Rebuilt only for a bad key. The values were repaired above and are just moved over. Two
      // bad keys that repair to the same text become one entry, and the later one wins.
      Value fixed = Value::object();
      for (auto& [k, e] : v.items()) fixed[core::unicode::lossy_utf8(k)] = std::move(e);
      v = std::move(fixed);
    }
  }
}

// Keeps the divisions by the scale away from zero, negative, infinite and NaN divisors.
double scale_of(double s) { return std::isfinite(s) && s > 0 ? s : 1.0; }

bool shield_applies(const Settings& settings, std::string_view host) {
  const std::string key(core::text::without_www(host, core::text::WwwLabels::Every));
  return std::find(settings.shield_exceptions.begin(), settings.shield_exceptions.end(), key) ==
         settings.shield_exceptions.end();
}

// Tries three sources in turn: the report kept for this tab id, a report derived from the URL
// alone, and a default record. A kept report that does not parse falls through to the second.
Value security_json(const UiInputs& in, const Tab& tab) {
  std::optional<content::PageSecurity> record;
  if (in.security) {
    auto it = in.security->find(tab.id);
    if (it != in.security->end()) record = content::security_info_json(it->second.json);
  }
  if (!record) record = content::security_info_json(content::security_report(tab.url, ""));
  if (!record) record = content::PageSecurity{};
  // The record is serialized to text and parsed back to become a Value; if that fails, the shell
  // still gets an object with a "level".
  auto parsed = core::json::parse(content::serialize_security_info(*record));
  return parsed ? *parsed : Value{{"level", "unknown"}};
}

std::span<const core::extensions::Extension> extensions_of(const UiInputs& in, std::string_view profile) {
  // Calling an empty std::function throws, so an unset provider is answered with an empty span
  // first.
  if (!in.extensions) return {};
  return in.extensions(profile);
}

// The store page's extension name: the title up to its first " - ", trimmed.
std::string store_name(std::string_view title) {
  // Without a " - " the find gives npos, and substr then takes the whole title. "Dark Mode -
  // Store" yields "Dark Mode".
  const std::size_t cut = title.find(" - ");
  return std::string(core::unicode::trim_white_space(title.substr(0, cut)));
}

// Null unless the tab shows a store page outside incognito.
Value store_offer(const UiInputs& in, const Tab& tab) {
  if (tab.incognito) return nullptr;
  auto id = core::extensions::parse_store_url(tab.url);
  if (!id) return nullptr;
  bool installed = false;
  // Only the tab's own profile is searched, so an extension installed in another profile still
  // counts as not installed here.
  for (const auto& e : extensions_of(in, tab.profile)) installed = installed || e.id == *id;
  return Value{
      {"id", *id}, {"installed", installed}, {"busy", in.store_install_busy}, {"name", store_name(valid(tab.title))}};
}

Value ambient_of(const UiInputs& in, const Tab& tab, bool float_shown) {
  const Settings& s = *in.settings;
  // Each of these conditions alone turns the ambient image off; a thumb of 0 counts as having no
  // picture.
  if (!s.ambient_chrome || float_shown || !s.thumbnails || is_internal_page(tab.url) || in.safe_mode ||
      tab.thumb == 0 || tab.sleeping) {
    return nullptr;
  }
  // The thumb number is part of the address, so a new number makes a new URL and a cached older
  // picture is not reused. Tab 7 with thumb 3 gives "/thumb/7?v=3".
  return "/thumb/" + std::to_string(tab.id) + "?v=" + std::to_string(tab.thumb);
}

// A floating window counts only in the horizontal tab layout; in the others "float" is false even
// if the window exists.
bool float_shown(const UiInputs& in) {
  return in.window.float_window && in.settings->tab_layout == core::settings::TabLayout::Horizontal;
}

Value page_json(const UiInputs& in, const Tab& tab) {
  const Settings& s = *in.settings;
  // A URL without a host gives an empty string, and the shield, hidden-selector and popup lookups
  // below then run with that.
  const std::string host = core::privacy::url_host(tab.url).value_or("");
  bool bookmarked = false;
  // Either no provider or a profile without a loaded tree leaves the page marked as not
  // bookmarked.
  if (in.bookmarks) {
    if (const auto* tree = in.bookmarks(tab.profile)) bookmarked = core::bookmarks::find_by_url(tree->items, tab.url);
  }
  return Value{
      {"url", core::omnibox::display_url(tab.url)},
      {"raw", tab.url},
      {"storeExt", store_offer(in, tab)},
      {"host", host},
      {"bookmarked", bookmarked},
      {"shieldsUp", shield_applies(s, host)},
      {"security", security_json(in, tab)},
      {"internal", is_internal_page(tab.url)},
      {"incognito", tab.incognito},
      {"zoom", finite_or_null(tab.zoom)},
      {"ambient", ambient_of(in, tab, float_shown(in))},
      {"hidden", core::settings::hidden_selectors(s, host).size()},
      {"popupsAllowed", core::settings::popups_allowed(s, host)},
  };
}

Value bookmarks_bar(const UiInputs& in, const Tab* active) {
  Value list = Value::array();
  if (!in.settings->show_bookmarks_bar || !in.bookmarks) return list;
  std::string profile = active ? active->profile : std::string();
  // With no active tab the bar shows the first profile's bookmarks, or those of "default" when the
  // profile list is empty.
  if (!active) profile = in.profiles && !in.profiles->profiles.empty() ? in.profiles->profiles.front().id : "default";
  const auto* tree = in.bookmarks(profile);
  if (!tree) return list;
  std::vector<core::bookmarks::Bookmark> nodes;
  for (std::size_t i = 0; i < tree->items.size() && i < kBarNodes; ++i) {
    nodes.push_back(core::bookmarks::clone_for_bar(tree->items[i], 0));
  }
  // The nodes are written as text and parsed back into a Value. A failure at either step returns
  // the empty array, so "bookmarksBar" is an array in every case.
  core::json::Writer w;
  if (!core::bookmarks::serialize_nodes(w, nodes)) return list;
  auto text = std::move(w).finish();
  if (!text) return list;
  auto parsed = core::json::parse(*text);
  return parsed && parsed->is_array() ? *parsed : list;
}

Value extension_list(const UiInputs& in, const Tab* active) {
  // Incognito tabs list no extensions, whatever their profile has installed.
  if (!active || active->incognito) return Value::array();
  return core::extensions::list_json(extensions_of(in, active->profile), active->profile, sys::ext_icon_path);
}

std::string_view glass_name(const UiInputs& in) {
  using core::settings::GlassEffect;
  switch (in.settings->glass) {
    // Auto and Mica depend on the system: on Windows 11 they give "acrylic" and "mica", elsewhere
    // both give "blur". An explicit Acrylic is passed on unchanged.
    case GlassEffect::Auto: return in.window.windows11 ? "acrylic" : "blur";
    case GlassEffect::Acrylic: return "acrylic";
    case GlassEffect::Mica: return in.window.windows11 ? "mica" : "blur";
    case GlassEffect::Blur: return "blur";
    case GlassEffect::None: return "none";
  }
  // Reached only by a value outside the enum, since every listed case returns.
  return "blur";
}

bool dark_of(const UiInputs& in) {
  using core::settings::Theme;
  switch (in.settings->theme) {
    case Theme::Dark: return true;
    case Theme::Light: return false;
    case Theme::System: return in.window.system_dark;
  }
  return false;
}

// "fullscreen" joins the user's full-screen mode with that of a page element; split_json looks at
// the page's alone.
Value window_json(const UiInputs& in) {
  return Value{
      {"maximized", in.window.maximized},
      {"fullscreen", in.window.window_fullscreen || in.window.page_fullscreen},
      {"glass", glass_name(in)},
      {"dark", dark_of(in)},
      {"win11", in.window.windows11},
      {"float", float_shown(in)},
      {"kind", window_kind_name(in.window.kind)},
  };
}

Value limit_json(const UiInputs& in, const Tab* active) {
  // No active tab or no usage record means there is no limit to report, sent as null.
  if (!active || !in.limits.usage) return nullptr;
  return limits::page_limit_json(*in.settings, *in.limits.usage, in.limits.today, active->url);
}

// "pair" tells which tabs are joined, "shown" whether two panes are drawn right now. They can
// differ, because the overview, a full-screen page and a drag preview also go into the second.
Value split_json(const UiInputs& in, const std::optional<core::tabs::SplitPair>& pair,
                 std::optional<std::uint64_t> active) {
  const Settings& s = *in.settings;
  const double scale = in.layout.shell_scale;
  Value split = Value{
      {"enabled", s.split_view},
      {"pair", pair && s.split_view ? Value::array({pair->a, pair->b}) : Value(nullptr)},
      {"preview", in.split_preview.on ? Value(in.split_preview.dragged) : Value(nullptr)},
  };

  const std::optional<core::tabs::SplitPair> shown_pair = split::shown_pair({.enabled = s.split_view,
                                                                           .overview = in.overview,
                                                                           .page_fullscreen = in.window.page_fullscreen,
                                                                           .preview = &in.split_preview,
                                                                           .pair = &pair,
                                                                           .active = active});
  split["shown"] = shown_pair.has_value();

  const platform::LogicalRect c = in.layout.content;
  // The drop area starts at the lower of the content top and the top inset; an unknown inset (NaN)
  // leaves the content top.
  const double top = std::isnan(in.layout.top_inset) ? c.y : std::max(c.y, in.layout.top_inset);
  // The height shrinks by as much as the top moved down: content at y 90 with height 600 and an
  // inset of 120 gives y 120 and height 570. An inset below the content gives 0, not a negative
  // height.
  split["drop"] = rect_json({c.x, top, c.width, std::max(0.0, c.y + c.height - top)}, scale);
  const double sc = scale_of(scale);
  split["win"] =
      Value{{"w", finite_or_null(in.layout.client.width / sc)}, {"h", finite_or_null(in.layout.client.height / sc)}};

  // These keys exist only while a pair is shown, so a reader must test "shown" first.
  if (shown_pair) {
    const split::Panes p = split::panes(c, shown_pair->ratio);
    split["a"] = shown_pair->a;
    split["b"] = shown_pair->b;
    split["left"] = rect_json(p.left, scale);
    split["right"] = rect_json(p.right, scale);
    // The gap runs from the left pane's right edge to the right pane's left edge: 6 + 500 against
    // 514 leaves a width of 8.
    split["gap"] = rect_json({p.left.x + p.left.width, c.y, p.right.x - (p.left.x + p.left.width), p.left.height}, scale);
  }
  return split;
}

}  // namespace

Value rect_json(const platform::LogicalRect& rect, double shell_scale) {
  const double s = scale_of(shell_scale);
  return Value{{"x", finite_or_null(rect.x / s)},
               {"y", finite_or_null(rect.y / s)},
               {"w", finite_or_null(rect.width / s)},
               {"h", finite_or_null(rect.height / s)}};
}

// The pointers refer into the caller's list and are valid only as long as its storage is.
std::vector<const core::downloads::Download*> panel_downloads(std::span<const core::downloads::Download> list,
                                                              std::size_t limit) {
  std::vector<const core::downloads::Download*> out;
  for (const auto& d : list) {
    // Tested before adding, so a limit of 0 returns nothing. With the newest first, the cap drops
    // the oldest.
    if (out.size() >= limit) break;
    if (d.active() || d.recent) out.push_back(&d);
  }
  return out;
}

Value empty_stats_json() {
  return Value{{"totalBlocked", 0}, {"totalCookiesBlocked", 0}, {"totalHttpsUpgrades", 0},
               {"day", ""},         {"todayBlocked", 0},        {"todayCookiesBlocked", 0}};
}

PushDecision ui_push_due(bool ui_dirty, bool shell_ready, bool stats_grew, std::optional<Instant> last_push,
                         Instant now, core::Monotonic::duration last_cost) {
  // No wake time is given here, so the shell becoming ready has to bring about the next look
  // itself.
  if (!shell_ready) return {};
  if (ui_dirty) {
    // A push of 10 ms makes the next wait 30 ms; one of 2 ms would give 6 ms and is raised to 16
    // ms; one of 400 ms would give 1.2 s and is cut to 1 s.
    const core::Monotonic::duration spacing = std::clamp<core::Monotonic::duration>(
        kPushCostTimes * last_cost, kChangePushSpacing, kLongestPushSpacing);
    // Too early: the wake time is the exact moment the spacing ends, and a call at that moment
    // pushes.
    if (last_push && now - *last_push < spacing) return {false, *last_push + spacing};
    return {true, std::nullopt};
  }
  if (!stats_grew) return {};
  // A first push, with no earlier time to measure from, goes out at once.
  if (!last_push || now - *last_push >= kCounterPushEvery) return {true, std::nullopt};
  return {false, *last_push + kCounterPushEvery};
}

Value ui_tab_json(const Tab& tab) {
  Value v = tab.serialize();
  // Each tab is repaired here because build_ui_state adds the tabs after the rest has had its own
  // pass.
  make_texts_valid(v);
  return v;
}

Value build_ui_state_rest(const UiInputs& in) {
  // Static, so the pointers stored in the copy below stay valid and the defaults are built once.
  static const core::profiles::ProfileStore kNoProfiles;
  static const Settings kDefaults;
  // The null pointers are replaced in a copy, which leaves the caller's inputs as they were.
  UiInputs fixed = in;
  if (!fixed.settings) fixed.settings = &kDefaults;
  if (!fixed.profiles) fixed.profiles = &kNoProfiles;
  const UiInputs& i = fixed;

  Value groups = Value::array();
  Value collapsed = Value::array();
  Value spaces = Value::object();
  const Tab* active = nullptr;
  if (i.tabs) {
    // find can return null for an id that is not in the list. "active" still carries that id then,
    // while "page" is null.
    if (i.tabs->active()) active = i.tabs->find(*i.tabs->active());
    for (const auto& g : i.tabs->groups()) groups.push_back(core::tabs::tab_group_to_json(g));
    for (const auto& p : i.tabs->collapsed_profiles()) collapsed.push_back(p);
    for (const auto& [profile, space] : i.tabs->current_spaces()) spaces[profile] = space;
  }
  Value split = i.tabs ? split_json(i, i.tabs->split(), active ? std::optional(active->id) : std::nullopt)
                       : split_json(i, std::nullopt, std::nullopt);

  Value profiles = Value::array();
  for (const auto& p : i.profiles->profiles) profiles.push_back(core::profiles::profile_to_json(p));

  Value downloads = Value::array();
  for (const auto* d : panel_downloads(i.downloads)) downloads.push_back(core::downloads::download_json(*d));

  // A local that outlives the reference below, for inputs without an update status.
  const UpdateStatus no_update;
  const UpdateStatus& update = i.update ? *i.update : no_update;

  // The values kept by their owners are checked to be objects, and anything else is replaced, so
  // the shell can read their keys without a type test. An empty update version never counts as
  // snoozed, even though it equals an empty snoozed_update.
  Value state = Value{
      {"type", "state"},
      {"groups", std::move(groups)},
      {"active", i.tabs && i.tabs->active() ? Value(*i.tabs->active()) : Value(nullptr)},
      {"collapsedProfiles", std::move(collapsed)},
      {"spaceShown", std::move(spaces)},
      {"crashRestore", i.crash_restore},
      {"profiles", std::move(profiles)},
      {"settings", core::settings::settings_to_value(*i.settings)},
      {"page", active ? page_json(i, *active) : Value(nullptr)},
      {"window", window_json(i)},
      {"stats", i.stats.is_object() ? i.stats : empty_stats_json()},
      {"downloads", std::move(downloads)},
      {"bookmarksBar", bookmarks_bar(i, active)},
      {"overview", i.overview},
      {"update", update_status_json(update)},
      {"updateSnoozed", !update.version.empty() && update.version == i.snoozed_update},
      {"limit", limit_json(i, active)},
      {"safeMode", i.safe_mode},
      {"extensions", extension_list(i, active)},
      {"side", i.side.is_object() ? i.side : Value::object()},
      {"split", std::move(split)},
      {"media", i.media.is_object() ? i.media : Value::object()},
      {"filters", i.filters.is_object() ? i.filters : Value::object()},
  };
  // One pass over the finished message covers the text from every helper above.
  make_texts_valid(state);
  return state;
}

Value build_ui_state(const UiInputs& in) {
  Value state = build_ui_state_rest(in);
  Value tabs = Value::array();
  // Reads the original inputs, where tabs may still be null; "tabs" is then an empty array.
  if (in.tabs) {
    for (const auto& t : in.tabs->tabs()) tabs.push_back(ui_tab_json(t));
  }
  state["tabs"] = std::move(tabs);
  return state;
}

}  // namespace talvo_browser::win::app
