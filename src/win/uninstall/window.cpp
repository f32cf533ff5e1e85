/*
 * Shows the uninstall page in a window and carries out what the page asks. A page message passes
 * on_page_message and the loop's proxy to handle, handle_event and on_command; workers answer by
 * the same proxy with a Report, which is sent on to the page. The flags busy_ and done_ change
 * only in loop handlers, so they need no lock. finish must run after the loop has ended, because
 * it acts on the final done_.
 */
#include "win/uninstall/window.h"

#include <cmath>
#include <thread>

#include "core/version.h"
#include "install/data_dir.h"
#include "install/own_page.h"
#include "install/registration.h"
#include "win/uninstall/cmd.h"
#include "win/uninstall/page.h"

namespace talvo_browser::win::uninstall {

namespace {

constexpr std::string_view kTitle = "Gỡ cài đặt Talvo Browser";

// The window centred on the primary screen.
std::optional<platform::PhysicalPoint> centred_position(const platform::WindowSystem& windows) {
  auto screen = install::primary_screen(windows);
  if (!screen) return std::nullopt;
  double scale = screen->scale > 0 ? screen->scale : 1.0;
  // Centres in logical pixels, then scales back to physical ones. A 1920x1080 screen at the origin
  // with scale 1.5 is 1280x720 logical, so x is (1280 - 520) / 2 = 380 and y is 160, which gives
  // the physical point 570, 240.
  double x = screen->bounds.x / scale + (screen->bounds.width / scale - kWindowWidth) / 2;
  double y = screen->bounds.y / scale + (screen->bounds.height / scale - kWindowHeight) / 2;
  return platform::PhysicalPoint{static_cast<std::int32_t>(std::lround(x * scale)),
                                 static_cast<std::int32_t>(std::lround(y * scale))};
}

}  // namespace

void on_page_message(const platform::EventProxy<UninstallEvent>& proxy, const platform::PageMessage& message) {
  if (message.origin != platform::kInternalOrigin || !is_uninstall_page(message.source)) return;
  (void)proxy.send(uninstall_event::Page{message.text});
}

void measure_data_thread(platform::EventProxy<UninstallEvent> proxy, fs::path data_dir) {
  (void)proxy.send(uninstall_event::Report{data_size_message(install::dir_size(data_dir, 0))});
}

// Holds the registration by reference on a thread nobody joins, so the registration must outlive
// the job. While busy_ is set the window refuses to close, which keeps the loop running until the
// report below arrives.
void uninstall_thread(platform::EventProxy<UninstallEvent> proxy, platform::SystemRegistration& system,
                      bool remove_data, fs::path data_dir) {
  // The page is told what became of the data, not what was asked.
  bool removed = install::unregister(system, remove_data, data_dir);
  (void)proxy.send(uninstall_event::Report{done_message(removed)});
}

UninstallWindow::UninstallWindow(platform::Platform& platform, UninstallContext context)
    : context_(std::move(context)), proxy_(platform.loop().proxy()) {}

UninstallWindow::~UninstallWindow() = default;

Result<std::unique_ptr<UninstallWindow>> UninstallWindow::open(platform::Platform& platform, UninstallContext context) {
  // Checked before anything is created, so a missing engine costs no window. A later failure
  // destroys the still hidden window along with self.
  TRY(platform.web().runtime());
  std::unique_ptr<UninstallWindow> self(new UninstallWindow(platform, std::move(context)));

  platform::WindowOptions options = install::page_window_options(kTitle, {kWindowWidth, kWindowHeight},
                                                        centred_position(platform.windows()), self->context_.icon);
  self->window_ = TRY(platform.windows().create_window(options));

  // Off the record: the page leaves nothing on disk, and no other program shares its data.
  self->environment_ = TRY(platform.web().environment({"talvo-uninstall", {}, true}));
  // Set before the view exists, because the view loads kPageUrl through this scheme.
  platform.web().set_scheme_handler(serve_asset);
  platform::WebViewOptions view = install::page_view_options(
      {kWindowWidth, kWindowHeight}, kPageUrl, kPagePath,
      [proxy = self->proxy_](const platform::PageMessage& m) { on_page_message(proxy, m); });
  self->view_ = TRY(self->environment_->create_view(*self->window_, std::move(view)));

  self->window_->show();
  platform::SystemRegistration& system = *self->context_.system;
  // Taken before any removal can start, and kept for finish. The page's messages are handled once
  // the loop runs, after open has returned, so the folder and version are set before init_message
  // uses them.
  self->install_dir_ = install::removable_install_dir(system);
  auto info = install::read_install_info(system.registry());
  self->version_ = info ? info->display_version : std::string(core::kVersion);
  return self;
}

void UninstallWindow::handle(platform::LoopEvent event, platform::LoopControl& control) {
  control.wait();
  if (auto* user = std::get_if<platform::UserEvent>(&event)) {
    if (auto* e = user->payload.get<UninstallEvent>()) handle_event(std::move(*e), control);
  } else if (auto* w = std::get_if<platform::WindowEvent>(&event)) {
    // A close request during the removal is ignored, since ending the process would cut off the
    // worker thread.
    if (w->window == window_->id() && std::holds_alternative<platform::window_event::CloseRequested>(w->kind) &&
        !busy_) {
      control.exit(0);
    }
  }
}

void UninstallWindow::handle_event(UninstallEvent event, platform::LoopControl& control) {
  if (auto* page = std::get_if<uninstall_event::Page>(&event)) {
    on_command(page->text, control);
    return;
  }
  auto& report = std::get<uninstall_event::Report>(event).value;
  // A "done" report ends the removal even with removedData false; a "dataSize" report changes no
  // flag and just goes to the page.
  if (report.is_object() && report.contains("type") && report["type"] == "done") {
    busy_ = false;
    done_ = true;
  }
  send_to_page(report);
}

void UninstallWindow::on_command(std::string_view text, platform::LoopControl& control) {
  auto cmd = decode_cmd(text);
  if (!cmd) return;
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        // Nothing is sent until the page says it is ready. A page that reports ready again gets
        // the init message again and a new measurement.
        if constexpr (std::is_same_v<C, cmd::Ready>) {
          send_to_page(init_message(version_, install_dir_));
          start_worker([proxy = proxy_, dir = context_.data_dir] { measure_data_thread(proxy, dir); });
        } else if constexpr (std::is_same_v<C, cmd::Drag>) {
          (void)window_->start_drag_move();
        } else if constexpr (std::is_same_v<C, cmd::Close>) {
          if (!busy_) control.exit(0);
        } else {
          // Refuses a second removal while one runs or after one has finished.
          if (busy_ || done_) return;
          // Asked at each attempt, with busy_ still false, so the user can close the browser and
          // try again in the same window.
          if (context_.is_browser_running && context_.is_browser_running()) {
            send_to_page(running_message());
            return;
          }
          busy_ = true;
          // The job captures copies and the registration pointer, not this window.
          start_worker([proxy = proxy_, system = context_.system, remove = c.remove_data, dir = context_.data_dir] {
            uninstall_thread(proxy, *system, remove, dir);
          });
        }
      },
      cmd->value);
}

void UninstallWindow::send_to_page(const core::json::Value& message) { view_->execute_script(page_script(message)); }

void UninstallWindow::start_worker(std::function<void()> job) {
  if (context_.start_worker) {
    context_.start_worker(std::move(job));
  } else {
    std::thread(std::move(job)).detach();
  }
}

void UninstallWindow::finish() {
  if (done_ && install_dir_) install::schedule_install_dir_removal(*context_.system, *install_dir_);
}

bool run_window(platform::Platform& platform, UninstallContext context) {
  auto window = UninstallWindow::open(platform, std::move(context));
  if (!window) return false;
  platform.loop().run(**window);
  (*window)->finish();
  return true;
}

}  // namespace talvo_browser::win::uninstall
