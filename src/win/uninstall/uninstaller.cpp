/*
 * Forwards the uninstall steps of the start-up code to the window or to the install functions,
 * with services_.system as the registration. The platform is made by the first run_window call and
 * reused by later ones.
 */
#include "win/uninstall/uninstaller.h"

#include "install/registration.h"
#include "win/uninstall/window.h"

namespace talvo_browser::win::uninstall {

SystemUninstaller::~SystemUninstaller() = default;

bool SystemUninstaller::run_window(const std::filesystem::path& data_dir) {
  if (!platform_) {
    if (!services_.make_platform) return false;
    auto made = services_.make_platform();
    if (!made) return false;
    platform_ = std::move(*made);
  }
  UninstallContext context;
  context.system = &services_.system;
  context.data_dir = data_dir;
  context.is_browser_running = services_.is_browser_running;
  // The qualifier is needed: inside the class a plain run_window would find this member, not the
  // free function.
  return uninstall::run_window(*platform_, std::move(context));
}

std::optional<std::filesystem::path> SystemUninstaller::removable_install_dir() {
  return install::removable_install_dir(services_.system);
}

void SystemUninstaller::unregister(bool remove_data, const std::filesystem::path& data_dir) {
  (void)install::unregister(services_.system, remove_data, data_dir);
}

void SystemUninstaller::schedule_install_dir_removal(const std::filesystem::path& dir) {
  install::schedule_install_dir_removal(services_.system, dir);
}

}  // namespace talvo_browser::win::uninstall
