// What every feature does as a window closes, listed by the program's wiring, which knows them
// all, so that closing a window runs them without naming a feature.

#include "win/downloads/parking.h"
#include "win/app/windows/close.h"
#include "win/side/panel.h"
#include "win/state/state.h"
#include "win/tasks/report.h"
#include "win/tasks/sampling.h"

namespace talvo_browser::win::multiwin {
namespace {

WindowCloseHooks registered() {
  WindowCloseHooks hooks;
  hooks.on_leave = {side::hand_over_panel};
  hooks.on_remove = {downloads::keep_downloading_pages};
  hooks.on_gone = {
      tasks::publish_watchdog_target,
      tasks::push_task_list,
  };
  return hooks;
}

}  // namespace

const WindowCloseHooks& window_close_hooks() {
  static const WindowCloseHooks hooks = registered();
  return hooks;
}

}  // namespace talvo_browser::win::multiwin
