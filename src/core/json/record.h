#pragma once
// Field tables: a record read from text, from buffered content or from a parsed value,
// and written in declaration order, by one table of its fields. The rules are the ones
// every record reader of the program shares:
//
//   - Object form: keys are matched exactly (a field may take a second name); a key that
//     names no field is passed over with its value; a field given twice is "duplicate
//     field" (refused before its value is looked at); a required field that is absent is
//     "missing field", the first in declaration order; an optional one is none; one with
//     a default keeps the value the record was made with.
//   - Array form: the values in declaration order. When the array runs short, fields with
//     a default keep it; any other field is "invalid length N, expected <name> with K
//     elements". Elements left over are "trailing characters" in text, and "invalid length
//     N, expected K elements in sequence" (or "... fewer elements in array", as the record
//     says) in content and values.
//   - Anything else: "invalid type: <found>, expected <name>".
//
// A table, once per record type:
//
//   const json::Record<TimeLimit>& time_limit_record() {
//     static const json::Record<TimeLimit> record("struct TimeLimit", {
//         json::required<&TimeLimit::host>("host"),
//         json::required<&TimeLimit::minutes>("minutes"),
//     }, {.surplus = json::Surplus::FewerElements});
//     return record;
//   }
//   TRY(time_limit_record().from_text(reader));
//
// The kind of each field follows from the member's type (bool, std::string, integers of
// each width, double, Value, std::optional, std::vector, std::map keyed by string, and
// records); a record type becomes a kind of its own when its namespace declares
// `const json::Record<T>& json_record(const T*)`. Any other kind is a Codec
// specialization, or a codec given to the field: required<&T::member, MyCodec>("key").

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json/content.h"
#include "core/json/error.h"
#include "core/json/kinds.h"
#include "core/json/reader.h"
#include "core/json/value.h"
#include "core/json/writer.h"

namespace talvo_browser::core::json {

template <class T>
class Record;

// How a kind M is read and written. Each codec has:
//   static constexpr std::string_view kExpected;      the expected part for M
//   static Result<M> from_text(Reader&, std::string_view expected);
//   static Result<M> from_content(const Content&, Words, std::string_view expected);
//   static Result<M> from_value(const Value&, Words, std::string_view expected);
//   static void write(Writer&, const M&);
template <class M>
struct Codec;

template <class M>
concept HasRecord = requires(const M* p) {
  { json_record(p) } -> std::convertible_to<const Record<M>&>;
};

// ---- Scalars: bool, std::string, double, integers
template <class M>
  requires std::same_as<M, bool> || std::same_as<M, std::string> || std::same_as<M, double> ||
           (std::integral<M> && !std::same_as<M, char>)
struct Codec<M> {
  static constexpr std::string_view kExpected = expected_word<M>();
  static Result<M> from_text(Reader& r, std::string_view expected) {
    if constexpr (std::same_as<M, bool>) {
      return r.read_bool(expected);
    } else if constexpr (std::same_as<M, std::string>) {
      auto s = r.read_string(expected);
      if (!s) return std::unexpected(std::move(s).error());
      return std::string(*s);
    } else if constexpr (std::same_as<M, double>) {
      return r.read_f64(expected);
    } else {
      return r.read_integer<M>(expected);
    }
  }
  static Result<M> from_content(const Content& c, Words w, std::string_view expected) { return get<M>(c, w, expected); }
  static Result<M> from_value(const Value& v, Words w, std::string_view expected) { return get<M>(v, w, expected); }
  static void write(Writer& w, const M& m) { w.put(m); }
};

// ---- Any JSON value, taken whole
template <>
struct Codec<Value> {
  static constexpr std::string_view kExpected = "any valid JSON value";
  static Result<Value> from_text(Reader& r, std::string_view) { return read_value(r); }
  static Result<Value> from_content(const Content& c, Words, std::string_view) { return to_value(c); }
  static Result<Value> from_value(const Value& v, Words, std::string_view) { return v; }
  static void write(Writer& w, const Value& v) { w.value(v); }
};

// ---- Null or the inner kind
template <class M>
struct Codec<std::optional<M>> {
  static constexpr std::string_view kExpected = Codec<M>::kExpected;
  static Result<std::optional<M>> from_text(Reader& r, std::string_view expected) {
    auto null = r.read_null();
    if (!null) return std::unexpected(std::move(null).error());
    if (*null) return std::optional<M>();
    return wrap(Codec<M>::from_text(r, expected));
  }
  static Result<std::optional<M>> from_content(const Content& c, Words w, std::string_view expected) {
    if (c.is_null()) return std::optional<M>();
    return wrap(Codec<M>::from_content(c, w, expected));
  }
  static Result<std::optional<M>> from_value(const Value& v, Words w, std::string_view expected) {
    if (v.is_null()) return std::optional<M>();
    return wrap(Codec<M>::from_value(v, w, expected));
  }
  static void write(Writer& w, const std::optional<M>& m) {
    if (m) Codec<M>::write(w, *m);
    else w.null();
  }

