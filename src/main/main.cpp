// The browser program's entry: the log and the crash hooks first, then start-up on the real
// platform.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/http/client.h"
#include "core/log/crash.h"
#include "core/log/log_file.h"
#include "core/paths/paths.h"
#include "core/vault/vault.h"
#include "install/registration.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/instance_host.h"
#include "platform/posix/key_protector.h"
#include "platform/posix/processes.h"
#include "platform/posix/program_image.h"
#include "platform/posix/registration.h"
#include "platform/posix/termination.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_platform.h"
#include "platform/threads.h"
#include "win/wiring/start/app.h"
#include "win/single.h"
#include "win/startup.h"
#include "win/uninstall/uninstaller.h"

namespace tb = talvo_browser;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The helper that deletes the install folder once the uninstaller has ended runs nothing
  // else, not even the log: the data directory it would write to may just have gone.
  if (auto code = tb::install::run_removal_helper(tb::platform::posix::system_registration(), args)) {
    return *code;
  }

  // Worked out once: everything the run keeps lies in this folder, whatever the environment
  // says later.
  const std::filesystem::path data_dir = tb::core::paths::data_dir_from_environment();
  tb::core::ipc::init_logging(data_dir);
  // libcurl's process-wide set-up, before any thread that may fetch starts.
  tb::core::http::init();
  tb::core::ipc::install_crash_hooks();
  tb::core::vault::VaultKey::configure(&tb::platform::posix::user_key_protector(), data_dir,
                                       tb::core::system_clock());

  tb::platform::qt::QtDialogs dialogs;
  const tb::core::Clock& clock = tb::core::system_clock();
  tb::platform::InstanceHost& instances = tb::platform::posix::instance_host();
  tb::platform::Processes& processes = tb::platform::posix::processes();
  tb::platform::Sleeper& sleeper = tb::platform::posix::system_sleeper();

  tb::win::EntryServices services{instances,         processes, sleeper, clock, dialogs, tb::platform::posix::program_image(),
                                  tb::platform::posix::user_registry()};
  // The uninstaller's check takes the instance lock and keeps it: a browser started while the
  // removal runs finds it held and ends.
  auto browser_running = [&instances] { return !tb::win::single::claim_instance(instances); };
  tb::win::uninstall::SystemUninstaller uninstaller({tb::platform::posix::system_registration(),
                                                     [] { return tb::platform::qt::create_qt_platform(); },
                                                     browser_running});
  services.uninstaller = &uninstaller;
  services.data_dir = data_dir;
  services.run_app = [&](tb::win::Switches switches) {
    tb::platform::qt::QtDesktop desktop;
    tb::win::app::RunServices run{
        [] { return tb::platform::qt::create_qt_platform(); },
        {dialogs, desktop, processes, sleeper, clock, instances},
        [](tb::win::app::AppProxy proxy) {
          tb::platform::posix::on_termination_request(
              [proxy] { proxy.send(tb::win::app::AppEvent{tb::win::app::AppEvent::Quit{}}); });
        },
    };
    run.system.program_file = []() -> tb::Result<std::filesystem::path> {
      if (auto file = tb::platform::posix::system_registration().program_file()) return *file;
      return tb::fail("hệ thống không cho biết đường dẫn");
    };
    run.system.registry = &tb::platform::posix::user_registry();
    run.system.data_dir = data_dir;
    return tb::win::app::run(std::move(switches), std::move(run));
  };
  tb::win::start(std::move(args), services);
  // A worker still running (a fetch waiting on the network, a picture being written) would go
  // on using what the process's exit tears down, the crypto library's state among it. Every
  // file of ours is saved by now and the log is unbuffered, so the process then ends at once
  // without that teardown, as it would have ended the worker anyway.
  if (!tb::platform::system_threads_ended(std::chrono::milliseconds(0))) std::_Exit(0);
  return 0;
}
