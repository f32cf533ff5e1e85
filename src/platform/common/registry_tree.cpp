/*
 * Keeps a whole registry as one flat sorted map from case-folded path to key, and turns it into
 * JSON text and back. Calls check the path first, then look the key up by its folded form, while
 * the spelling first stored is kept beside it for listing and output. Nesting exists only in the
 * path text, so subkeys are found by prefix. Writing or loading a key also creates its parents,
 * and deleting a tree takes everything below it, so a stored key has its parents stored too.
 */
#include "platform/common/registry_tree.h"

#include <fmt/format.h>

#include "core/json/json.h"
#include "core/text.h"
#include "core/unicode.h"

namespace talvo_browser::platform {

namespace {

namespace json = core::json;

// Folding touches ASCII letters only and keeps the byte length, which subkey_names relies on when
// it cuts the stored path at the folded prefix's length.
std::string fold(std::string_view text) { return core::text::ascii_lowercase(text); }

// The root is the empty path; every other path is components joined by single backslashes.
Result<void> check_key_path(std::string_view key) {
  // Checked even before the root is let through, because paths end up in to_text, which counts on
  // valid UTF-8.
  if (!core::unicode::is_valid_utf8(key)) return fail("tên khoá không phải UTF-8", ErrorKind::InvalidData);
  if (key.empty()) return {};
  // An empty component, as in "A\\\\B", would break the prefix matching and give parents_of a
  // parent ending in a backslash.
  if (key.front() == '\\' || key.back() == '\\' || key.find("\\\\") != std::string_view::npos) {
    return fail(fmt::format("tên khoá không hợp lệ: \"{}\"", key), ErrorKind::InvalidData);
  }
  return {};
}

Result<void> check_text(std::string_view text) {
  if (!core::unicode::is_valid_utf8(text)) return fail("chuỗi không phải UTF-8", ErrorKind::InvalidData);
  return {};
}

// Both text fields are checked whatever the type, so a number with bad text left in it is refused
// as well.
Result<void> check_value(const RegistryValue& value) {
  TRY(check_text(value.text));
  for (const auto& s : value.strings) TRY(check_text(s));
  return {};
}

Error missing_key(std::string_view key) {
  return Error(fmt::format("không có khoá \"{}\"", key), ErrorKind::NotFound);
}

Error missing_value(std::string_view key, std::string_view name) {
  return Error(fmt::format("khoá \"{}\" không có giá trị \"{}\"", key, name), ErrorKind::NotFound);
}

// The parents of a path, nearest to the root first ("A\B\C": "A", "A\B").
std::vector<std::string_view> parents_of(std::string_view key) {
  std::vector<std::string_view> out;
  for (std::size_t i = key.find('\\'); i != std::string_view::npos; i = key.find('\\', i + 1)) {
    out.push_back(key.substr(0, i));
  }
  return out;
}

// Compares against registry_type_name, the same function value_to_json writes with, so the two
// directions cannot drift apart. The match is case-sensitive.
std::optional<RegistryType> type_from_name(std::string_view name) {
  for (RegistryType t : {RegistryType::String, RegistryType::ExpandString, RegistryType::MultiString,
                         RegistryType::Dword}) {
    if (registry_type_name(t) == name) return t;
  }
  return std::nullopt;
}

// Only the field belonging to the type is written; anything held in the others does not survive a
// round trip through text.
json::Value value_to_json(const RegistryValue& v) {
  json::Value out = json::Value::object();
  out["type"] = std::string(registry_type_name(v.type));
  switch (v.type) {
    case RegistryType::String:
    case RegistryType::ExpandString: out["data"] = v.text; break;
    case RegistryType::MultiString: out["data"] = v.strings; break;
    case RegistryType::Dword: out["data"] = v.number; break;
  }
  return out;
}

Error bad_file(std::string_view what) { return Error(std::string(what), ErrorKind::InvalidData); }

// A break out of the switch means the data does not fit the type, and leads to the shared error at
// the end.
Result<RegistryValue> value_from_json(const json::Value& v) {
  if (!v.is_object() || !v.contains("type") || !v.contains("data") || !v["type"].is_string()) {
    return std::unexpected(bad_file("giá trị không có kiểu và dữ liệu"));
  }
  auto type = type_from_name(v["type"].get<std::string>());
  if (!type) return std::unexpected(bad_file("kiểu giá trị không rõ"));
  const json::Value& data = v["data"];
  switch (*type) {
    case RegistryType::String:
    case RegistryType::ExpandString:
      if (!data.is_string()) break;
      return RegistryValue{*type, data.get<std::string>(), {}, 0};
    case RegistryType::MultiString: {
      if (!data.is_array()) break;
      std::vector<std::string> strings;
      for (const auto& s : data) {
        if (!s.is_string()) return std::unexpected(bad_file("chuỗi kép có phần tử không phải chuỗi"));
        strings.push_back(s.get<std::string>());
      }
      return RegistryValue::multi_string(std::move(strings));
    }
    case RegistryType::Dword:
      // The range is checked before the narrowing cast: 4294967295 is accepted, while 4294967296
      // would otherwise turn into 0. Negative and fractional numbers are refused too.
      if (!data.is_number_unsigned() || data.get<std::uint64_t>() > 0xFFFFFFFFu) break;
      return RegistryValue::dword(static_cast<std::uint32_t>(data.get<std::uint64_t>()));
  }
  return std::unexpected(bad_file("dữ liệu không hợp với kiểu giá trị"));
}

}  // namespace

// The root counts as present even when nothing was stored under it: a shared empty key stands in,
// so listing an empty registry gives an empty list and not NotFound.
const RegistryTree::Key* RegistryTree::find(std::string_view key) const {
  static const Key root;
  auto it = keys_.find(fold(key));
  if (it != keys_.end()) return &it->second;
  return key.empty() ? &root : nullptr;
}

Result<RegistryValue> RegistryTree::read_value(std::string_view key, std::string_view name) const {
  TRY(check_key_path(key));
  const Key* k = find(key);
  if (k == nullptr) return std::unexpected(missing_key(key));
  auto it = k->values.find(fold(name));
  if (it == k->values.end()) return std::unexpected(missing_value(key, name));
  return it->second.second;
}

// All checks come before the first change, so a refused write leaves the tree as it was.
Result<void> RegistryTree::write_value(std::string_view key, std::string_view name, const RegistryValue& value) {
  TRY(check_key_path(key));
  TRY(check_text(name));
  TRY(check_value(value));
  for (std::string_view parent : parents_of(key)) {
    keys_.try_emplace(fold(parent), Key{std::string(parent), {}});
  }
  // An existing key is left alone by try_emplace, so writing to "a\\b" after "A\\B" adds to the
  // same key and keeps the first spelling.
  Key& k = keys_.try_emplace(fold(key), Key{std::string(key), {}}).first->second;
  auto& slot = k.values[fold(name)];
  // A value written again keeps the name it was first written with, as a key does.
  if (slot.first.empty()) slot.first = std::string(name);
  slot.second = value;
  return {};
}

Result<void> RegistryTree::delete_value(std::string_view key, std::string_view name) {
  TRY(check_key_path(key));
  auto it = keys_.find(fold(key));
  // The root is never reported as a missing key, in line with find; only the value is missing
  // there.
  if (it == keys_.end()) return std::unexpected(key.empty() ? missing_value(key, name) : missing_key(key));
  if (it->second.values.erase(fold(name)) == 0) return std::unexpected(missing_value(key, name));
  return {};
}

// Removes the key and all its descendants; its parents stay, even if they are left without
// subkeys.
Result<void> RegistryTree::delete_tree(std::string_view key) {
  TRY(check_key_path(key));
  if (key.empty()) return fail("không xoá cả sổ đăng ký", ErrorKind::InvalidData);
  std::string folded = fold(key);
  auto it = keys_.find(folded);
  if (it == keys_.end()) return std::unexpected(missing_key(key));
  std::string below = folded + '\\';
  keys_.erase(it);
  // The keys below are together from `below` on, but siblings such as "Key 2" or "Key.old"
  // sort between the key and them.
  it = keys_.lower_bound(below);
  while (it != keys_.end() && it->first.starts_with(below)) it = keys_.erase(it);
  return {};
}

Result<std::vector<std::string>> RegistryTree::subkey_names(std::string_view key) const {
  TRY(check_key_path(key));
  if (find(key) == nullptr) return std::unexpected(missing_key(key));
  // With the trailing backslash, "Key" does not pick up "Key 2". For the root the prefix is empty
  // and the whole map is walked.
  std::string prefix = key.empty() ? std::string() : fold(key) + '\\';
  std::vector<std::string> out;
  for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.starts_with(prefix); ++it) {
    std::string_view rest = std::string_view(it->first).substr(prefix.size());
    // Skips the root's own entry and deeper levels: for "A", the key "a\\b" leaves "b" and is
    // listed, while "a\\b\\c" leaves "b\\c" and is not.
    if (rest.empty() || rest.find('\\') != std::string_view::npos) continue;
    out.push_back(it->second.path.substr(prefix.size()));
  }
  return out;
}

