#include "win/multiwin/standin.h"

#include "win/app/state.h"

namespace talvo_browser::win::multiwin {

void close_current_window(app::AppState& app) {
  app.close_requested = false;
  app.quit = true;
}

}  // namespace talvo_browser::win::multiwin

namespace talvo_browser::win::media {

void close_mini_player(app::AppState& app) {
  app.mini_player.wanted = false;
  app.mini_player.ready = false;
  app.mini_player.view.reset();
  app.mini_player.window.reset();
}

}  // namespace talvo_browser::win::media
