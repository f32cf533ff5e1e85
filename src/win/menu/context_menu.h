#pragma once
// The page context menu from the engine's report to the chosen entry (see context.h for what
// it holds).

#include <cstdint>

#include "win/state/events.h"
#include "win/menu/context.h"

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::menu {

// The ContextMenu event: a tab's web page is asked first for a picture under the pointer that
// the engine did not report; every other view's menu shows at once.
void on_context_menu(app::AppState& app, app::AppEvent::ContextMenu& menu);
// ContextMenuProbed: the menu built, kept as the pending one and shown at the pointer; an
// empty menu or a view that is gone completes the request with nothing shown.
void show_context_menu(app::AppState& app, app::AppEvent::ContextMenuProbed& menu);
// contextAction from the popup page: entry `index` of the pending menu runs.
void run_context_item(app::AppState& app, std::uint64_t index);
// The page reported a click or a scroll 250 ms or more after the right-click.
void dismiss_context_menu(app::AppState& app, std::uint64_t view);

}  // namespace talvo_browser::win::menu