Result<std::vector<std::string>> RegistryTree::value_names(std::string_view key) const {
  TRY(check_key_path(key));
  const Key* k = find(key);
  if (k == nullptr) return std::unexpected(missing_key(key));
  std::vector<std::string> out;
  for (const auto& [folded, entry] : k->values) out.push_back(entry.first);
  return out;
}

std::string RegistryTree::to_text() const {
  json::Value keys = json::Value::object();
  for (const auto& [folded, key] : keys_) {
    json::Value values = json::Value::object();
    for (const auto& [vf, entry] : key.values) values[entry.first] = value_to_json(entry.second);
    keys[key.path] = std::move(values);
  }
  json::Value root = json::Value::object();
  root["keys"] = std::move(keys);
  // Every text in the tree was checked for UTF-8 on the way in, so the writer cannot fail.
  return json::to_pretty(root).value_or("{}") + "\n";
}

// Builds a separate tree and returns it only once every entry has passed, so a bad file never
// yields a partial registry.
Result<RegistryTree> RegistryTree::from_text(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::unexpected(bad_file(parsed.error().text()));
  const json::Value& root = *parsed;
  if (!root.is_object() || !root.contains("keys") || !root["keys"].is_object()) {
    return std::unexpected(bad_file("thiếu danh sách khoá"));
  }
  RegistryTree tree;
  for (const auto& [path, values] : root["keys"].items()) {
    if (!values.is_object()) return std::unexpected(bad_file(fmt::format("khoá \"{}\" không phải đối tượng", path)));
    if (auto ok = check_key_path(path); !ok) return std::unexpected(bad_file(ok.error().message()));
    // A text that lists only "A\\B" still gets "A", as write_value would have made it.
    for (std::string_view parent : parents_of(path)) {
      tree.keys_.try_emplace(fold(parent), Key{std::string(parent), {}});
    }
    Key& key = tree.keys_.try_emplace(fold(path), Key{path, {}}).first->second;
    for (const auto& [name, v] : values.items()) {
      auto value = value_from_json(v);
      if (!value) return std::unexpected(std::move(value).error().context(fmt::format("khoá \"{}\"", path)));
      // Names differing only in ASCII case share one slot, and the one read last wins, spelling
      // included.
      key.values[fold(name)] = {name, std::move(*value)};
    }
  }
  return tree;
}

}  // namespace talvo_browser::platform
