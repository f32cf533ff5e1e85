// Stand-ins for the operations of tab_hooks.h until their owners land (docs/stand-ins.md):
// each does the least that showing, switching and closing tabs needs.

#include "core/log/log.h"
#include "win/app/layout.h"
#include "win/app/loop.h"
#include "win/app/tab_hooks.h"

namespace talvo_browser::win::app {

bool popup_is_ad(const AppState&, std::string_view, std::string_view, std::string_view) { return false; }

}  // namespace talvo_browser::win::app
