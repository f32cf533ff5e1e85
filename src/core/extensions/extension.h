#pragma once
// An installed extension of one profile: one record of the profile's extensions.json.

#include <cstdint>
#include <optional>
#include <string>

#include "core/json/record.h"

namespace talvo_browser::core::extensions {

// The fields in the order extensions.json lists its keys.
struct Extension {
  std::string id;           // 32 letters "a".."p", or empty while unknown
  std::string dir;          // its folder in the profile's Extensions folder; names it in commands
  std::string name;         // localized, at most 120 characters
  std::string version;
  std::string description;  // localized, at most 400 characters
  std::uint32_t manifest_version = 0;
  // Paths relative to the extension's folder (never "/..", "..", ":" or "\").
  std::optional<std::string> popup;
  std::optional<std::string> options;
  std::optional<std::string> icon;
  bool enabled = false;
  bool from_store = false;
  std::uint64_t installed_at = 0;  // Unix ms; also tells the pages when the icon may have changed
  friend bool operator==(const Extension&, const Extension&) = default;
};

// Every key optional with the defaults above; an object or an array of up to twelve values.
const json::Record<Extension>& json_record(const Extension*);

}  // namespace talvo_browser::core::extensions
