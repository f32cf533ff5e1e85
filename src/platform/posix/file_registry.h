#pragma once
// The user's registry kept in one file, registry.json in the program's folder under the XDG
// config home. Every call reads the file as it is now; a change is written to registry.tmp
// and renamed over the file, under an exclusive lock on registry.lock, so that processes
// writing at once never lose each other's changes. A file that cannot be understood is set
// aside as registry.bad (an older one is kept), logged, and the registry starts empty.

#include <filesystem>
#include <mutex>

#include "platform/common/registry_tree.h"

namespace talvo_browser::platform::posix {

namespace fs = std::filesystem;

// $XDG_CONFIG_HOME/TalvoBrowser/registry.json (~/.config when unset), or under the
// temporary folder when there is no home.
fs::path registry_file();

class FileRegistry final : public Registry {
 public:
  explicit FileRegistry(fs::path file) : file_(std::move(file)) {}

  Result<RegistryValue> read_value(std::string_view key, std::string_view name) override;
  Result<void> write_value(std::string_view key, std::string_view name, const RegistryValue& value) override;
  Result<void> delete_value(std::string_view key, std::string_view name) override;
  Result<void> delete_tree(std::string_view key) override;
  Result<std::vector<std::string>> subkey_names(std::string_view key) override;
  Result<std::vector<std::string>> value_names(std::string_view key) override;

  const fs::path& file() const { return file_; }

 private:
  // Runs the call on the tree read from the file; `writes` calls save the tree after a
  // successful change.
  template <class F>
  auto with_tree(bool writes, F&& call) -> decltype(call(std::declval<RegistryTree&>()));

  Result<RegistryTree> load();
  Result<void> save(const RegistryTree& tree);

  fs::path file_;
  std::mutex mutex_;
};

// The registry the program uses: a FileRegistry on registry_file() as it was at the first
// call. Lives as long as the process; safe to use from any thread.
Registry& user_registry();

}  // namespace talvo_browser::platform::posix
