#pragma once
// The registry in memory, for tests. Every call is recorded ("registry delete_tree
// Software\Classes\TalvoBrowserURL"), and a test can make calls fail through the recorder:
// fail("registry <op> <key>") fails that call on that key only, fail("registry <op>") every
// key. The ops are read_value, write_value, delete_value, delete_tree, subkey_names and
// value_names. Safe to use from any thread.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/fake_recorder.h"
#include "platform/common/registry_tree.h"

namespace talvo_browser::platform::fake {

class FakeRegistry final : public Registry {
 public:
  Result<RegistryValue> read_value(std::string_view key, std::string_view name) override;
  Result<void> write_value(std::string_view key, std::string_view name, const RegistryValue& value) override;
  Result<void> delete_value(std::string_view key, std::string_view name) override;
  Result<void> delete_tree(std::string_view key) override;
  Result<std::vector<std::string>> subkey_names(std::string_view key) override;
  Result<std::vector<std::string>> value_names(std::string_view key) override;

  // ---- For tests.
  FakeRecorder& recorder() { return recorder_; }
  std::vector<std::string> calls() const;
  RegistryTree tree() const;
  void set_tree(RegistryTree tree);

 private:
  template <class F>
  auto run(std::string_view op, std::string_view key, F&& call) -> decltype(call(std::declval<RegistryTree&>()));

  mutable std::mutex mutex_;
  FakeRecorder recorder_;
  RegistryTree tree_;
};

}  // namespace talvo_browser::platform::fake
