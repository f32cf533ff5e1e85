// What the window's layout and the shell's state take of the side panel, listed by the wiring,
// so that app/ lays the panel out and reports it without naming the feature.

#include "win/app/chrome/layout.h"
#include "win/side/panel.h"

namespace talvo_browser::win::app {

const SidePanelHooks& side_panel_hooks() {
  static const SidePanelHooks hooks{side::layout_panel, side::side_state_json};
  return hooks;
}

}  // namespace talvo_browser::win::app
