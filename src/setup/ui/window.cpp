/*
 * Builds the installer's window and web view, fills the SetupState they share with the handler,
 * and passes loop events on to handle_event. SetupWindow owns the environment, window and view,
 * while the state holds plain pointers to the last two. The order in open matters: the proxy and
 * the scheme handler must be in place before the view is created. Messages from the page then
 * return through the loop to handle.
 */
#include "setup/ui/window.h"

#include <cmath>

#include "install/own_page.h"
#include "setup/folder.h"
#include "setup/ui/page.h"

namespace talvo_browser::setup::ui {

// On a 1920 x 1080 screen with scale 2, window_position gives 110, 40 in logical pixels, which
// become 220, 80 in physical ones.
std::optional<platform::PhysicalPoint> window_corner(const platform::WindowSystem& windows) {
  auto screen = install::primary_screen(windows);
  if (!screen) return std::nullopt;
  // The same factor divides inside window_position and multiplies below, so a scale of 0 or less
  // has to be replaced before both.
  double scale = screen->scale > 0 ? screen->scale : 1.0;
  LogicalPosition at = window_position(screen->bounds.x, screen->bounds.y, screen->bounds.width,
                                       screen->bounds.height, scale * 96.0);
  return platform::PhysicalPoint{static_cast<std::int32_t>(std::lround(at.x * scale)),
                                 static_cast<std::int32_t>(std::lround(at.y * scale))};
}

// Members go in reverse order of declaration: the state with its plain pointers, then the view,
// the window and last the environment. Reordering the fields would change that.
SetupWindow::~SetupWindow() = default;

// Each early return destroys self and with it whatever was already made, so a failure leaves no
// half-built window behind.
Result<std::unique_ptr<SetupWindow>> SetupWindow::open(platform::Platform& platform, SetupServices services) {
  std::unique_ptr<SetupWindow> self(new SetupWindow());
  SetupState& state = self->state_;
  // Must come before the view options, whose message callback copies this proxy.
  state.proxy = platform::EventProxy<SetupEvent>(platform.loop().proxy());

  platform::WindowOptions options = install::page_window_options(
      kWindowTitle, {kWindowWidth, kWindowHeight}, window_corner(platform.windows()), std::move(services.icon));
  auto window = platform.windows().create_window(options);
  if (!window) return fail(std::string(kWindowFailed) + window.error().message());
  self->window_ = std::move(*window);

  // Off the record: the page leaves nothing on disk, so no data folder is left to delete.
  auto environment = platform.web().environment({"talvo-setup", {}, true});
  if (!environment) return fail(std::string(kViewFailed) + environment.error().message());
  self->environment_ = std::move(*environment);
  // Registered before the view exists, so that its first request for kPageUrl finds a handler.
  platform.web().set_scheme_handler(scheme_response);
  platform::WebViewOptions view = install::page_view_options(
      {kWindowWidth, kWindowHeight}, kPageUrl, kPagePath,
      [proxy = state.proxy](const platform::PageMessage& m) { on_page_message(proxy, m); });
  auto made = self->environment_->create_view(*self->window_, std::move(view));
  if (!made) return fail(std::string(kViewFailed) + made.error().message());
  self->view_ = std::move(*made);
  self->window_->show();

  // handle needs the object that open returns, so it cannot run before the state below is
  // complete. Without a registry the program counts as not installed.
  if (services.registry != nullptr) state.installed = read_installed(*services.registry);
  state.default_dir = services.default_dir;
  state.data_dir = services.data_dir;
  if (state.installed) state.installed_dir = state.installed->install_location;
  // An existing install is the first choice, so going on without picking a folder updates it in
  // place.
  state.chosen_dir = state.installed_dir ? *state.installed_dir : state.default_dir;
  // Borrowed pointers, valid only while this SetupWindow lives.
  state.webview = self->view_.get();
  state.window = self->window_.get();
  state.size_mb = services.size_mb;
  state.dialogs = services.dialogs;
  state.processes = services.processes;
  state.is_default_browser = std::move(services.is_default_browser);
  state.desktop_entry = std::move(services.desktop_entry);
  state.start_worker = std::move(services.start_worker);
  return self;
}

void SetupWindow::handle(platform::LoopEvent event, platform::LoopControl& control) {
  if (auto* user = std::get_if<platform::UserEvent>(&event)) {
    SetupEvent* e = user->payload.get<SetupEvent>();
    if (e == nullptr) return;
    // Index 0 of the platform event is the program's own SetupEvent. The payload is moved out, so
    // the loop event is spent afterwards.
    handle_event(platform::Event<SetupEvent>(std::in_place_index<0>, std::move(*e)), control, state_);
  } else if (auto* window = std::get_if<platform::WindowEvent>(&event)) {
    handle_event(platform::Event<SetupEvent>(std::move(*window)), control, state_);
  } else {
    control.wait();
  }
}

}  // namespace talvo_browser::setup::ui
