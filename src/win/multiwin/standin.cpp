#include "win/multiwin/standin.h"

#include "win/app/state.h"

namespace talvo_browser::win::multiwin {

void close_current_window(app::AppState& app) {
  app.close_requested = false;
  app.quit = true;
}

}  // namespace talvo_browser::win::multiwin

namespace talvo_browser::win::tasks {

void publish_watchdog_target(app::AppState& app) {
  if (app.window.main_window) app.watchdog->window.store(app.window.main_window->id(), std::memory_order_relaxed);
}

}  // namespace talvo_browser::win::tasks
