#pragma once
// The JSON forms of every kind a settings key or a nested record member holds, in the
// four directions (text and value, read and write), chosen by the member's C++ type. The
// settings readers and writers and the nested-record functions of records.h are all built
// from these, so that one kind is read and written one way wherever it occurs.
//
// Text readers take the reader positioned where the value is due; value readers consume
// the value. Errors of a text read carry their position; those of a value read carry none.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/settings/settings.h"

// Returns the error of a json::Result (of any value type) from the enclosing function.
#define SETTINGS_CHECK(expr)                                    \
  do {                                                          \
    auto&& settings_check_result_ = (expr);                     \
    if (!settings_check_result_)                                \
      return std::unexpected(std::move(settings_check_result_).error()); \
  } while (0)

namespace talvo_browser::core::settings::fields {

namespace msg = json::msg;
using json::Reader;
using json::Value;
using Status = json::Result<void>;

inline constexpr json::Words kWords = json::Words::Settings;
inline constexpr std::string_view kFewerElements = "fewer elements in array";
inline constexpr std::string_view kPair = "a tuple of size 2";

// ---- Nested records: names, member order, defaults.

template <class R>
struct Record;

template <>
struct Record<TimeLimit> {
  static constexpr std::string_view expected = "struct TimeLimit";
  static constexpr bool required = true;
  static constexpr std::array<std::string_view, 2> names = {"host", "minutes"};
  static constexpr auto members = std::tuple{&TimeLimit::host, &TimeLimit::minutes};
  static TimeLimit defaults() { return {}; }
};

template <>
struct Record<Boost> {
  static constexpr std::string_view expected = "struct Boost";
  static constexpr bool required = false;
  static constexpr std::array<std::string_view, 4> names = {"on", "font", "look", "css"};
  static constexpr auto members = std::tuple{&Boost::on, &Boost::font, &Boost::look, &Boost::css};
  static Boost defaults() { return {}; }
};

template <>
struct Record<Space> {
  static constexpr std::string_view expected = "struct Space";
  static constexpr bool required = false;
  static constexpr std::array<std::string_view, 4> names = {"id", "profile", "name", "color"};
  static constexpr auto members = std::tuple{&Space::id, &Space::profile, &Space::name, &Space::color};
  static Space defaults() { return spaces::default_space(); }
};

template <>
struct Record<SideApp> {
  static constexpr std::string_view expected = "struct SideApp";
  static constexpr bool required = true;
  static constexpr std::array<std::string_view, 3> names = {"id", "name", "url"};
  static constexpr auto members = std::tuple{&SideApp::id, &SideApp::name, &SideApp::url};
  static SideApp defaults() { return {}; }
};

template <>
struct Record<WindowState> {
  static constexpr std::string_view expected = "struct WindowState";
  static constexpr bool required = false;
  static constexpr std::array<std::string_view, 5> names = {"x", "y", "width", "height", "maximized"};
  static constexpr auto members = std::tuple{&WindowState::x, &WindowState::y, &WindowState::width,
                                             &WindowState::height, &WindowState::maximized};
  static WindowState defaults() { return {}; }
};

template <>
struct Record<SyncSource> {
  static constexpr std::string_view expected = "struct SyncSource";
  static constexpr bool required = false;
  static constexpr std::array<std::string_view, 5> names = {"browser", "profilePath", "targetProfile",
                                                            "bookmarks", "history"};
  static constexpr auto members = std::tuple{&SyncSource::browser, &SyncSource::profile_path,
                                             &SyncSource::target_profile, &SyncSource::bookmarks,
                                             &SyncSource::history};
  static SyncSource defaults() { return {}; }
};

template <class R>
concept NestedRecord = requires { Record<R>::names; };

template <class R>
inline constexpr std::size_t kMemberCount = Record<R>::names.size();

// The index of the member of that name (exact bytes), or the member count.
template <NestedRecord R>
std::size_t member_index(std::string_view name) {
  for (std::size_t i = 0; i < kMemberCount<R>; ++i)
    if (Record<R>::names[i] == name) return i;
  return kMemberCount<R>;
}

// Calls f(member) for the member at `index` of the record.
template <class Rec, class F>
void visit_member(Rec& record, std::size_t index, F&& f) {
  using R = std::remove_const_t<Rec>;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((index == I ? (f(record.*std::get<I>(Record<R>::members)), 0) : 0), ...);
  }(std::make_index_sequence<kMemberCount<R>>());
}

