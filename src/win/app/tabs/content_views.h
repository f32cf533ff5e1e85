#pragma once
// The content web view of a tab: the page configuration its script receives, and making the
// view when a tab is first shown or opened in the background.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/settings/settings.h"
#include "win/state/fwd.h"
#include "win/state/window.h"
#include "win/content/page_config.h"

namespace talvo_browser::win::app {

using content::ContentViewOptions;

// The switches of the page script as the settings, safe mode, the current window and the shield
// give them now; changes nothing.
ContentViewOptions content_view_options(const AppState& app);
// The same from its inputs: the chrome inset in physical pixels and the shield's cosmetic switch.
ContentViewOptions options_of(const core::settings::Settings& settings, bool safe_mode, WindowKind kind,
                              std::uint32_t inset, bool cosmetic);

// The one off-the-record environment that every private tab of every profile shares.
inline constexpr std::string_view kPrivateEnvironment = "talvo-private";

// The environment of a browser profile ("talvo-" + id, its WebView folder under the profile's
// own folder), or the off-the-record one for private tabs; made on first use and kept.
std::shared_ptr<platform::WebEnvironment> profile_environment(AppState& app, std::string_view profile,
                                                              bool is_private);

// What a content view is made for: the tab (or the tab to come) it carries the id of.
struct ViewFor {
  std::uint64_t id = 0;
  std::string profile;
  bool incognito = false;
  std::string url;  // empty: the new-tab page
  double zoom = 1.0;
};

// A content view for it in the current window, its page on the way (the tab's flags untouched,
// its profile's extensions not yet brought in: that takes a view filed in the window).
Result<content::ContentView> make_content_view(AppState& app, const ViewFor& tab);

// True when the tab has a content web view afterwards (made now or before); false when the
// tab is not in the current window or making the view failed.
bool create_tab_view(AppState& app, std::uint64_t tab);

// The zoom a view is given for the tab's stored factor: none within 0.01 of 1, else clamped
// to 0.25 … 5.
std::optional<double> view_zoom(double stored);

}  // namespace talvo_browser::win::app
