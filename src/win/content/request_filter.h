#pragma once
// The request filter of content web views: the ad-block engine under the shield, the privacy
// headers, the count of what was blocked, and the time all of it takes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "adblock/engine.h"
#include "core/clock.h"
#include "core/settings/settings.h"
#include "platform/request.h"
#include "platform/web_engine.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::content {

// The request filter's time on this thread, since the window opened; the tick closes it.
struct RequestTimeWindow {
  std::uint64_t total_us = 0;
  std::uint32_t requests = 0;
  std::optional<core::Instant> opened;

  void add(std::uint64_t micros, core::Instant now);
};
// The UI thread's window (one per thread).
RequestTimeWindow& request_time_window();

// False when the host, a leading "www." removed, is a shield exception.
bool shield_applies(const ContentShared& shared, std::string_view host);

adblock::RequestType request_type(platform::ResourceType type);

// The filter of one content view: its blocks count on that view's state.
platform::RequestInterceptor request_filter(std::shared_ptr<ContentViewState> state,
                                            std::shared_ptr<ContentShared> shared);

// The filter of sign-in views: the privacy headers only, nothing blocked, nothing counted.
platform::RequestInterceptor sign_in_request_filter(bool global_privacy_control, std::string brand_version);

// The engine's cookie rule for an environment: cookies of other sites are refused while the
// switch is on and the shield applies to the page; refusals are tallied for the page's host.
platform::CookieRule cookie_rule(std::shared_ptr<const core::privacy::SharedShield> shield,
                                 std::shared_ptr<CookieTally> tally);

// The document script that makes navigator report the browser's brands and, when on, the
// Global Privacy Control signal.
std::string brand_script(std::string_view brand_version, bool global_privacy_control);

// The shared state start-up makes: the engine, the shield from the settings, the switches.
std::shared_ptr<ContentShared> make_content_shared(const core::settings::Settings& settings,
                                                   std::shared_ptr<app::ImageStore> images,
                                                   std::shared_ptr<const adblock::Engine> engine,
                                                   std::string brand_version);

// Applies changed settings to the shared state: the shield and the two switches.
void apply_shield_settings(ContentShared& shared, const core::settings::Settings& settings);

}  // namespace talvo_browser::win::content