// ---- Enumerations.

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

// ======================================================================== text, read

Status read(Reader& r, bool& out);
Status read(Reader& r, std::uint32_t& out);
Status read(Reader& r, std::uint64_t& out);
Status read(Reader& r, std::int32_t& out);
Status read(Reader& r, std::string& out);
Status read(Reader& r, std::optional<MiniPlayerPos>& out);
Status read(Reader& r, std::optional<SyncSource>& out);

template <Enumeration E>
Status read(Reader& r, E& out) {
  auto next = r.peek();
  if (!next) return std::unexpected(r.error_after_next(msg::kEofValue));
  if (*next == '"') {
    auto name = r.read_string();
    SETTINGS_CHECK(name);
    auto variant = variant_id<E>(*name);
    if (!variant) return std::unexpected(r.placed(std::move(variant).error()));
    out = *variant;
    return {};
  }
  if (*next != '{') return std::unexpected(r.error_after_next(msg::kExpectedValue));
  // The one-member object form {"name": null}.
  SETTINGS_CHECK(r.begin_object());
  next = r.peek();
  if (!next) return std::unexpected(r.error_after_next(msg::kEofObject));
  if (*next == '}') return std::unexpected(r.error_after_next(msg::kExpectedValue));
  if (*next != '"') return std::unexpected(r.error_after_next(msg::kKeyMustBeString));
  auto name = r.read_string();
  SETTINGS_CHECK(name);
  auto variant = variant_id<E>(*name);
  if (!variant) return std::unexpected(r.placed(std::move(variant).error()));
  SETTINGS_CHECK(r.colon());
  auto null = r.read_null();
  SETTINGS_CHECK(null);
  if (!*null) return std::unexpected(r.unexpected("unit"));
  next = r.peek();
  if (!next) return std::unexpected(r.error_after_next(msg::kEofObject));
  if (*next != '}') return std::unexpected(r.error_after_next(msg::kExpectedValue));
  SETTINGS_CHECK(r.end_object());
  out = *variant;
  return {};
}

template <NestedRecord R>
Status read(Reader& r, R& out);

template <class T>
Status read(Reader& r, std::vector<T>& out) {
  auto next = r.peek();
  if (next != '[') return std::unexpected(r.unexpected("a sequence"));
  SETTINGS_CHECK(r.begin_array());
  std::vector<T> list;
  Reader::Items items;
  while (true) {
    auto more = r.next_element(items);
    SETTINGS_CHECK(more);
    if (!*more) break;
    SETTINGS_CHECK(read(r, list.emplace_back()));
  }
  SETTINGS_CHECK(r.end_array());
  out = std::move(list);
  return {};
}

// An object keyed by host; a host given again replaces the earlier entry whole.
template <class T>
Status read(Reader& r, std::map<std::string, T, std::less<>>& out) {
  auto next = r.peek();
  if (next != '{') return std::unexpected(r.unexpected("a map"));
  SETTINGS_CHECK(r.begin_object());
  std::map<std::string, T, std::less<>> map;
  Reader::Items items;
  while (true) {
    auto key = r.next_key(items);
    SETTINGS_CHECK(key);
    if (!*key) break;
    std::string host(**key);
    SETTINGS_CHECK(r.colon());
    T value;
    SETTINGS_CHECK(read(r, value));
    map.insert_or_assign(std::move(host), std::move(value));
  }
  SETTINGS_CHECK(r.end_object());
  out = std::move(map);
  return {};
}

