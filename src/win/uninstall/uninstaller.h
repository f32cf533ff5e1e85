#pragma once
// The uninstaller as the start-up calls it: its window on a platform made when it is first
// needed, and the registration of this system.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/result.h"
#include "platform/platform.h"
#include "platform/registration.h"
#include "win/startup.h"

namespace talvo_browser::win::uninstall {

class SystemUninstaller final : public win::Uninstaller {
 public:
  struct Services {
    platform::SystemRegistration& system;
    // Makes the window toolkit; only the window needs it.
    std::function<Result<std::unique_ptr<platform::Platform>>()> make_platform;
    // True while a browser instance of this user holds its single-instance lock; otherwise
    // the uninstaller may take the lock itself for the rest of its run.
    std::function<bool()> is_browser_running;
  };

  explicit SystemUninstaller(Services services) : services_(std::move(services)) {}
  ~SystemUninstaller() override;

  bool run_window(const std::filesystem::path& data_dir) override;
  std::optional<std::filesystem::path> removable_install_dir() override;
  void unregister(bool remove_data, const std::filesystem::path& data_dir) override;
  void schedule_install_dir_removal(const std::filesystem::path& dir) override;

 private:
  Services services_;
  // Kept once made: message boxes after a window that could not be shown share its toolkit.
  std::unique_ptr<platform::Platform> platform_;
};

}  // namespace talvo_browser::win::uninstall
