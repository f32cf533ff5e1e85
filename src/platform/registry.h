#pragma once
// The user's own registry: keys named by backslash paths below the user's hive
// ("Software\Classes\TalvoBrowserURL\shell\open\command"), each holding named values and
// subkeys. Names of keys and values keep the letter case they were written with and are
// matched without regard to the case of ASCII letters. The empty value name is the key's
// default value. Parents are made with their children and stay when the children go.
//
// The program keeps nothing else here but its registration (the installer writes it, the
// program repairs, updates and removes it).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace talvo_browser::platform {

enum class RegistryType { String, ExpandString, MultiString, Dword };

// "REG_SZ", "REG_EXPAND_SZ", "REG_MULTI_SZ", "REG_DWORD"
std::string_view registry_type_name(RegistryType type);

struct RegistryValue {
  RegistryType type = RegistryType::String;
  std::string text;                  // String, ExpandString (UTF-8)
  std::vector<std::string> strings;  // MultiString
  std::uint32_t number = 0;          // Dword

  static RegistryValue string(std::string text);
  static RegistryValue expand_string(std::string text);
  static RegistryValue multi_string(std::vector<std::string> strings);
  static RegistryValue dword(std::uint32_t number);

  // The value read as text: a string as stored (an expandable one is not expanded), a
  // multi-string's strings joined by line feeds, trailing NUL characters dropped; none for
  // a value that holds no text.
  std::optional<std::string> as_text() const;

  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

inline constexpr std::string_view kDefaultValueName = "";

// Every call stands alone and sees the registry as it is now (other processes write it too).
// Errors: NotFound for a missing key or value, InvalidData for a name that is not a key path
// (empty, a component that is empty) or text that is not UTF-8.
class Registry {
 public:
  virtual ~Registry() = default;
  virtual Result<RegistryValue> read_value(std::string_view key, std::string_view name) = 0;
  // Makes the key and every missing parent; replaces a value of the same name.
  virtual Result<void> write_value(std::string_view key, std::string_view name, const RegistryValue& value) = 0;
  virtual Result<void> delete_value(std::string_view key, std::string_view name) = 0;
  // The key with every subkey and value below it.
  virtual Result<void> delete_tree(std::string_view key) = 0;
  // Names as stored, in byte order of their small-letter forms.
  virtual Result<std::vector<std::string>> subkey_names(std::string_view key) = 0;
  virtual Result<std::vector<std::string>> value_names(std::string_view key) = 0;

  bool key_exists(std::string_view key) { return value_names(key).has_value(); }
};

}  // namespace talvo_browser::platform