 private:
  static Result<std::optional<M>> wrap(Result<M> r) {
    if (!r) return std::unexpected(std::move(r).error());
    return std::optional<M>(std::move(*r));
  }
};

// ---- A list: an array whose every element reads as M; the first bad element's error
template <class M>
struct Codec<std::vector<M>> {
  static constexpr std::string_view kExpected = "a sequence";
  static Result<std::vector<M>> from_text(Reader& r, std::string_view expected) {
    auto c = r.peek();
    if (!c || *c != '[') return std::unexpected(r.unexpected(expected));
    if (auto ok = r.begin_array(); !ok) return std::unexpected(std::move(ok).error());
    std::vector<M> out;
    Reader::Items items;
    for (;;) {
      auto more = r.next_element(items);
      if (!more) return std::unexpected(std::move(more).error());
      if (!*more) break;
      auto item = Codec<M>::from_text(r, Codec<M>::kExpected);
      if (!item) return std::unexpected(std::move(item).error());
      out.push_back(std::move(*item));
    }
    if (auto ok = r.end_array(); !ok) return std::unexpected(std::move(ok).error());
    return out;
  }
  static Result<std::vector<M>> from_content(const Content& c, Words w, std::string_view expected) {
    if (!c.is_array()) return std::unexpected(invalid_type(describe(c, w), expected));
    return each(c.elements(), [&](const Content& e) { return Codec<M>::from_content(e, w, Codec<M>::kExpected); });
  }
  static Result<std::vector<M>> from_value(const Value& v, Words w, std::string_view expected) {
    if (!v.is_array()) return std::unexpected(invalid_type(describe(v, w), expected));
    return each(v.get_ref<const Value::array_t&>(),
                [&](const Value& e) { return Codec<M>::from_value(e, w, Codec<M>::kExpected); });
  }
  static void write(Writer& w, const std::vector<M>& list) {
    w.begin_array();
    for (const auto& item : list) Codec<M>::write(w, item);
    w.end_array();
  }

