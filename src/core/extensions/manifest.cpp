/*
 * Reads an extension's manifest.json into a record, refusing one without a usable name or with an
 * unsupported manifest version. Files are parsed strictly first and again without comment lines if
 * that fails. Text fields go through the locale lookup, which reads messages files with the same
 * parser, and page and icon paths pass one shared path check. The id is derived from the
 * manifest's public key, so a manifest without one gives a record with an empty id.
 */
#include "core/extensions/manifest.h"

#include <fmt/format.h>
#include <openssl/sha.h>

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include "core/base64/base64.h"
#include "core/extensions/store_hosts.h"
#include "core/files.h"
#include "core/json/error.h"
#include "core/text.h"
#include "core/unicode.h"

namespace talvo_browser::core::extensions {
namespace {

using json::Value;

constexpr std::size_t kNameChars = 120;
constexpr std::size_t kDescriptionChars = 400;
constexpr std::size_t kLargestIcon = 128;

// The text without the lines that are comments (after leading white space, "//").
std::string without_comment_lines(std::string_view text) {
  std::string out;
  bool first = true;
  while (true) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::size_t lead = line.find_first_not_of(" \t\f\v");
    bool comment = lead != std::string_view::npos && line.substr(lead).starts_with("//");
    if (!comment) {
      if (!first) out += '\n';
      out += line;
      first = false;
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// Gives null for a non-object too, so lookups can be chained without a type check. The pointer
// points into `object` and lives no longer than it does.
const Value* member(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text_member(const Value& object, std::string_view key) {
  const Value* v = member(object, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

// The name becomes a folder under _locales, so refusing "/" and "." keeps the path from leading
// elsewhere. An empty name passes; callers test for that themselves.
bool is_locale_name(std::string_view name) {
  return std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// The message of one locale, or none to try the next.
std::optional<std::string> message_of(const fs::path& folder, std::string_view locale, std::string_view name) {
  // An unreadable or malformed messages file is no error here; the caller just moves on to the
  // next locale.
  auto messages = read_extension_json(folder / "_locales" / std::string(locale) / "messages.json");
  if (!messages || !messages->is_object()) return std::nullopt;
  for (const auto& [key, entry] : messages->items()) {
    // The first key that matches decides: if its entry has no text "message", this locale gives
    // nothing, even if a later key differs only in case.
    if (!text::equals_ignoring_ascii_case(key, name)) continue;
    return text_member(entry, "message");
  }
  return std::nullopt;
}

// "manifest_version" as the refusal shows it: the integer, or 0 for anything else.
std::uint64_t manifest_version_of(const Value& manifest) {
  const Value* v = member(manifest, "manifest_version");
  // A negative number, a fraction or the string "3" all become 0, which read_manifest then
  // refuses.
  if (v == nullptr || !v->is_number_unsigned()) return 0;
  return v->get<std::uint64_t>();
}

// The keys are tried in this order, and one whose popup path is refused does not stop the search.
std::optional<std::string> popup_of(const Value& manifest) {
  for (std::string_view key : {"action", "browser_action", "page_action"}) {
    const Value* action = member(manifest, key);
    if (action == nullptr || !action->is_object()) continue;
    const Value* popup = member(*action, "default_popup");
    if (popup == nullptr) continue;
    if (auto path = safe_relative_path(*popup)) return path;
  }
  return std::nullopt;
}

// The page in "options_ui" wins; when it is missing or its path is refused, "options_page" is
// tried.
std::optional<std::string> options_of(const Value& manifest) {
  if (const Value* ui = member(manifest, "options_ui"); ui != nullptr && ui->is_object()) {
    if (const Value* page = member(*ui, "page")) {
      if (auto path = safe_relative_path(*page)) return path;
    }
  }
  if (const Value* page = member(manifest, "options_page")) return safe_relative_path(*page);
  return std::nullopt;
}

}  // namespace

Result<Value> read_extension_json(const fs::path& path) {
  auto cannot_read = [&](Error cause) {
    return std::unexpected(std::move(cause).context(fmt::format("không đọc được {}", path.string())));
  };
  auto bytes = files::read_all(path);
  if (!bytes) return cannot_read(bytes.error());
  // Checked before parsing, so bad encoding is reported as a read failure that names the file and
  // not as a JSON syntax error.
  if (!unicode::is_valid_utf8(*bytes)) return cannot_read(Error("stream did not contain valid UTF-8", ErrorKind::InvalidData));
  std::string_view text = *bytes;
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto first = json::parse(text);
  if (first) return std::move(*first);
  // The second attempt works on a changed copy, so when it fails too, the error kept is the one
  // about the text as it stands in the file.
  if (auto second = json::parse(without_comment_lines(text))) return std::move(*second);
  return std::unexpected(Error(fmt::format("manifest.json không hợp lệ: {}", first.error().text()), ErrorKind::InvalidData));
}

std::string localized_messages(const fs::path& folder, std::string_view default_locale, std::string_view text) {
  // The markers take 6 + 2 = 8 characters. The length test comes first because "__MSG__" passes
  // both marker tests with only 7, and the subtraction below would wrap. "__MSG_appName__" has 15,
  // so 7 are taken from position 6: "appName".
  if (text.size() < 8 || !text.starts_with("__MSG_") || !text.ends_with("__")) return std::string(text);
  std::string_view name = text.substr(6, text.size() - 8);
  std::vector<std::string_view> locales = {"vi"};
  // A default of "en" or "vi" is simply looked up twice, with the same outcome.
  if (!default_locale.empty() && is_locale_name(default_locale)) locales.push_back(default_locale);
  locales.push_back("en");
  locales.push_back("en_US");
  for (std::string_view locale : locales) {
    if (auto message = message_of(folder, locale, name)) return std::move(*message);
  }
  return std::string(name);
}

bool has_manifest_file(const fs::path& folder) {
  std::error_code ec;
  (void)fs::symlink_status(folder / "manifest.json", ec);
  return !ec;
}

std::optional<std::string> safe_relative_text(std::string_view text) {
  while (text.starts_with('/')) text.remove_prefix(1);
  // ".." is refused anywhere, not just as a whole path component, so "a..b.js" is turned down as
  // well. "/popup.html" becomes "popup.html".
  if (text.empty() || text.find("..") != std::string_view::npos || text.find(':') != std::string_view::npos ||
      text.find('\\') != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(text);
}

std::optional<std::string> safe_relative_path(const Value& value) {
  if (!value.is_string()) return std::nullopt;
  return safe_relative_text(value.get_ref<const std::string&>());
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // Testing the digits first also refuses "++16" and "16px". from_chars takes no "+" itself, hence
  // the prefix removal above.
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow ends here: "4294967296" is one past the largest value and gives none.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string> choose_icon(const Value& icons) {
  if (!icons.is_object()) return std::nullopt;
  std::vector<std::pair<std::uint32_t, std::string>> pairs;
  for (const auto& [size_text, path_value] : icons.items()) {
    auto size = parse_u32(size_text);
    auto path = safe_relative_path(path_value);
    if (size && path) pairs.emplace_back(*size, std::move(*path));
  }
  if (pairs.empty()) return std::nullopt;
  // Ascending order lets the loop below keep the last size within the limit: 16, 48 and 256 give
  // 48, while 256 and 512 never match and leave the front one, 256. Equal sizes, such as "16" and
  // "+16", are ordered by path, so the result does not depend on the key order.
  std::ranges::sort(pairs);
  const std::string* chosen = &pairs.front().second;
  for (const auto& [size, path] : pairs) {
    if (size <= kLargestIcon) chosen = &path;
  }
  return *chosen;
}

std::string id_of_key_bytes(std::string_view key) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
  std::string id;
  id.reserve(32);
  // Each byte gives two letters, high nibble first: 0x3F becomes "d" then "p". Sixteen bytes make
  // the 32 letters.
  for (int i = 0; i < 16; ++i) {
    id += static_cast<char>('a' + (digest[i] >> 4));
    id += static_cast<char>('a' + (digest[i] & 15));
  }
  return id;
}

std::string id_from_key(std::string_view key_text) {
  auto bytes = base64::decode(unicode::trim_white_space(key_text));
  return bytes ? id_of_key_bytes(*bytes) : std::string();
}

Result<Extension> read_manifest(const fs::path& folder) {
  auto manifest = read_extension_json(folder / "manifest.json");
  if (!manifest) {
    return std::unexpected(std::move(manifest).error().context(
        "thư mục không có manifest.json hợp lệ — đây không phải tiện ích Chrome"));
  }
  const Value& m = *manifest;
  Extension ext;
  std::string locale = text_member(m, "default_locale").value_or("");
  // Cleared here so that name and description are both looked up without the refused locale.
  if (!is_locale_name(locale)) locale.clear();
  std::string name = localized_messages(folder, locale, text_member(m, "name").value_or(""));
  // Tested after the lookup, since a reference may resolve to blank text, and before the cut to
  // the maximum length.
  if (unicode::trim_white_space(name).empty()) return fail("manifest.json thiếu tên tiện ích");
  ext.name = unicode::first_chars(name, kNameChars);
  std::uint64_t version = manifest_version_of(m);
  // Only 2 and 3 pass, so the narrowing cast below cannot lose anything.
  if (version != 2 && version != 3) return fail(fmt::format("tiện ích dùng manifest phiên bản {}, không được hỗ trợ", version));
  ext.manifest_version = static_cast<std::uint32_t>(version);
  ext.popup = popup_of(m);
  ext.options = options_of(m);
  if (const Value* icons = member(m, "icons")) ext.icon = choose_icon(*icons);
  if (auto key = text_member(m, "key")) ext.id = id_from_key(*key);
  ext.version = text_member(m, "version").value_or("");
  ext.description =
      unicode::first_chars(localized_messages(folder, locale, text_member(m, "description").value_or("")), kDescriptionChars);
  // A plain substring test on the update address; a missing address gives false.
  ext.from_store = text_member(m, "update_url").value_or("").find(kUpdateHost) != std::string::npos;
  return ext;
}

}  // namespace talvo_browser::core::extensions
