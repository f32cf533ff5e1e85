// Stand-ins for the operations of other parts that the command handling calls, until their
// owners land (docs/stand-ins.md). Each does the least the commands need and notes its call.

#include "win/app/popup.h"
#include "win/app/theme.h"
#include "win/commands/standin_calls.h"

namespace talvo_browser::win::commands {

std::vector<std::string>& standin_calls() {
  static std::vector<std::string> calls;
  return calls;
}

}  // namespace talvo_browser::win::commands

namespace talvo_browser::win::app {
namespace {

void note(std::string call) { commands::standin_calls().push_back(std::move(call)); }

}  // namespace

// ---- Popup layer, theme and glass.

void hide_popup(AppState& app) {
  note("hidePopup");
  if (!app.window.popup.open) return;
  app.window.popup.open = false;
  app.window.popup.shown = false;
  if (app.window.popup_window) app.window.popup_window->hide();
}

void apply_theme(AppState&) { note("applyTheme"); }
void apply_glass(AppState&) { note("applyGlass"); }


}  // namespace talvo_browser::win::app
