/*
 * Looks side apps up by view id through one linear scan that the lookups share.
 */
#include "win/state/side_view.h"

#include <utility>

#include "win/state/state.h"

namespace talvo_browser::win::side {

const SideAppEntry* app_of_view(const app::AppState& app, std::uint64_t view) {
  for (const SideAppEntry& entry : app.side.apps) {
    if (entry.second.view_id == view) return &entry;
  }
  return nullptr;
}

SideAppEntry* app_of_view(app::AppState& app, std::uint64_t view) {
  // Without as_const this call would pick its own overload and recurse without end.
  return const_cast<SideAppEntry*>(app_of_view(std::as_const(app), view));
}

platform::WebView* app_web_view(app::AppState& app, std::uint64_t view) {
  SideAppEntry* entry = app_of_view(app, view);
  // Null also when the entry exists but holds no web view.
  return entry != nullptr ? entry->second.view.web.get() : nullptr;
}

}  // namespace talvo_browser::win::side
