#pragma once
// The content web view of one tab: its record, how it is made and what the core does to it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/clock.h"
#include "core/privacy.h"
#include "core/result.h"
#include "core/settings/settings.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/web_engine.h"
#include "platform/web_view.h"
#include "win/app/events.h"
#include "win/content/new_window.h"

namespace talvo_browser::adblock {
class Engine;
}

namespace talvo_browser::win::app {
struct ImageStore;
}

namespace talvo_browser::win::content {

using ShieldConfig = core::privacy::ShieldConfig;

// Cookies of other sites refused by the engine's cookie thread, by the host of the page they
// were refused for, until a view showing that site takes them over.
class CookieTally {
 public:
  void add(std::string_view page_host);
  // The count kept for the host, now reset; 0 at once when nothing is kept for any host.
  std::uint32_t take(std::string_view page_host);

 private:
  std::atomic<bool> pending_{false};
  std::mutex lock_;
  std::unordered_map<std::string, std::uint32_t> counts_;
};

// What every content web view shares with the application core; UI thread only, except the
// shield and the cookie tally, which the cookie rule reads on the engine's thread.
struct ContentShared {
  std::shared_ptr<app::ImageStore> images;
  std::shared_ptr<const adblock::Engine> engine;  // replaced when a new engine is ready
  std::shared_ptr<core::privacy::SharedShield> shield = std::make_shared<core::privacy::SharedShield>();
  std::shared_ptr<CookieTally> cookies = std::make_shared<CookieTally>();
  bool https_only = false;
  bool ask_download = false;
  std::unordered_set<std::string> https_failed_hosts;  // the HTTPS upgrade failed there
  std::uint64_t https_upgrades = 0;                    // read and reset by the tick
  bool counters_changed = false;                       // read and cleared by the tick
  std::string brand_version;  // the engine's major version for the brand hints; empty: none
  const core::Clock* clock = &core::system_clock();
  HeldSignIns sign_ins;  // pop-ups the pages opened, waiting for their sign-in window
};

// Per view, shared by the record and the view's handlers.
struct ContentViewState {
  std::uint32_t blocked = 0;          // requests blocked in this page
  std::uint32_t cookies_blocked = 0;  // cookies blocked in this page
  // Set before the program itself navigates the view; the next navigation start takes it over.
  bool user_navigation = false;
  std::string document;  // the address the page shows now
  std::string upgraded_from;  // the http address of an HTTPS upgrade under way
  std::string cert_error;     // the address whose certificate was refused in this navigation
  std::uint32_t warm_hosts = 0;   // warm-up messages taken from this page
  std::uint32_t media_found = 0;  // media reports taken from this page
  // The address the zapper was started on; empty while it is not running. Only then may
  // the page hide elements for its site.
  std::string zapper_document;
};

struct ContentView {
  std::uint64_t id = 0;  // the tab's id
  std::unique_ptr<platform::WebView> web;
  // Where the view's cookies live; the engine keeps every environment for the run.
  platform::WebEnvironment* environment = nullptr;
  std::shared_ptr<ContentViewState> state = std::make_shared<ContentViewState>();
  std::uint32_t frame_id = 0;
  bool visible = false;
  std::optional<platform::DocumentScriptId> scheme_script;
};

struct ContentViewRequest {
  std::string profile_name;  // "talvo-" + profile id
  std::string address;
  std::string page_helper_script;
  std::string scheme_script;    // run first in every new document; none when empty
  std::string download_folder;  // empty: the user's Downloads folder
  platform::LogicalRect bounds;
  std::uint64_t tab_id = 0;
  core::settings::Theme colour_scheme = core::settings::Theme::System;
  bool is_private = false;
  bool save_passwords = false;
  bool autofill = false;
  core::settings::TrackingPrevention tracking_prevention = core::settings::TrackingPrevention::Balanced;
  // Asks where a download goes, with askDownload on, when the engine cannot wait for it.
  platform::Dialogs* dialogs = nullptr;
};

// The environment name of a profile: "talvo-" + the profile id made safe as one path component.
std::string environment_name(std::string_view profile_id);

// Makes the view in the window, with its scripts and handlers, and starts the first
// navigation; nothing is left behind when it fails.
Result<ContentView> create_content_view(platform::Window& window, platform::WebEnvironment& environment,
                                        ContentViewRequest request, app::AppProxy proxy,
                                        std::shared_ptr<ContentShared> shared);

// Navigations the program starts count as the user's own.
void navigate(ContentView& view, std::string_view url);
void reload(ContentView& view);
void go_back(ContentView& view);
void go_forward(ContentView& view);
void execute_script(ContentView& view, std::string_view script);
void print(ContentView& view);
void show_view_at(ContentView& view, platform::LogicalRect rect);
void hide_view(ContentView& view);
void set_muted(ContentView& view, bool muted);
void source_changed_hook(ContentView& view, platform::Colour colour);
// The page's picture as JPEG, posted as Thumbnail; nothing when the capture fails.
void capture_preview(ContentView& view, app::AppProxy proxy);
// Posts Responsive for the tab when the page answers a trivial script.
void probe_responsive(platform::WebView& view, std::uint64_t tab, app::AppProxy proxy);
// Only "Runtime.evaluate" (its expression is run as a script) and "Page.reload" (with
// "ignoreCache" true, past the cache) are understood.
void call_devtools(ContentView& view, std::string_view method, std::string_view params_json);
// Page media commands through the page helper's __talvoMedia; "pip" and other words do nothing.
void media_action(ContentView& view, std::string_view action, std::optional<double> value);
void probe_largest_video(ContentView& view, std::string_view action, std::optional<double> value);
// The view's number stands for its main frame.
std::uint32_t frame_id(const platform::WebView& view);

// False when the system refuses.
bool set_clipboard_text(platform::Desktop& desktop, std::string_view text);

// Replaces the script that marks every new document of the view with the colour scheme (the
// engine has no preferred scheme to change at run time); the page shown now keeps its own.
void set_scheme_script(ContentView& view, std::string source);

// No equivalent on this engine: accepted and ignored.
void set_profile_prefs(platform::WebView& view, core::settings::Theme theme,
                       core::settings::TrackingPrevention tracking);
void set_autofill(platform::WebView& view, bool save_passwords, bool autofill);

// ---- Trust, decided here alone. A view shows the program's own page only when the document
// the engine committed in it is of the internal origin: never from an address a page asked
// for, nor one that was cancelled, failed or redirected away, nor from what a page says of its
// own location.

// True for an address of the internal origin (the strict test).
bool is_internal_origin(std::string_view url);
// The document the engine names as committed (WebView::committed_url, or the one a request
// names as its asker) is one of the program's pages.
bool trusted_document(std::string_view committed);
bool shows_internal(const platform::WebView& view);
bool shows_internal(const ContentView& view);
// The wide test, for what pages ask for: the internal origin in any spelling
// (core::omnibox::leads_to_internal) and the toolkit's own qrc: resources.
bool targets_internal(std::string_view url);

}  // namespace talvo_browser::win::content
