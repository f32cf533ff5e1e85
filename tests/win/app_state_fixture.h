#pragma once
// An application state with two windows, for the view models that look tabs and side-panel
// web views up.

#include <string>

#include "core/clock.h"
#include "win/app/state.h"

namespace talvo_browser::win::testing {

inline core::tabs::Tab tab_at(std::uint64_t id, std::string url, std::uint32_t favicon = 0, bool muted = false) {
  core::tabs::Tab t;
  t.id = id;
  t.url = std::move(url);
  t.favicon = favicon;
  t.muted = muted;
  return t;
}

struct AppStateFixture {
  core::ManualClock clock{1700000000000};
  app::AppState state;

  AppStateFixture() {
    state.windows.push_back({core::tabs::TabList(clock)});
    state.windows.push_back({core::tabs::TabList(clock)});
    state.settings.side_apps = {{"zalo", "Zalo", "https://chat.zalo.me/"}, {"local", "Ghi chú", "notes"}};
  }
};

}  // namespace talvo_browser::win::testing
