// The hover preview's data is built with the popups; until then a push leaves an open
// preview as it is.

#include "win/app/ui_state.h"

namespace talvo_browser::win::app {

void refresh_hover_preview(AppState&) {}

}  // namespace talvo_browser::win::app
