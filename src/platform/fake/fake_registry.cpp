/*
 * Passes each registry operation through run(), which records it, applies a planned failure and
 * otherwise works on an in-memory RegistryTree. Tests fill the tree with set_tree() and inspect it
 * with tree(), while calls() shows what was asked, including the operations that failed.
 */
#include "platform/fake/fake_registry.h"

#include <fmt/format.h>

namespace talvo_browser::platform::fake {

// The call runs with the mutex held, so it should touch only the tree it is given. Its result type
// must be one that std::unexpected converts to.
template <class F>
auto FakeRegistry::run(std::string_view op, std::string_view key, F&& call)
    -> decltype(call(std::declval<RegistryTree&>())) {
  std::lock_guard guard(mutex_);
  recorder_.record(fmt::format("registry {} {}", op, key));
  auto planned = recorder_.take_failure(fmt::format("registry {} {}", op, key));
  // A plan for the operation on this very key wins, and the general one is then not used up. With
  // both "registry read_value K" and "registry read_value" planned once, the first read of K takes
  // the former and the second the latter.
  if (!planned) planned = recorder_.take_failure(fmt::format("registry {}", op));
  if (planned) return std::unexpected(std::move(*planned));
  return call(tree_);
}

Result<RegistryValue> FakeRegistry::read_value(std::string_view key, std::string_view name) {
  return run("read_value", key, [&](RegistryTree& t) { return t.read_value(key, name); });
}

Result<void> FakeRegistry::write_value(std::string_view key, std::string_view name, const RegistryValue& value) {
  return run("write_value", key, [&](RegistryTree& t) { return t.write_value(key, name, value); });
}

Result<void> FakeRegistry::delete_value(std::string_view key, std::string_view name) {
  return run("delete_value", key, [&](RegistryTree& t) { return t.delete_value(key, name); });
}

Result<void> FakeRegistry::delete_tree(std::string_view key) {
  return run("delete_tree", key, [&](RegistryTree& t) { return t.delete_tree(key); });
}

Result<std::vector<std::string>> FakeRegistry::subkey_names(std::string_view key) {
  return run("subkey_names", key, [&](RegistryTree& t) { return t.subkey_names(key); });
}

Result<std::vector<std::string>> FakeRegistry::value_names(std::string_view key) {
  return run("value_names", key, [&](RegistryTree& t) { return t.value_names(key); });
}

std::vector<std::string> FakeRegistry::calls() const {
  std::lock_guard guard(mutex_);
  return recorder_.calls();
}

RegistryTree FakeRegistry::tree() const {
  std::lock_guard guard(mutex_);
  // A copy, so changing it leaves the registry as it was until set_tree() puts it back.
  return tree_;
}

void FakeRegistry::set_tree(RegistryTree tree) {
  std::lock_guard guard(mutex_);
  tree_ = std::move(tree);
}

}  // namespace talvo_browser::platform::fake