 private:
  template <class List, class Read>
  static Result<std::vector<M>> each(const List& list, Read read) {
    std::vector<M> out;
    out.reserve(list.size());
    for (const auto& e : list) {
      auto item = read(e);
      if (!item) return std::unexpected(std::move(item).error());
      out.push_back(std::move(*item));
    }
    return out;
  }
};

// ---- A map keyed by string: an object; a key given again replaces the earlier entry
template <class M>
struct Codec<std::map<std::string, M>> {
  using Map = std::map<std::string, M>;
  static constexpr std::string_view kExpected = "a map";
  static Result<Map> from_text(Reader& r, std::string_view expected) {
    auto c = r.peek();
    if (!c || *c != '{') return std::unexpected(r.unexpected(expected));
    if (auto ok = r.begin_object(); !ok) return std::unexpected(std::move(ok).error());
    Map out;
    Reader::Items items;
    for (;;) {
      auto key = r.next_key(items);
      if (!key) return std::unexpected(std::move(key).error());
      if (!*key) break;
      std::string k(**key);
      if (auto ok = r.colon(); !ok) return std::unexpected(std::move(ok).error());
      auto item = Codec<M>::from_text(r, Codec<M>::kExpected);
      if (!item) return std::unexpected(std::move(item).error());
      out.insert_or_assign(std::move(k), std::move(*item));
    }
    if (auto ok = r.end_object(); !ok) return std::unexpected(std::move(ok).error());
    return out;
  }
  static Result<Map> from_content(const Content& c, Words w, std::string_view expected) {
    if (!c.is_object()) return std::unexpected(invalid_type(describe(c, w), expected));
    Map out;
    for (const auto& e : c.entries()) {
      auto item = Codec<M>::from_content(e.value, w, Codec<M>::kExpected);
      if (!item) return std::unexpected(std::move(item).error());
      out.insert_or_assign(e.key, std::move(*item));
    }
    return out;
  }
  static Result<Map> from_value(const Value& v, Words w, std::string_view expected) {
    if (!v.is_object()) return std::unexpected(invalid_type(describe(v, w), expected));
    Map out;
    for (const auto& [k, child] : v.get_ref<const Value::object_t&>()) {
      auto item = Codec<M>::from_value(child, w, Codec<M>::kExpected);
      if (!item) return std::unexpected(std::move(item).error());
      out.emplace(k, std::move(*item));
    }
    return out;
  }
  static void write(Writer& w, const Map& map) {
    w.begin_object();
    for (const auto& [k, item] : map) {
      w.key(k);
      Codec<M>::write(w, item);
    }
    w.end_object();
  }
};

// ---- A record with a table (found by json_record)
template <HasRecord M>
struct Codec<M> {
  static const Record<M>& record() { return json_record(static_cast<const M*>(nullptr)); }
  static constexpr std::string_view kExpected = "";  // the record's name is used instead
  static Result<M> from_text(Reader& r, std::string_view) { return record().from_text(r); }
  static Result<M> from_content(const Content& c, Words w, std::string_view) { return record().from_content(c, w); }
  static Result<M> from_value(const Value& v, Words w, std::string_view) { return record().from_value(v, w); }
  static void write(Writer& w, const M& m) { record().write(w, m); }
};

// Required: absent is "missing field"; in the array form its element must be there.
// Optional (a std::optional member): absent or null is none; in the array form its
//   element must still be there (null for none).
// Default: absent keeps the value the record was made with (in the array form too);
//   a value that is there is read by the kind, so null only where the kind takes it.
enum class Presence : std::uint8_t { Required, Optional, Default };

// How content and values say that a record's array form ran long.
enum class Surplus : std::uint8_t {
  InSequence,     // "invalid length N, expected K elements in sequence" (messages)
  FewerElements,  // "invalid length N, expected fewer elements in array" (settings)
};

// One field of a table, with the record's type erased: its readers and writer take the
// record as void*. The table's algorithms then exist once for every record type, rather
// than once per record, which keeps large message sets cheap to compile.
struct FieldCore {
  std::string_view key;
  std::string_view alias;  // a second name that sets the same field; errors name `key`
  Presence presence = Presence::Required;
  std::string_view expected;  // the expected part in this field's errors
  Result<void> (*text)(Reader&, void* record, std::string_view expected) = nullptr;
  Result<void> (*content)(const Content&, void* record, Words, std::string_view expected) = nullptr;
  Result<void> (*value)(const Value&, void* record, Words, std::string_view expected) = nullptr;
  void (*write)(Writer&, const void* record) = nullptr;
  void (*clear)(void* record) = nullptr;  // sets the member to none (optional fields)

