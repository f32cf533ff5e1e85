#pragma once
// The engine side of a profile's extensions: every call goes through one content view of the
// profile (all its tabs share one web profile), and every answer comes back as an
// application event, never into the state directly.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/web_engine.h"
#include "win/state/events.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::content {

inline constexpr std::string_view kNoExtensionBack = "WebView2 không trả về tiện ích";

// The extension interface of the view's profile; none when the engine has none.
platform::BrowserExtensions* profile_extensions(const ContentView& view);

// Asks the engine to load the folder; its answer arrives as ExtAdded. False only when the
// view's profile cannot run extensions.
bool add_webview_extension(const ContentView& view, std::string_view profile, std::string_view dir,
                           const std::filesystem::path& folder, app::AppProxy proxy);

// Removes every extension of the view's profile that has this id (the engine may list one
// id twice). No answer.
void remove_webview_extension(const ContentView& view, std::string_view id);

// Asks for the profile's extension list; the answer (empty when the listing failed) arrives
// as ExtListed. False when the view's profile cannot run extensions.
bool list_webview_extensions(const ContentView& view, std::string_view profile, app::AppProxy proxy);

}  // namespace talvo_browser::win::content
