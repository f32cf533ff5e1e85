#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "platform/registry.h"

namespace talvo_browser::platform {

// The whole registry in memory, and its text form. The backends keep one of these (the fake
// in memory, the real one in a file) and run every call on it.
class RegistryTree {
 public:
  Result<RegistryValue> read_value(std::string_view key, std::string_view name) const;
  Result<void> write_value(std::string_view key, std::string_view name, const RegistryValue& value);
  Result<void> delete_value(std::string_view key, std::string_view name);
  Result<void> delete_tree(std::string_view key);
  Result<std::vector<std::string>> subkey_names(std::string_view key) const;
  Result<std::vector<std::string>> value_names(std::string_view key) const;

  bool empty() const { return keys_.empty(); }
  friend bool operator==(const RegistryTree&, const RegistryTree&) = default;

  // Pretty JSON: {"keys": {"<path>": {"<name>": {"type": "REG_SZ", "data": ...}}}}.
  std::string to_text() const;
  // InvalidData when the text is not that form.
  static Result<RegistryTree> from_text(std::string_view text);

 private:
  struct Key {
    std::string path;                                            // as first written
    std::map<std::string, std::pair<std::string, RegistryValue>> values;  // folded name -> (name, value)
    friend bool operator==(const Key&, const Key&) = default;
  };
  const Key* find(std::string_view key) const;

  std::map<std::string, Key> keys_;  // folded path -> key
};

}  // namespace talvo_browser::platform
