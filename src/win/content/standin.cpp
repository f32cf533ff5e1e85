/*
 * Writes the script that hands the chrome inset to a page and takes that inset from the window's
 * layout.
 */
#include "win/content/standin.h"

#include "win/app/layout.h"
#include "win/app/state.h"

namespace talvo_browser::win::content {

std::string push_page_config(const ContentViewOptions& options) {
  // The test before && makes the script do nothing in a page that has not defined the function.
  return "window.__talvoSetConfig && window.__talvoSetConfig({\"inset\":" + std::to_string(options.inset) + "});";
}

void set_profile_prefs(platform::WebView&, core::settings::Theme, core::settings::TrackingPrevention) {}

}  // namespace talvo_browser::win::content

namespace talvo_browser::win::app {

content::ContentViewOptions content_view_options(const AppState& app) {
  return content::ContentViewOptions{float_chrome_height(app)};
}

}  // namespace talvo_browser::win::app
