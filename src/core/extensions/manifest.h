#pragma once
// Reading an extension's manifest.json (and its _locales messages) into its record.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/extensions/extension.h"
#include "core/json/value.h"
#include "core/result.h"

namespace talvo_browser::core::extensions {

namespace fs = std::filesystem;

// manifest.json or a messages.json: UTF-8, any number of leading byte-order marks, and
// whole-line "//" comments tolerated (tried only when the plain parse fails; a failure
// reports the plain parse's error, as "manifest.json không hợp lệ: {}").
Result<json::Value> read_extension_json(const fs::path& path);

// The record fields the manifest gives: id, name, version, description, manifestVersion,
// popup, options, icon and fromStore. dir, enabled and installedAt are left as made.
Result<Extension> read_manifest(const fs::path& folder);

// A "__MSG_name__" reference resolved from the "vi", default, "en" and "en_US" messages
// (the bare name when none has it); any other text unchanged. The default locale is used
// only when it is a plain name of letters, digits, "_" and "-".
std::string localized_messages(const fs::path& folder, std::string_view default_locale, std::string_view text);

// A manifest text as a path inside the extension: leading "/" dropped; refused when
// empty or holding "..", ":" or "\".
std::optional<std::string> safe_relative_path(const json::Value& value);
std::optional<std::string> safe_relative_text(std::string_view text);

// Whether the folder has an entry manifest.json (its metadata can be read; not followed).
bool has_manifest_file(const fs::path& folder);

// The icon of an "icons" object: the largest size up to 128, else the smallest.
std::optional<std::string> choose_icon(const json::Value& icons);

// The id a public key (base64 text) gives, or "" when it does not decode.
std::string id_from_key(std::string_view key_text);
// The id of raw public key bytes: the first 16 bytes of their SHA-256, "a" plus each nibble.
std::string id_of_key_bytes(std::string_view key);

// An unsigned 32-bit decimal number, with an optional leading "+".
std::optional<std::uint32_t> parse_u32(std::string_view text);

}  // namespace talvo_browser::core::extensions
