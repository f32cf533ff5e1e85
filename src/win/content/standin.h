#pragma once
// Stand-ins for the content web views' configuration until those views are built: only the
// chrome inset travels in the options for now.

#include <cstdint>
#include <string>

#include "core/settings/settings.h"
#include "platform/web_view.h"

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::content {

struct ContentViewOptions {
  std::uint32_t inset = 0;
};

// "window.__talvoSetConfig && window.__talvoSetConfig({...});" with the options' page
// configuration.
std::string push_page_config(const ContentViewOptions& options);

// The preferred colour scheme and tracking prevention of the view's profile.
void set_profile_prefs(platform::WebView& view, core::settings::Theme theme,
                       core::settings::TrackingPrevention tracking);

}  // namespace talvo_browser::win::content

namespace talvo_browser::win::app {
content::ContentViewOptions content_view_options(const AppState& app);
}
