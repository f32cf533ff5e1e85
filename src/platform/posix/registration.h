#pragma once
// The registration on a freedesktop system: the registry stand-in in a file, the program's
// desktop entry in the applications folder of the XDG data home (the menu's entry, which also
// names the program as a handler of http and https addresses and of HTML files) and a copy on
// the desktop, and helpers started again from the running program's own image.

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/registration.h"

namespace talvo_browser::platform::posix {

namespace fs = std::filesystem;

// The file name of the program's desktop entry, in the menu and on the desktop.
inline constexpr std::string_view kDesktopEntryName = "talvo-browser.desktop";
// The types its entry declares.
inline constexpr std::string_view kDesktopEntryMimeTypes = "x-scheme-handler/http;x-scheme-handler/https;text/html;";

// <XDG data home>/applications, or nothing without a home folder.
fs::path applications_dir();

// The program's entry in the applications folder and its copy on the desktop; nothing when
// that folder cannot be found.
std::optional<fs::path> menu_entry_file();
std::optional<fs::path> desktop_entry_file();

class PosixRegistration final : public SystemRegistration {
 public:
  // The registry is the process's user registry unless one is given (tests).
  explicit PosixRegistration(Registry* registry = nullptr);

  Registry& registry() override { return *registry_; }
  std::optional<fs::path> program_file() const override;
  fs::path home_dir() const override;
  std::vector<fs::path> shortcut_files() const override;
  // Refreshes the applications folder's cache of handlers (update-desktop-database), when
  // the folder keeps one and the tool is installed.
  void notify_associations_changed() override;
  // The helper gets the read end of a pipe as descriptor 3 whose write end only this process
  // holds, so it sees the end of the pipe exactly when this process has ended. It runs in a
  // session of its own, with standard input from /dev/null.
  Result<void> start_helper(const std::vector<std::string>& arguments) override;
  bool wait_for_starter_exit() override;

 private:
  Registry* registry_;
};

// The registration the program uses, for the process's life.
SystemRegistration& system_registration();

}  // namespace talvo_browser::platform::posix
