#pragma once
// The live web view of one side-panel app, and its lookup by view id, which what handles a
// view's events or menu needs without the panel's operations.

#include <cstdint>
#include <string>
#include <utility>

#include "win/state/content_view.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::side {

// Side-panel web view ids start here; tab ids stay below, so one number names a media
// source of either kind.
inline constexpr std::uint64_t kSideViewIdBase = std::uint64_t{1} << 48;

struct SideAppView {
  content::ContentView view;  // its id is view_id
  std::uint64_t view_id = kSideViewIdBase;
  std::string title;          // the page's title, cut to 300 characters when it arrives
  std::string url;            // the current address, replaced when a navigation starts
  std::uint32_t favicon = 0;  // icon version, 0 while there is none
  bool loading = false;
  bool audible = false;
  bool crashed = false;
  bool hung = false;
  bool muted = false;
};

// A side app as the panel's table holds it: its id and its view's record.
using SideAppEntry = std::pair<const std::string, SideAppView>;

// The side app whose view has this id, or null.
SideAppEntry* app_of_view(app::AppState& app, std::uint64_t view);
const SideAppEntry* app_of_view(const app::AppState& app, std::uint64_t view);

// The live web view of a side app's view id, or null.
platform::WebView* app_web_view(app::AppState& app, std::uint64_t view);

}  // namespace talvo_browser::win::side
