/*
 * Turns a shortcut name from the shell into an action, with kNoShortcutAction for unknown names.
 */
#include "win/app/shortcut.h"

namespace talvo_browser::win::app {

core::ipc::ShortcutAction shortcut_action(std::string_view name) {
  return core::ipc::shortcut_from_name(name).value_or(core::ipc::ShortcutAction{kNoShortcutAction, 0});
}

}  // namespace talvo_browser::win::app
