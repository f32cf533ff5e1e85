#pragma once
// An installed extension of one profile, as far as the program's pages show it.

#include <cstdint>
#include <optional>
#include <string>

namespace talvo_browser::core::extensions {

struct Extension {
  std::string id;
  std::string dir;  // its folder in the profile's extension folder; names it in commands
  std::string name;
  std::string version;
  std::string description;
  std::optional<std::string> popup;    // the popup page, when it has one
  std::optional<std::string> options;  // the options page, when it has one
  std::optional<std::string> icon;     // the icon file, when it has one
  std::uint64_t icon_stamp = 0;        // changes whenever the icon file does
  bool enabled = true;
  bool from_store = false;
  friend bool operator==(const Extension&, const Extension&) = default;
};

}  // namespace talvo_browser::core::extensions
