#include "win/state/side_view.h"

#include "win/state/state.h"

namespace talvo_browser::win::side {

platform::WebView* app_web_view(app::AppState& app, std::uint64_t view) {
  for (auto& [id, record] : app.side.apps) {
    if (record.view_id == view) return record.view.web.get();
  }
  return nullptr;
}

}  // namespace talvo_browser::win::side
