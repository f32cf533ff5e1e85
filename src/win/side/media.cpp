// The side apps as sources of what plays: the media commands the mini player and the
// now-playing card send for one of them.

#include <cmath>

#include "win/content/content_view.h"
#include "win/media/media.h"
#include "win/multiwin/multiwin.h"
#include "win/side/panel.h"
#include "win/state/state.h"

namespace talvo_browser::win::side {

void media_command(app::AppState& app, std::string_view action, std::uint64_t key, std::optional<double> value) {
  if (key < kSideViewIdBase) return;
  if (value && !std::isfinite(*value)) value = 0.0;
  if (action == "mute") {
    SideAppEntry* entry = app_of_view(app, key);
    if (entry == nullptr) return;
    SideAppView* view = &entry->second;
    view->muted = !view->muted;
    content::set_muted(view->view, view->muted);
    app.window.ui_dirty = true;
    push_side_state(app);
    media::push_media_state(app);
  } else if (action == "focus") {
    const SideAppEntry* entry = app_of_view(app, key);
    if (entry == nullptr) return;
    const std::string id = entry->first;
    if (!multiwin::activate_window(app, multiwin::main_window(app))) return;
    media::bring_forward(app);
    open_panel(app, id);
  } else if (SideAppEntry* entry = app_of_view(app, key)) {
    content::media_action(entry->second.view, action, value);
  }
}

}  // namespace talvo_browser::win::side
