// What a retry of the downloads runs of the program's own savers above them, listed by the
// wiring, so that the downloads' code does not name the media saver.

#include "win/downloads/commands.h"
#include "win/mediasave/mediasave.h"

namespace talvo_browser::win::downloads {

const SaverHooks& saver_hooks() {
  static const SaverHooks hooks{mediasave::save_again};
  return hooks;
}

}  // namespace talvo_browser::win::downloads
