#include "win/multiwin/standin.h"

#include "win/app/state.h"

namespace talvo_browser::win::multiwin {

void close_current_window(app::AppState& app) {
  app.close_requested = false;
  app.quit = true;
}

}  // namespace talvo_browser::win::multiwin

