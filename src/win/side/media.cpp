// The side apps as sources of what plays: the media commands the mini player and the
// now-playing card send for one of them.

#include <cmath>

#include "win/content/content_view.h"
#include "win/media/media.h"
#include "win/multiwin/multiwin.h"
#include "win/side/panel.h"
#include "win/state/state.h"

namespace talvo_browser::win::side {
namespace {

SideAppView* side_view(app::AppState& app, std::uint64_t key) {
  for (auto& [id, view] : app.side.apps) {
    if (view.view_id == key) return &view;
  }
  return nullptr;
}

std::optional<std::string> side_app_id(const app::AppState& app, std::uint64_t key) {
  for (const auto& [id, view] : app.side.apps) {
    if (view.view_id == key) return id;
  }
  return std::nullopt;
}

}  // namespace

void media_command(app::AppState& app, std::string_view action, std::uint64_t key, std::optional<double> value) {
  if (key < kSideViewIdBase) return;
  if (value && !std::isfinite(*value)) value = 0.0;
  if (action == "mute") {
    SideAppView* view = side_view(app, key);
    if (view == nullptr) return;
    view->muted = !view->muted;
    content::set_muted(view->view, view->muted);
    app.window.ui_dirty = true;
    push_side_state(app);
    media::push_media_state(app);
  } else if (action == "focus") {
    auto id = side_app_id(app, key);
    if (!id || !multiwin::activate_window(app, multiwin::main_window(app))) return;
    media::bring_forward(app);
    open_panel(app, *id);
  } else if (SideAppView* view = side_view(app, key)) {
    content::media_action(view->view, action, value);
  }
}

}  // namespace talvo_browser::win::side
