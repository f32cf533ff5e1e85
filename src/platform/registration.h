#pragma once
// The system's side of the program's registration beyond the registry: which program file is
// running, where its shortcuts are, telling the desktop that the associations changed, and a
// helper process that outlives this one (the uninstaller deletes the install folder through
// it once the program has ended).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "platform/registry.h"

namespace talvo_browser::platform {

class SystemRegistration {
 public:
  virtual ~SystemRegistration() = default;

  virtual Registry& registry() = 0;

  // The running program's file, when the system can tell it.
  virtual std::optional<std::filesystem::path> program_file() const = 0;

  // The user's home folder; empty when there is none.
  virtual std::filesystem::path home_dir() const = 0;

  // The program's shortcuts, in the order they are removed: the menu's entry (which also
  // carries the address and page associations), then the one on the desktop. A folder that
  // cannot be found contributes no path.
  virtual std::vector<std::filesystem::path> shortcut_files() const = 0;

  // Tells the desktop that the program's associations changed; failures are ignored.
  virtual void notify_associations_changed() = 0;

  // Starts the running program again with these arguments (the program file is the first
  // element the new process sees, then these) as a helper that outlives this process; does
  // not wait for it.
  virtual Result<void> start_helper(const std::vector<std::string>& arguments) = 0;

  // In such a helper: waits until the process that started it has ended. False at once when
  // this process was not started as a helper.
  virtual bool wait_for_starter_exit() = 0;
};

}  // namespace talvo_browser::platform
