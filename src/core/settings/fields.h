#pragma once
// The JSON forms of every kind a settings key holds, for the settings readers and writers.
// Reading and writing text go through the JSON engine's codecs (json/record.h): the nested
// records have field tables (records.cpp), and the two kinds of the settings that the
// engine does not know are added here: the enumerations and the miniPlayerPos pair. The
// settings value (the object the pages see) is built by `to_value`.
//
// Text reads take the reader positioned where the value is due; value reads do not change
// the value. Errors of a text read carry their position; those of a value read carry none.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/json.h"
#include "core/json/record.h"
#include "core/settings/records.h"
#include "core/settings/settings.h"

namespace talvo_browser::core::settings {

inline constexpr json::Words kWords = json::Words::Settings;
inline constexpr std::string_view kFewerElements = "fewer elements in array";
inline constexpr std::string_view kPair = "a tuple of size 2";

template <class E>
concept Enumeration = requires { EnumNames<E>::names; };

// The variant of that name (exact bytes), or "unknown variant `{}`, expected {}".
template <Enumeration E>
json::Result<E> variant_id(std::string_view name) {
  const auto& names = EnumNames<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i].size() == name.size() && names[i] == name) return static_cast<E>(i);
  return std::unexpected(json::unknown_variant(name, names));
}

}  // namespace talvo_browser::core::settings

namespace talvo_browser::core::json {

// An enumeration: the string of its name, or the one-member object {"name": null}.
template <settings::Enumeration E>
struct Codec<E> {
  static constexpr std::string_view kExpected = "";

  static Result<E> from_text(Reader& r, std::string_view = {}) {
    auto next = r.peek();
    if (!next) return std::unexpected(r.error_after_next(msg::kEofValue));
    if (*next == '"') return named(r);
    if (*next != '{') return std::unexpected(r.error_after_next(msg::kExpectedValue));
    TRY(r.begin_object());
    next = r.peek();
    if (!next) return std::unexpected(r.error_after_next(msg::kEofObject));
    if (*next == '}') return std::unexpected(r.error_after_next(msg::kExpectedValue));
    if (*next != '"') return std::unexpected(r.error_after_next(msg::kKeyMustBeString));
    E variant = TRY(named(r));
    TRY(r.colon());
    bool null = TRY(r.read_null());
    if (!null) return std::unexpected(r.unexpected("unit"));
    next = r.peek();
    if (!next) return std::unexpected(r.error_after_next(msg::kEofObject));
    if (*next != '}') return std::unexpected(r.error_after_next(msg::kExpectedValue));
    TRY(r.end_object());
    return variant;
  }

  static Result<E> from_value(const Value& v, Words words, std::string_view = {}) {
    if (v.is_string()) return settings::variant_id<E>(v.get_ref<const std::string&>());
    if (!v.is_object()) return std::unexpected(invalid_type(describe(v, words), "string or map"));
    if (v.size() != 1) return std::unexpected(invalid_value(kMap, "map with a single key"));
    auto entry = v.begin();
    E variant = TRY(settings::variant_id<E>(entry.key()));
    if (!entry.value().is_null()) return std::unexpected(invalid_type(describe(entry.value(), words), "unit"));
    return variant;
  }

  static void write(Writer& w, E value) { w.put(settings::enum_name(value)); }

 private:
  // The string that stands next, as a variant name (placed just after its quote).
  static Result<E> named(Reader& r) {
    std::string_view name = TRY(r.read_string());
    auto variant = settings::variant_id<E>(name);
    if (!variant) return std::unexpected(r.placed(std::move(variant).error()));
    return variant;
  }
};

// The miniPlayerPos pair [x, y] (null, for no position, is the optional around it).
template <>
struct Codec<settings::MiniPlayerPos> {
  static constexpr std::string_view kExpected = settings::kPair;
  static Result<settings::MiniPlayerPos> from_text(Reader& r, std::string_view = {});
  static Result<settings::MiniPlayerPos> from_value(const Value& v, Words words, std::string_view = {});
  static void write(Writer& w, const settings::MiniPlayerPos& pos) { w.begin_array().put(pos.x).put(pos.y).end_array(); }
};

}  // namespace talvo_browser::core::json

namespace talvo_browser::core::settings::fields {

// The member's value read from text, or from a value.
template <class M>
json::Result<void> read(json::Reader& r, M& out) {
  out = TRY(json::Codec<M>::from_text(r, json::Codec<M>::kExpected));
  return {};
}

template <class M>
json::Result<void> read(const json::Value& v, M& out) {
  out = TRY(json::Codec<M>::from_value(v, kWords, json::Codec<M>::kExpected));
  return {};
}

template <class M>
void write(json::Writer& w, const M& member) {
  json::Codec<M>::write(w, member);
}

// ---- The settings value: each kind as a new JSON value.

inline json::Value to_value(bool b) { return b; }
inline json::Value to_value(std::uint32_t n) { return n; }
inline json::Value to_value(std::uint64_t n) { return n; }
inline json::Value to_value(const std::string& s) { return s; }
inline json::Value to_value(const MiniPlayerPos& pos) { return json::Value::array({pos.x, pos.y}); }
inline json::Value to_value(const TimeLimit& r) { return time_limit_to_value(r); }
inline json::Value to_value(const Boost& r) { return boost_to_value(r); }
inline json::Value to_value(const Space& r) { return space_to_value(r); }
inline json::Value to_value(const SideApp& r) { return side_app_to_value(r); }
inline json::Value to_value(const WindowState& r) { return window_state_to_value(r); }
inline json::Value to_value(const SyncSource& r) { return sync_source_to_value(r); }

template <Enumeration E>
json::Value to_value(E value) {
  return std::string(enum_name(value));
}

template <class T>
json::Value to_value(const std::optional<T>& optional) {
  return optional ? to_value(*optional) : json::Value(nullptr);
}

template <class T>
json::Value to_value(const std::vector<T>& list) {
  json::Value array = json::Value::array();
  for (const T& item : list) array.push_back(to_value(item));
  return array;
}

template <class T>
json::Value to_value(const std::map<std::string, T>& map) {
  json::Value object = json::Value::object();
  for (const auto& [host, value] : map) object[host] = to_value(value);
  return object;
}

}  // namespace talvo_browser::core::settings::fields
