#pragma once
// The application state, as far as the view models read it.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "core/tabs/tab_list.h"
#include "win/app/extension_list.h"
#include "win/media/store.h"
#include "win/side/side_view.h"

namespace talvo_browser::win::app {

struct AppWindow {
  core::tabs::TabList tabs;
};

struct AppState {
  std::vector<AppWindow> windows;  // in window order
  std::size_t current = 0;         // the window being served
  core::settings::Settings settings;
  std::map<std::string, side::SideAppView, std::less<>> side_views;  // by side-app id
  media::MediaStore media;
  ExtensionLoadErrors extension_errors;  // by extension folder
};

}  // namespace talvo_browser::win::app
