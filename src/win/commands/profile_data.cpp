// Deleting a profile: its tabs, its place in the store and its web data go.

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/log/log.h"
#include "core/paths/paths.h"
#include "win/state/state.h"
#include "win/app/tabs/spare_view.h"
#include "win/app/tabs/tabs.h"
#include "win/app/chrome/messages.h"
#include "win/commands/operations.h"
#include "win/content/content_view.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::commands {
namespace {

// Ids are gathered before the first close, so the walk over the tab list is finished when
// close_tab starts to change it. Private tabs stay open even when they carry this profile's id.
void close_profile_tabs(app::AppState& app, std::string_view id) {
  // Each window is made the current one for one turn of the loop, because close_tab works on
  // app.window; a window that cannot be made current is skipped.
  for (app::WindowId window : multiwin::window_ids(app)) {
    const multiwin::CurrentWindow in(app, window);
    if (!in) continue;
    std::vector<std::uint64_t> closing;
    for (const auto& t : app.window.tabs.tabs()) {
      if (t.profile == id && !t.incognito) closing.push_back(t.id);
    }
    for (std::uint64_t tab : closing) app::close_tab(app, tab);
  }
}

}  // namespace

void delete_profile(app::AppState& app, std::string_view id) {
  auto& list = app.profiles.profiles;
  // The last profile is kept: with fewer than two in the list nothing is touched.
  if (list.size() < 2) return;
  auto found = std::ranges::find_if(list, [&](const core::profiles::Profile& p) { return p.id == id; });
  if (found == list.end()) return;
  // A copy, because found->id goes away with the erased entry, while the steps after the erase
  // still need the id.
  const std::string profile = found->id;
  close_profile_tabs(app, profile);
  app::drop_spare_views(app, profile);
  // Searched for again instead of reusing found, since an iterator would not survive a change to
  // the list during the two calls above.
  list.erase(std::ranges::find_if(list, [&](const core::profiles::Profile& p) { return p.id == profile; }));
  app.profile_environments.erase(content::environment_name(profile));
  app.bookmarks.erase(profile);
  std::error_code ec;
  // The error_code form does not throw on a file system error: a folder that cannot be removed is
  // logged, and the profile still leaves the saved store.
  std::filesystem::remove_all(core::paths::profile_dir(app.data_dir, profile) / "WebView", ec);
  if (ec) core::log::warn(kLogTarget, "không xoá được dữ liệu web của hồ sơ {}: {}", profile, ec.message());
  core::profiles::save(app.data_dir, app.profiles);
  core::log::info(kLogTarget, "đã xoá hồ sơ {}", profile);
  app.window.ui_dirty = true;
  app::broadcast_settings(app);
}

}  // namespace talvo_browser::win::commands
