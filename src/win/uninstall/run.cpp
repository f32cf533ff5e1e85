/*
 * Uninstalls through the window or, when that cannot be shown, through message boxes; quiet mode
 * asks nothing. Outside the window, the order is questions, check for a running browser, reading
 * the folder, unregistering, then scheduling the folder's deletion.
 */
#include "win/uninstall/run.h"

#include "core/log.h"
#include "win/uninstall/registration.h"

namespace talvo_browser::win::uninstall {

namespace {

constexpr std::string_view kLog = "talvo_browser::win::uninstall";

bool ask(UninstallHost& host, std::string_view question) { return host.ask_yes_no && host.ask_yes_no(question); }

}  // namespace

int run(UninstallHost& host, bool quiet) {
  // The window gets a copy of host.context, so the context is still whole for the steps below when
  // run_window returns false.
  if (!quiet && host.platform != nullptr && run_window(*host.platform, host.context)) return 0;
  bool remove_data = false;
  if (!quiet) {
    if (!ask(host, kAskUninstall)) return 0;
    remove_data = ask(host, kAskRemoveData);
  }
  // A running browser would write its files again and keep using the registration.
  const auto& running = host.context.is_browser_running;
  if (running && running()) {
    core::log::warn(kLog, "Talvo Browser đang chạy; không gỡ cài đặt");
    if (!quiet && host.show_error) host.show_error(kBrowserRunning);
    return 0;
  }
  platform::SystemRegistration& system = *host.context.system;
  // Read before unregister deletes what it reads.
  auto install_dir = removable_install_dir(system);
  (void)unregister(system, remove_data, host.context.data_dir);
  if (install_dir) schedule_install_dir_removal(system, *install_dir);
  if (!quiet && host.inform) host.inform(kUninstalled);
  return 0;
}

}  // namespace talvo_browser::win::uninstall