template <NestedRecord R>
Status read(Reader& r, R& out) {
  using T = Record<R>;
  constexpr std::size_t n = kMemberCount<R>;
  auto next = r.peek();
  if (!next) return std::unexpected(r.error_after_next(msg::kEofValue));
  R record = T::defaults();
  Status status;
  auto read_member = [&](std::size_t i) {
    visit_member(record, i, [&](auto& member) { status = read(r, member); });
    return status;
  };
  if (*next == '{') {
    SETTINGS_CHECK(r.begin_object());
    std::bitset<n> seen;
    Reader::Items items;
    while (true) {
      auto key = r.next_key(items);
      SETTINGS_CHECK(key);
      if (!*key) break;
      std::size_t i = member_index<R>(**key);
      if (i < n && seen[i]) return std::unexpected(r.object_error(json::duplicate_field(T::names[i])));
      SETTINGS_CHECK(r.colon());
      if (i == n) {
        SETTINGS_CHECK(r.skip_value());
        continue;
      }
      SETTINGS_CHECK(read_member(i));
      seen.set(i);
    }
    if constexpr (T::required) {
      for (std::size_t i = 0; i < n; ++i)
        if (!seen[i]) return std::unexpected(r.object_error(json::missing_field(T::names[i])));
    }
    SETTINGS_CHECK(r.end_object());
  } else if (*next == '[') {
    SETTINGS_CHECK(r.begin_array());
    Reader::Items items;
    for (std::size_t i = 0; i < n; ++i) {
      auto more = r.next_element(items);
      SETTINGS_CHECK(more);
      if (!*more) {
        if constexpr (T::required)
          return std::unexpected(r.array_error(json::invalid_length(i, json::with_elements(T::expected, n))));
        break;
      }
      SETTINGS_CHECK(read_member(i));
    }
    SETTINGS_CHECK(r.end_array());
  } else {
    return std::unexpected(r.unexpected(T::expected));
  }
  out = std::move(record);
  return {};
}

// ======================================================================== value, read

Status read(Value&& v, bool& out);
Status read(Value&& v, std::uint32_t& out);
Status read(Value&& v, std::uint64_t& out);
Status read(Value&& v, std::int32_t& out);
Status read(Value&& v, std::string& out);
Status read(Value&& v, std::optional<MiniPlayerPos>& out);
Status read(Value&& v, std::optional<SyncSource>& out);

template <Enumeration E>
Status read(Value&& v, E& out) {
  json::Result<E> variant;
  if (v.is_string()) {
    variant = variant_id<E>(v.get_ref<const std::string&>());
  } else if (v.is_object()) {
    if (v.size() != 1) return std::unexpected(json::invalid_value(json::kMap, "map with a single key"));
    auto entry = v.begin();
    variant = variant_id<E>(entry.key());
    if (variant && !entry.value().is_null())
      return std::unexpected(json::invalid_type(json::describe(entry.value(), kWords), "unit"));
  } else {
    return std::unexpected(json::invalid_type(json::describe(v, kWords), "string or map"));
  }
  SETTINGS_CHECK(variant);
  out = *variant;
  return {};
}

template <NestedRecord R>
Status read(Value&& v, R& out);

template <class T>
Status read(Value&& v, std::vector<T>& out) {
  if (!v.is_array()) return std::unexpected(json::invalid_type(json::describe(v, kWords), "a sequence"));
  std::vector<T> list;
  list.reserve(v.size());
  for (Value& element : v) SETTINGS_CHECK(read(std::move(element), list.emplace_back()));
  out = std::move(list);
  return {};
}

template <class T>
Status read(Value&& v, std::map<std::string, T, std::less<>>& out) {
  if (!v.is_object()) return std::unexpected(json::invalid_type(json::describe(v, kWords), "a map"));
  std::map<std::string, T, std::less<>> map;
  for (auto& [host, element] : v.items()) {
    T value;
    SETTINGS_CHECK(read(std::move(element), value));
    map.emplace_hint(map.end(), host, std::move(value));
  }
  out = std::move(map);
  return {};
}