  bool named(std::string_view k) const { return k == key || (!alias.empty() && k == alias); }
};

// A field of a record of type T (the type only keeps tables from mixing records).
template <class T>
struct Field : FieldCore {
  Field or_key(std::string_view second) const {
    Field f = *this;
    f.alias = second;
    return f;
  }
  // Another expected part for the kind, such as "usize" for a u64 field.
  Field expecting(std::string_view word) const {
    Field f = *this;
    f.expected = word;
    return f;
  }
};

namespace detail {

template <class>
struct MemberPointer;
template <class T, class M>
struct MemberPointer<M T::*> {
  using Record = T;
  using Type = M;
};

template <class>
inline constexpr bool kIsOptional = false;
template <class M>
inline constexpr bool kIsOptional<std::optional<M>> = true;

template <class R, class Set>
Result<void> assign(R result, Set set) {
  if (!result) return std::unexpected(std::move(result).error());
  set(std::move(*result));
  return {};
}

template <auto Member, class C>
Field<typename MemberPointer<decltype(Member)>::Record> make_field(std::string_view key, Presence presence) {
  using T = typename MemberPointer<decltype(Member)>::Record;
  using M = typename MemberPointer<decltype(Member)>::Type;
  Field<T> f;
  f.key = key;
  f.presence = presence;
  f.expected = C::kExpected;
  f.text = [](Reader& r, void* out, std::string_view e) {
    return assign(C::from_text(r, e), [&](M&& m) { static_cast<T*>(out)->*Member = std::move(m); });
  };
  f.content = [](const Content& c, void* out, Words w, std::string_view e) {
    return assign(C::from_content(c, w, e), [&](M&& m) { static_cast<T*>(out)->*Member = std::move(m); });
  };
  f.value = [](const Value& v, void* out, Words w, std::string_view e) {
    return assign(C::from_value(v, w, e), [&](M&& m) { static_cast<T*>(out)->*Member = std::move(m); });
  };
  f.write = [](Writer& w, const void* t) { C::write(w, static_cast<const T*>(t)->*Member); };
  f.clear = [](void* t) { static_cast<T*>(t)->*Member = M{}; };
  return f;
}

template <auto Member>
using MemberCodec = Codec<typename MemberPointer<decltype(Member)>::Type>;

}  // namespace detail

template <auto Member, class C = detail::MemberCodec<Member>>
auto required(std::string_view key) {
  return detail::make_field<Member, C>(key, Presence::Required);
}
template <auto Member, class C = detail::MemberCodec<Member>>
auto optional(std::string_view key) {
  static_assert(detail::kIsOptional<typename detail::MemberPointer<decltype(Member)>::Type>,
                "an optional field holds a std::optional");
  return detail::make_field<Member, C>(key, Presence::Optional);
}
template <auto Member, class C = detail::MemberCodec<Member>>
auto with_default(std::string_view key) {
  return detail::make_field<Member, C>(key, Presence::Default);
}

struct RecordOptions {
  Surplus surplus = Surplus::InSequence;
};

// The reading and writing rules of a table, for a record given as void* (record.cpp).
class RecordCore {
 public:
  RecordCore(std::string_view name, std::vector<FieldCore> fields, RecordOptions options)
      : name_(name), fields_(std::move(fields)), options_(options) {}

  std::string_view name() const { return name_; }
  const std::vector<FieldCore>& fields() const { return fields_; }

  Result<void> read_text(Reader& r, void* out) const;
  Result<void> read_content(const Content& c, Words words, void* out) const;
  Result<void> read_value(const Value& v, Words words, void* out) const;
  void write(Writer& w, const void* record) const;

 private:
  int index_of(std::string_view key) const;
  std::optional<Error> settle(const std::vector<bool>& seen, void* out) const;
  Result<void> text_object(Reader& r, void* out) const;
  Result<void> text_array(Reader& r, void* out) const;
  Result<void> content_object(const Content::Entries& entries, Words words, void* out) const;
  Result<void> value_object(const Value::object_t& members, Words words, void* out) const;
  Result<void> too_short(std::size_t count) const;
  Result<void> surplus(std::size_t count) const;

  std::string_view name_;
  std::vector<FieldCore> fields_;
  RecordOptions options_;
};

template <class T>
class Record {
 public:
  // name: the expected part when the record is given as anything but an object or an
  // array, such as "struct TimeLimit" or "struct variant Cmd::PinTab".
  Record(std::string_view name, std::vector<Field<T>> fields, RecordOptions options = {})
      : core_(name, std::vector<FieldCore>(fields.begin(), fields.end()), options) {}

  std::string_view name() const { return core_.name(); }
  const std::vector<FieldCore>& fields() const { return core_.fields(); }

  // The fields that are absent take the values of T{} (or of `out` for the read_ forms).
  Result<T> from_text(Reader& r) const { return made([&](T& out) { return read_text(r, out); }); }
  Result<T> from_content(const Content& c, Words words) const {
    return made([&](T& out) { return read_content(c, words, out); });
  }
  Result<T> from_value(const Value& v, Words words) const {
    return made([&](T& out) { return read_value(v, words, out); });
  }

  Result<void> read_text(Reader& r, T& out) const { return core_.read_text(r, &out); }
  Result<void> read_content(const Content& c, Words words, T& out) const {
    return core_.read_content(c, words, &out);
  }
  Result<void> read_value(const Value& v, Words words, T& out) const { return core_.read_value(v, words, &out); }

  // Every field, in declaration order, as an object.
  void write(Writer& w, const T& t) const { core_.write(w, &t); }

 private:
  template <class Read>
  static Result<T> made(Read read) {
    T out{};
    if (auto ok = read(out); !ok) return std::unexpected(std::move(ok).error());
    return out;
  }

  RecordCore core_;
};

}  // namespace talvo_browser::core::json
