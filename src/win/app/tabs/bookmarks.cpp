#include "win/app/tabs/bookmarks.h"

#include <string>

#include "win/state/state.h"

namespace talvo_browser::win::app {

core::bookmarks::Bookmarks& bookmarks_for(AppState& app, std::string_view profile_id) {
  std::string key(profile_id);
  if (auto it = app.bookmarks.find(key); it != app.bookmarks.end()) return it->second;
  // The loader sets the tree's file and puts nextId above every stored id.
  return app.bookmarks.emplace(std::move(key), core::bookmarks::load_for_profile(app.data_dir, profile_id)).first->second;
}

void save_all_bookmarks(const AppState& app) {
  for (const auto& [profile, tree] : app.bookmarks) core::bookmarks::save(tree);
}

}  // namespace talvo_browser::win::app
