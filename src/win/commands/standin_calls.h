#pragma once
// What the stand-ins of standin_calls.cpp were asked to do, in order, so that the command
// handling can be checked before their owners exist: "relayout", "applyTheme", ...

#include <string>
#include <vector>

#include "win/content/page_config.h"

namespace talvo_browser::win::commands {

std::vector<std::string>& standin_calls();

}  // namespace talvo_browser::win::commands

namespace talvo_browser::win::app {
struct AppState;
// The options of the content views as the settings and the window give them; the first
// window's module builds it in full.
content::ContentViewOptions content_view_options(const AppState& app);
}  // namespace talvo_browser::win::app
