/*
 * Reads a list of arguments in two ways. handle_args acts on the state as it goes, opening tabs or
 * windows in the order given, while external_open_urls opens nothing and only answers with a list
 * of addresses. That second path is all or nothing: one argument refused by args_to_urls drops the
 * whole list.
 */
#include "win/wiring/start/command_line.h"

#include <algorithm>

#include "core/omnibox.h"
#include "core/unicode.h"
#include "url/url.h"
#include "win/app/tabs/tabs.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::app {
namespace {

// A bare "--" counts as a switch here too, so handle_args has to compare against "--" before it
// asks this.
bool is_switch(std::string_view arg) { return arg.size() >= 2 && arg.starts_with("--"); }

bool blank(std::string_view arg) { return core::unicode::trim_white_space(arg).empty(); }

bool open_argument(AppState& app, std::string_view arg) {
  auto address = core::omnibox::url_from_argument(arg, app.settings.search_engine);
  if (!address) return false;
  (void)open_tab(app, std::move(*address), std::nullopt, false, std::nullopt, true);
  return true;
}

}  // namespace

void handle_args(AppState& app, std::span<const std::string> args, bool at_start) {
  bool after_dashes = false;
  bool opened = false;
  for (const std::string& arg : args) {
    if (arg == "--") {
      after_dashes = true;
    } else if (after_dashes) {
      // The call stands left of the "||" so that it still runs once something has opened; the
      // other way round, later addresses would be skipped.
      opened = open_argument(app, arg) || opened;
    } else if (arg == "--import") {
      open_address(app, "settings#import");
      opened = true;
    } else if (arg == "--incognito") {
      (void)open_tab(app, std::nullopt, std::nullopt, true, std::nullopt, true);
      opened = true;
    } else if (arg == "--new-window") {
      opened = true;
      if (!at_start) {
        multiwin::new_window(app, WindowRequest{});
      }
    } else if (is_switch(arg) || blank(arg)) {
      continue;
    } else {
      opened = open_argument(app, arg) || opened;
    }
  }
  // A second start with nothing but an unknown switch, say "--foo", still gets one empty tab; the
  // first start gets none from here.
  if (!at_start && !opened) (void)open_tab(app, std::nullopt, std::nullopt, false, std::nullopt, true);
}

std::optional<std::vector<std::string>> args_to_urls(std::span<const std::string> args, std::string_view engine) {
  std::vector<std::string> out;
  for (const std::string& arg : args) {
    if (blank(arg)) continue;
    auto text = core::omnibox::resolve_input(arg, engine);
    // One refusal gives no list at all, while arguments that are all blank give an empty list;
    // external_open_urls turns both into none.
    if (!text) return std::nullopt;
    auto parsed = url::Url::parse(*text);
    if (!parsed || (parsed->scheme() != "https" && parsed->scheme() != "http")) return std::nullopt;
    // The program's own pages are https addresses too, but never open in a small window.
    if (core::omnibox::leads_to_internal(*text)) return std::nullopt;
    out.push_back(std::move(*text));
  }
  return out;
}

std::optional<std::vector<std::string>> external_open_urls(const AppState& app, std::span<const std::string> args) {
  if (!app.settings.small_window_links) return std::nullopt;
  if (std::ranges::any_of(args, [](const std::string& a) { return is_switch(a); })) return std::nullopt;
  auto urls = args_to_urls(args, app.settings.search_engine);
  if (!urls || urls->empty()) return std::nullopt;
  // Addresses past the limit are dropped from the end: six given, the first four stay.
  if (urls->size() > kMaxSmallWindows) urls->resize(kMaxSmallWindows);
  return urls;
}

}  // namespace talvo_browser::win::app
