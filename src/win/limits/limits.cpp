/*
 * Applies daily site limits to open pages and carries out the commands that change them. Limits
 * live in app.settings.time_limits, today's use in app.usage.usage, and app.usage.veiled holds the
 * ids of views whose page was last told it is over. Commands change the settings or the record
 * first, then go through check or push_state, which compare the new status with that set and run a
 * script only on a difference. The settings and privacy pages get a fresh usage message last, so
 * they show the figures after the change.
 */
#include "win/limits/limits.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/files.h"
#include "core/limits.h"
#include "core/log/log.h"
#include "core/omnibox.h"
#include "core/paths/paths.h"
#include "core/paths/store.h"
#include "core/privacy.h"
#include "win/limits/limit_report.h"
#include "win/app/chrome/messages.h"
#include "win/content/content_view.h"
#include "win/multiwin/multiwin.h"
#include "win/state/side_view.h"
#include "win/sys/sys.h"
#include "win/limits/usage.h"

namespace talvo_browser::win::limits {
namespace {

using namespace std::chrono_literals;
using core::json::Value;

constexpr std::string_view kTarget = "talvo_browser::win::limits";
constexpr auto kSaveEvery = 30s;
constexpr std::uint32_t kMinMinutes = 5;
constexpr std::uint32_t kMaxMinutes = 720;
constexpr std::size_t kMaxLimits = 40;

struct PageOf {
  std::string url;
  bool audible = false;
};

std::optional<PageOf> find_page(const app::AppState& app, std::uint64_t view) {
  // Side-panel views take their ids from kSideViewIdBase upwards and tabs stay below it, so the id
  // alone tells where to look.
  if (view >= side::kSideViewIdBase) {
    const side::SideAppEntry* entry = side::app_of_view(app, view);
    if (entry == nullptr) return std::nullopt;
    return PageOf{entry->second.url, entry->second.audible};
  }
  auto in = [&](const app::BrowserWindow& w) -> std::optional<PageOf> {
    if (const core::tabs::Tab* t = w.tabs.find(view)) return PageOf{t->url, t->audible};
    return std::nullopt;
  };
  if (auto page = in(app.window)) return page;
  for (const app::BrowserWindow& w : app.windows) {
    if (auto page = in(w)) return page;
  }
  return std::nullopt;
}

// A page of the site: its host (trailing dots removed) is the limit's or a subdomain of it.
bool on_site(std::string_view url, std::string_view host) {
  auto page_host = core::privacy::url_host(url);
  if (!page_host || host.empty()) return false;
  std::string_view h = *page_host;
  while (h.ends_with('.')) h.remove_suffix(1);
  // The dot check keeps lookalike names out. For the limit facebook.com, m.facebook.com has 14
  // characters against 12, and h[1] is the dot, so it matches; notfacebook.com ends the same way,
  // but h[2] is 't', so it does not.
  return h == host || (h.size() > host.size() && h.ends_with(host) && h[h.size() - host.size() - 1] == '.');
}

// Every tab of every window (the current window's first), then the side-panel apps.
template <class Fn>
void each_view(const app::AppState& app, Fn&& fn) {
  for (const core::tabs::Tab& t : app.window.tabs.tabs()) fn(t.id, t.url);
  for (const app::BrowserWindow& w : app.windows) {
    for (const core::tabs::Tab& t : w.tabs.tabs()) fn(t.id, t.url);
  }
  for (const auto& [id, record] : app.side.apps) fn(record.view_id, record.url);
}

// Gathers the ids before anything is done with them, so callers act on the views after the walk
// over tabs and windows has ended.
std::vector<std::uint64_t> views_where(const app::AppState& app, auto&& keep) {
  std::vector<std::uint64_t> out;
  each_view(app, [&](std::uint64_t id, const std::string& url) {
    if (keep(url)) out.push_back(id);
  });
  return out;
}

std::string veil_script(const Value& argument) {
  // The guard makes the call do nothing in a page that has not defined the function, where a bare
  // call would throw.
  return "window.__talvoLimit && window.__talvoLimit(" + argument.dump() + ");";
}

// The pointer goes into the settings vector: use it before anything adds or removes a limit.
const core::settings::TimeLimit* entry_of(const app::AppState& app, std::string_view host) {
  auto it = std::ranges::find_if(app.settings.time_limits, [&](const auto& l) { return l.host == host; });
  return it == app.settings.time_limits.end() ? nullptr : &*it;
}

}  // namespace

std::filesystem::path usage_path(const std::filesystem::path& data_dir) { return data_dir / core::paths::kUsageFile; }

Usage load_usage_file(const std::filesystem::path& data_dir) {
  const std::filesystem::path path = usage_path(data_dir);
  auto text = core::paths::read_quiet_text(path);
  if (!text) return {};
  // A missing file returned above without a copy; only text that was read but does not parse gets
  // here.
  auto usage = Usage::parse(*text);
  if (!usage) {
    // The next save replaces the file: keep what it held.
    core::paths::keep_unreadable(path);
    return {};
  }
  return std::move(*usage);
}

void save_usage(app::AppState& app, bool forced) {
  app::UsageTracker& u = app.usage;
  if (!u.dirty) return;
  const app::Instant now = app.clock.monotonic();
  if (!forced && now - u.saved_at < kSaveEvery) return;
  // Both marks are set before the write, so a failing write is logged once per change and is not
  // repeated on every call.
  u.dirty = false;
  u.saved_at = now;
  if (auto done = core::paths::write_state_file(usage_path(app.data_dir), u.usage.to_text()); !done) {
    core::log::warn(kTarget, "không lưu được thời gian sử dụng: {}", done.error().chain_form());
  }
}

std::string today(const app::AppState& app) {
  // Without the services there is no desktop to ask for the local date, so the key is empty.
  if (app.services == nullptr) return {};
  return sys::local_date(app.services->desktop, app.clock);
}

std::optional<core::settings::TimeLimit> limit_for_page(const app::AppState& app, std::string_view url) {
  return limit_for_url(app.settings, url);
}

void push_state(app::AppState& app, std::uint64_t view) {
  std::optional<PageOf> page = find_page(app, view);
  if (!page) return;
  std::optional<UsageToday> status = app::limit_status_for_url(app, page->url);
  const bool over = status && status->status == LimitStatus::Over;
  // Nothing to do while the page already shows the right state: a page that stays over its limit
  // is neither veiled nor paused a second time.
  if (over == app.usage.veiled.contains(view)) return;
  // Side-panel apps have no view here until the panel keeps them.
  content::ContentView* target = view < side::kSideViewIdBase ? multiwin::webview_by_id(app, view) : nullptr;
  // Leaves the veiled set alone when there is no live web view, so a later call still sees the
  // difference and sends the script.
  if (target == nullptr || !target->web) return;
  Value argument = over ? Value{{"host", status->host},
                                {"limit", duration_text(status->minutes)},
                                {"over", true},
                                {"used", duration_text(status->used / 60 + (status->used % 60 != 0 ? 1 : 0))}}
                        : Value{{"over", false}};
  content::execute_script(*target, veil_script(argument));
  if (over) {
    if (page->audible) content::probe_largest_video(*target, "pause", std::nullopt);
    app.usage.veiled.insert(view);
  } else {
    app.usage.veiled.erase(view);
  }
}

// A newly loaded document has no veil, whatever the old one had. With the id forgotten, a page
// still over its limit differs from the set again and gets the script.
void reset_view(app::AppState& app, std::uint64_t view) { app.usage.veiled.erase(view); }

void check(app::AppState& app, std::string_view host, bool reached) {
  for (std::uint64_t view : views_where(app, [&](const std::string& url) { return on_site(url, host); })) {
    push_state(app, view);
  }
  if (reached) {
    if (const auto& active = app.window.tabs.active()) {
      if (const core::tabs::Tab* tab = app.window.tabs.find(*active)) {
        std::optional<UsageToday> status = app::limit_status_for_url(app, tab->url);
        // The tab may fall under another site's limit or none, and then the menu stays closed.
        if (status && status->host == host) {
          app::send_to_shell(app, Value{{"limit", limit_status_json(*status)}, {"reached", true}, {"type", "limitMenu"}});
        }
      }
    }
  }
  app.window.ui_dirty = true;
}

Value active_limit_json(app::AppState& app) {
  const auto& active = app.window.tabs.active();
  // The active id is looked up again because it may be absent or name no tab; both cases give
  // null.
  const core::tabs::Tab* tab = active ? app.window.tabs.find(*active) : nullptr;
  if (tab == nullptr) return nullptr;
  return page_limit_json(app.settings, app.usage.usage, today(app), tab->url);
}

void on_limit_menu(app::AppState& app, std::uint64_t view) {
  std::optional<PageOf> page;
  const bool side = view >= side::kSideViewIdBase;
  if (side) {
    page = find_page(app, view);
  } else if (app.window.tabs.active() == view) {
    if (const core::tabs::Tab* tab = app.window.tabs.find(view)) page = PageOf{tab->url, tab->audible};
  }
  if (!page) return;
  std::optional<UsageToday> status = app::limit_status_for_url(app, page->url);
  if (!status) return;
  Value message{{"limit", limit_status_json(*status)}, {"type", "limitMenu"}};
  if (side) message["side"] = true;
  app::send_to_shell(app, message);
}

void on_limit_action(app::AppState& app, std::string_view action, std::string_view host) {
  const core::settings::TimeLimit* entry = entry_of(app, host);
  if (entry == nullptr) return;
  const std::string day = today(app);
  if (action == "skip") {
    app.usage.usage.skip_today(day, host);
  } else if (action == "extend15") {
    app.usage.usage.add_extra(day, *entry, 15);
  } else if (action == "extend5") {
    app.usage.usage.add_extra(day, *entry, 5);
  } else {
    // An unknown action leaves before the record is marked changed, so nothing is saved or sent
    // for it.
    return;
  }
  app.usage.dirty = true;
  const std::string site(host);
  // The allowance has just changed, so what was kept for this site is dropped; the other sites'
  // entries remain.
  app.usage.minutes_left.erase(site);
  check(app, site, false);
  send_usage(app);
}

bool on_limit_set(app::AppState& app, std::string_view text, std::uint32_t minutes) {
  std::optional<std::string> host = core::limits::host_key(text);
  if (!host) return false;
  // Out-of-range values are pulled in, not refused: 3 becomes 5 and 1000 becomes 720.
  minutes = std::clamp(minutes, kMinMinutes, kMaxMinutes);
  auto& limits = app.settings.time_limits;
  auto it = std::ranges::find_if(limits, [&](const auto& l) { return l.host == *host; });
  // The existing entry is looked for before the count is checked, so a limit can still be changed
  // when all 40 places are taken.
  if (it != limits.end()) {
    it->minutes = minutes;
  } else if (limits.size() >= kMaxLimits) {
    return false;
  } else {
    limits.push_back({*host, minutes});
  }
  apply_settings(app, *host);
  return true;
}

void on_limit_remove(app::AppState& app, std::string_view host) {
  // The host must not point into the list's own entries, because it is read again after the erase.
  std::erase_if(app.settings.time_limits, [&](const auto& l) { return l.host == host; });
  // With the entry gone the site's pages have no status, which counts as not over, so this pass
  // also lifts their veils.
  apply_settings(app, host);
}

void apply_settings(app::AppState& app, std::string_view host) {
  app.settings_dirty = true;
  // Cleared for every site, even when one host is named; only the veil pass below is narrowed by
  // the host.
  app.usage.minutes_left.clear();
  if (!host.empty()) {
    check(app, std::string(host), false);
  } else {
    for (std::uint64_t view : views_where(app, [](const std::string&) { return true; })) push_state(app, view);
  }
  app::broadcast_settings(app);
  send_usage(app);
  multiwin::mark_all_windows(app);
}

Value usage_json(const app::AppState& app) {
  return Value{{"day", today(app)},
               {"on", app.settings.time_limits_on},
               {"presets", limit_presets_json(kLimitPresets)},
               {"rows", usage_rows_json(app.settings.time_limits, today(app), app.usage.usage)},
               {"type", "usage"}};
}

void send_usage(app::AppState& app) {
  const Value message = usage_json(app);
  // Internal pages are recognised by address in all windows, so several open copies are all
  // updated.
  std::vector<std::uint64_t> pages = views_where(app, [](const std::string& url) {
    auto name = core::omnibox::internal_page_name(url);
    return name && (*name == "settings" || *name == "privacy");
  });
  for (std::uint64_t view : pages) {
    if (view < side::kSideViewIdBase) app::send_to_view(app, view, message);
  }
}

Value limit_refused_toast() {
  return Value{{"text", "Địa chỉ trang web chưa đúng — ví dụ: " + std::string(kLimitPresets[0].host)},
               {"type", "toast"}};
}

}  // namespace talvo_browser::win::limits