template <NestedRecord R>
Status read(Value&& v, R& out) {
  using T = Record<R>;
  constexpr std::size_t n = kMemberCount<R>;
  R record = T::defaults();
  Status status;
  auto read_member = [&](std::size_t i, Value&& member_value) {
    visit_member(record, i, [&](auto& member) { status = read(std::move(member_value), member); });
    return status;
  };
  if (v.is_object()) {
    std::bitset<n> seen;
    for (auto& [name, member_value] : v.items()) {
      std::size_t i = member_index<R>(name);
      if (i == n) continue;
      SETTINGS_CHECK(read_member(i, std::move(member_value)));
      seen.set(i);
    }
    if constexpr (T::required) {
      for (std::size_t i = 0; i < n; ++i)
        if (!seen[i]) return std::unexpected(json::missing_field(T::names[i]));
    }
  } else if (v.is_array()) {
    std::size_t count = v.size();
    if constexpr (T::required) {
      if (count < n) {
        // The members before the end are read (and may fail) before the length is refused.
        for (std::size_t i = 0; i < count; ++i) SETTINGS_CHECK(read_member(i, std::move(v[i])));
        return std::unexpected(json::invalid_length(count, json::with_elements(T::expected, n)));
      }
    }
    for (std::size_t i = 0; i < std::min(count, n); ++i) SETTINGS_CHECK(read_member(i, std::move(v[i])));
    if (count > n) return std::unexpected(json::invalid_length(count, kFewerElements));
  } else {
    return std::unexpected(json::invalid_type(json::describe(v, kWords), T::expected));
  }
  out = std::move(record);
  return {};
}

// ======================================================================== text, write

inline void write(json::Writer& w, bool b) { w.put(b); }
inline void write(json::Writer& w, std::uint32_t n) { w.put(n); }
inline void write(json::Writer& w, std::uint64_t n) { w.put(n); }
inline void write(json::Writer& w, std::int32_t n) { w.put(n); }
inline void write(json::Writer& w, const std::string& s) { w.put(s); }
void write(json::Writer& w, const std::optional<MiniPlayerPos>& pos);

template <Enumeration E>
void write(json::Writer& w, E value) {
  w.put(enum_name(value));
}

template <NestedRecord R>
void write(json::Writer& w, const R& record) {
  w.begin_object();
  for (std::size_t i = 0; i < kMemberCount<R>; ++i) {
    w.key(Record<R>::names[i]);
    visit_member(record, i, [&](const auto& member) { write(w, member); });
  }
  w.end_object();
}

template <NestedRecord R>
void write(json::Writer& w, const std::optional<R>& record) {
  if (record)
    write(w, *record);
  else
    w.null();
}

template <class T>
void write(json::Writer& w, const std::vector<T>& list) {
  w.begin_array();
  for (const T& item : list) write(w, item);
  w.end_array();
}

template <class T>
void write(json::Writer& w, const std::map<std::string, T, std::less<>>& map) {
  w.begin_object();
  for (const auto& [host, value] : map) {
    w.key(host);
    write(w, value);
  }
  w.end_object();
}

// ======================================================================== value, write

inline Value to_value(bool b) { return b; }
inline Value to_value(std::uint32_t n) { return n; }
inline Value to_value(std::uint64_t n) { return n; }
inline Value to_value(std::int32_t n) { return n; }
inline Value to_value(const std::string& s) { return s; }
Value to_value(const std::optional<MiniPlayerPos>& pos);

template <Enumeration E>
Value to_value(E value) {
  return std::string(enum_name(value));
}

template <NestedRecord R>
Value to_value(const R& record) {
  Value object = Value::object();
  for (std::size_t i = 0; i < kMemberCount<R>; ++i)
    visit_member(record, i, [&](const auto& member) { object[std::string(Record<R>::names[i])] = to_value(member); });
  return object;
}

template <NestedRecord R>
Value to_value(const std::optional<R>& record) {
  return record ? to_value(*record) : Value(nullptr);
}

template <class T>
Value to_value(const std::vector<T>& list) {
  Value array = Value::array();
  for (const T& item : list) array.push_back(to_value(item));
  return array;
}

template <class T>
Value to_value(const std::map<std::string, T, std::less<>>& map) {
  Value object = Value::object();
  for (const auto& [host, value] : map) object[host] = to_value(value);
  return object;
}

}  // namespace talvo_browser::core::settings::fields
