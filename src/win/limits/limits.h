#pragma once
// The daily time limits in the running browser: the usage record's file, the veil over the
// pages of a site whose time is up, the limit menu, the commands that change the limits, and
// (limit_report.h) the status of a page address.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "core/settings/settings.h"
#include "win/state/fwd.h"
#include "win/state/usage.h"

namespace talvo_browser::win::limits {

// The data folder's usage.json.
std::filesystem::path usage_path(const std::filesystem::path& data_dir);
// The record of usage.json; empty when there is none or it cannot be read, a file that was
// there but could not be read being copied aside first (usage.bad, usage.2.bad, ...).
Usage load_usage_file(const std::filesystem::path& data_dir);
// Writes the record when it changed, at most every 30 seconds unless forced; a failure is
// logged and the next change tries again.
void save_usage(app::AppState& app, bool forced);

// The date key of the current local day.
std::string today(const app::AppState& app);
// The limit a page address falls under (limits on, http(s), a host with an entry).
std::optional<core::settings::TimeLimit> limit_for_page(const app::AppState& app, std::string_view url);

// Brings the veil of one view up to date (tabs below the side-view ids).
void push_state(app::AppState& app, std::uint64_t view);
// The view starts or finishes loading a page: the next push_state decides afresh.
void reset_view(app::AppState& app, std::uint64_t view);
// Every view of the site brought up to date; with `reached`, the current window's shell opens
// the limit menu when its active tab falls under that limit.
void check(app::AppState& app, std::string_view host, bool reached);
// The shell state's "limit": today's status of the active tab's site with "left", else null.
core::json::Value active_limit_json(app::AppState& app);
// A page asked for the limit menu (the veil's button): answered for the current window's active
// tab only, and for a side-panel app with "side": true.
void on_limit_menu(app::AppState& app, std::uint64_t view);

// The popup's "skip", "extend5" and "extend15" on a site's limit (its host byte for byte).
void on_limit_action(app::AppState& app, std::string_view action, std::string_view host);
// Adds or changes a site's limit; false when the text names no site or 40 limits are set.
bool on_limit_set(app::AppState& app, std::string_view text, std::uint32_t minutes);
void on_limit_remove(app::AppState& app, std::string_view host);
// Brings the limit state of the open tabs, the pages and the shells in line with the settings
// (an empty host: all pages).
void apply_settings(app::AppState& app, std::string_view host);
// {day, on, presets, rows, type: "usage"}
core::json::Value usage_json(const app::AppState& app);
// The "usage" message to every settings and privacy page, the current window's first.
void send_usage(app::AppState& app);
// What answers a refused limitSet.
core::json::Value limit_refused_toast();

}  // namespace talvo_browser::win::limits
