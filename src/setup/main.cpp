// The installer program: the web engine check, then its one window and page, until the user
// closes it or finishes. It reads no command line, writes no log and takes no lock.

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "core/paths/paths.h"
#include "platform/posix/processes.h"
#include "platform/posix/registration.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_platform.h"
#include "setup/folder.h"
#include "setup/install.h"
#include "setup/payload/payload.h"
#include "setup/ui/page.h"
#include "setup/ui/window.h"

namespace tb = talvo_browser;
namespace setup = talvo_browser::setup;

namespace {

constexpr std::string_view kNoEngine =
    "Talvo Browser cần Qt WebEngine. Hãy cài gói libqt6webenginecore6-bin rồi chạy lại trình cài đặt.";

void error_box(tb::platform::Dialogs& dialogs, std::string text) {
  tb::platform::MessageBoxRequest box;
  box.caption = std::string(setup::ui::kWindowTitle);
  box.text = std::move(text);
  box.icon = tb::platform::MessageIcon::Error;
  (void)dialogs.message_box(box);
}

bool start_worker(setup::InstallJob job, setup::Reporter reporter) {
  // Built on the calling thread and then moved into the closure, so the worker owns its
  // environment, job and reporter.
  setup::InstallEnv env = setup::system_install_env(setup::built_payload());
  try {
    // The lambda is mutable because its captures are moved on into install_thread. Nobody joins
    // the detached thread, and it ends with the process when main returns.
    std::thread([env = std::move(env), job = std::move(job), reporter = std::move(reporter)]() mutable {
      setup::install_thread(std::move(env), std::move(job), std::move(reporter));
    }).detach();
  } catch (const std::system_error&) {
    // std::thread throws when the system cannot start a thread; the caller gets false and no
    // report follows.
    return false;
  }
  return true;
}

}  // namespace

int main() {
  // The engine refuses to run as root with its sandbox on; as anyone else it stays on.
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);

  // Created before the platform because the errors about a missing engine or a failed platform are
  // shown through it. Being declared first, it also outlives the window.
  tb::platform::qt::QtDialogs dialogs;
  if (!tb::platform::qt::find_web_runtime()) {
    error_box(dialogs, std::string(kNoEngine));
    return 0;
  }
  tb::platform::qt::QtPlatformOptions options;
  options.application_name = "talvo-setup";
  auto platform = tb::platform::qt::create_qt_platform(options);
  if (!platform) {
    error_box(dialogs, std::string(setup::ui::kWindowFailed) + platform.error().message());
    return 0;
  }

  tb::platform::SystemRegistration& system = tb::platform::posix::system_registration();
  // Dialogs, processes and registry are handed over as plain pointers, so what they point to must
  // live as long as the window.
  setup::ui::SetupServices services;
  services.dialogs = &dialogs;
  services.processes = &tb::platform::posix::processes();
  services.registry = &system.registry();
  services.default_dir = setup::default_install_dir();
  services.data_dir = tb::core::paths::data_dir_from_environment();
  // Passed as a function, so xdg-settings is asked only when this is called, not while the
  // services are filled in.
  services.is_default_browser = [] { return setup::ui::is_default_browser(); };
  services.desktop_entry = tb::platform::posix::desktop_entry_file();
  services.start_worker = start_worker;
  services.size_mb = setup::ui::size_mb_of(setup::built_payload().total);
  auto window = setup::ui::SetupWindow::open(**platform, std::move(services));
  if (!window) {
    error_box(dialogs, window.error().message());
    return 0;
  }
  (*platform)->loop().run(**window);
  // end_loop needs the state held by the window, so it comes before the reset. The reset then
  // destroys the window while the platform and the dialogs still exist.
  setup::ui::end_loop((*window)->state());
  window->reset();
  return 0;
}
