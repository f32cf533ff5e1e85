// What the shell state takes of the features above app/, listed by the wiring, so that app/
// builds the state without naming them.

#include "win/app/chrome/ui_state.h"
#include "win/media/media.h"

namespace talvo_browser::win::app {

const ShellStateParts& shell_state_parts() {
  static const ShellStateParts parts{media::media_object};
  return parts;
}

}  // namespace talvo_browser::win::app
