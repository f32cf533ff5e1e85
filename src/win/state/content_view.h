#pragma once
// The record of a content web view as the state holds it, and what all such views share. The
// operations on a view are in content/content_view.h.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/clock.h"
#include "core/privacy.h"
#include "platform/web_engine.h"
#include "platform/web_view.h"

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

// A sign-in pop-up held until its window is made.
struct HeldSignIn {
  std::string url;
  std::optional<platform::LogicalSize> size;
  std::unique_ptr<platform::PendingNewWindow> pending;
};

// The sign-in pop-ups held until their window is made, by request number (UI thread only).
class HeldSignIns {
 public:
  // Holds the request; the number the sign-in window asks for it by.
  std::uint64_t hold(HeldSignIn request) {
    const std::uint64_t number = ++next_;
    held_[number] = std::move(request);
    return number;
  }
  // Takes the request out; dropping what is returned refuses the window.
  std::optional<HeldSignIn> take(std::uint64_t number) {
    auto it = held_.find(number);
    if (it == held_.end()) return std::nullopt;
    HeldSignIn out = std::move(it->second);
    held_.erase(it);
    return out;
  }
  bool contains(std::uint64_t number) const { return held_.contains(number); }
  bool empty() const { return held_.empty(); }
  std::uint64_t last() const { return held_.empty() ? 0 : held_.rbegin()->first; }

 private:
  std::map<std::uint64_t, HeldSignIn> held_;
  std::uint64_t next_ = 0;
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
  // A navigation of the view has finished, well or not: the engine is done with its first load.
  bool loaded_once = false;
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

}  // namespace talvo_browser::win::content
