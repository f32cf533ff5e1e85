#pragma once
// The reading engine of tagged page messages, shared by every message set (commands tagged
// "cmd", web-page messages tagged "t"). A message set is a type M with
//
//   static constexpr std::string_view kTagKey;   // "cmd"
//   static constexpr std::string_view kSetName;  // "Cmd": errors say "struct variant Cmd::PinTab"
//   using Variant = std::variant<...>;           // the variants in index order, each a Record
//   Variant value;                               // and M constructible from a Variant
//
// or, for a set whose variants are held in groups (see SplitReaders in fields.h), a
// `using Order = MessageList<...>` of them in index order in place of the Variant.
//
// A message is read in two passes: the text (or parsed value) once into buffered content,
// taking the tag out wherever it stands, and then the variant's fields from that content.
// The fields are read by json::Record tables made from each variant's field list
// (fields.h), so a message field obeys exactly the rules of every other record the program
// reads: object or array form, unknown keys skipped unexamined, a repeated field refused
// before its value is looked at, the first missing required field in declaration order,
// only defaulted fields left off the end of an array, surplus elements refused after the
// fields were read. A variant without fields ignores every member and refuses any element.
// Errors found while the text is read carry its position; errors of the fields carry none.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/ipc/fields.h"
#include "core/json/json.h"
#include "core/json/record.h"

namespace talvo_browser::core::ipc {

namespace detail {
template <class V>
struct list_of_variant {};
template <class... Ts>
struct list_of_variant<std::variant<Ts...>> {
  using type = MessageList<Ts...>;
};
template <class M>
struct order_of : list_of_variant<typename M::Variant> {};
template <class M>
  requires requires { typename M::Order; }
struct order_of<M> {
  using type = typename M::Order;
};
}  // namespace detail

template <class M>
concept MessageSet = requires {
  { M::kTagKey } -> std::convertible_to<std::string_view>;
  { M::kSetName } -> std::convertible_to<std::string_view>;
  typename detail::order_of<M>::type;
};

// The variants of a message set in index order.
template <MessageSet M>
using message_order_t = typename detail::order_of<M>::type;

template <MessageSet M>
inline constexpr std::size_t variant_count_v = message_order_t<M>::size;

// ---- Field tables for json::Record ---------------------------------------------------

namespace detail {

template <Record R, std::size_t I>
json::Field<R> json_field() {
  static constexpr auto f = std::get<I>(R::fields());
  auto make = [] {
    if constexpr (f.presence == Presence::Required) return json::required<f.member>(f.key);
    else if constexpr (f.presence == Presence::Optional) return json::optional<f.member>(f.key);
    else return json::with_default<f.member>(f.key);
  };
  json::Field<R> out = make();
  if (!f.second_key.empty()) out = out.or_key(f.second_key);
  if constexpr (std::is_same_v<typename std::remove_cvref_t<decltype(f)>::kind, AsUsize>) out = out.expecting("usize");
  return out;
}

template <Record R, std::size_t... I>
std::vector<json::Field<R>> json_fields(std::index_sequence<I...>) {
  return {json_field<R, I>()...};
}

}  // namespace detail

// The json::Record of a record type, made once from its field list. `name` is the expected
// part when the record is given as neither an object nor an array ("struct Rect").
template <Record R>
const json::Record<R>& record_table(std::string_view name) {
  static const std::string stored(name);
  static const json::Record<R> table(stored, detail::json_fields<R>(std::make_index_sequence<field_count_v<R>>{}));
  return table;
}

// ---- Names and tags ----------------------------------------------------------------

namespace detail {

template <class... Ts>
constexpr std::array<std::string_view, sizeof...(Ts)> names_of(MessageList<Ts...>) {
  return {Ts::kName...};
}

struct TagTable {
  std::vector<std::string> tags;                                 // in index order
  std::vector<std::string_view> views;                           // the same, for the error's list
  std::vector<std::pair<std::string_view, std::size_t>> sorted;  // for lookup
};
TagTable make_tag_table(std::span<const std::string_view> names);
std::optional<std::size_t> find_tag(const TagTable& table, std::string_view tag);

}  // namespace detail

// The variants' names in index order ("PinTab").
template <MessageSet M>
constexpr const std::array<std::string_view, variant_count_v<M>>& variant_names() {
  static constexpr auto names = detail::names_of(message_order_t<M>{});
  return names;
}

template <MessageSet M>
const detail::TagTable& tag_table() {
  static const detail::TagTable table = detail::make_tag_table(variant_names<M>());
  return table;
}

// The variants' tags in index order: the name with its first letter made small ("pinTab").
template <MessageSet M>
std::span<const std::string_view> variant_tags() {
  return tag_table<M>().views;
}

// The index of a tag (exact, byte for byte), or the unknown-variant error listing every tag.
template <MessageSet M>
json::Result<std::size_t> variant_from_tag(std::string_view tag) {
  const auto& table = tag_table<M>();
  if (auto i = detail::find_tag(table, tag)) return *i;
  return std::unexpected(json::unknown_variant(tag, table.views));
}

// ---- Whole messages ----------------------------------------------------------------

namespace detail {

template <MessageSet M, std::size_t I>
const auto& variant_table() {
  using V = std::variant_alternative_t<I, typename M::Variant>;
  // What a variant's body was expected to be when it is neither an object nor an array
  // (content from a page is always one of the two, so only a caller in code meets it).
  static const std::string name = std::string(field_count_v<V> == 0 ? "unit variant " : "struct variant ") +
                                  std::string(M::kSetName) + "::" + std::string(V::kName);
  return record_table<V>(name);
}

template <MessageSet M, std::size_t I>
M as_message(auto&& v) {
  return M{typename M::Variant(std::in_place_index<I>, std::move(v))};
}

template <MessageSet M, std::size_t I>
json::Result<M> from_value(const json::Value& value) {
  auto v = variant_table<M, I>().from_value(value, json::Words::Message);
  if (!v) return std::unexpected(std::move(v).error());
  return as_message<M, I>(std::move(*v));
}

template <MessageSet M, std::size_t I>
json::Result<M> content_builder(const json::Content& content) {
  auto v = variant_table<M, I>().from_content(content, json::Words::Message);
  if (!v) return std::unexpected(std::move(v).error());
  return as_message<M, I>(std::move(*v));
}

// The readers of variants First, First + 1, ...
template <MessageSet M, std::size_t First = 0, std::size_t... I>
constexpr auto content_builders(std::index_sequence<I...>) {
  using Fn = json::Result<M> (*)(const json::Content&);
  return std::array<Fn, sizeof...(I)>{&content_builder<M, First + I>...};
}

template <MessageSet M, std::size_t First = 0, std::size_t... I>
constexpr auto value_builders(std::index_sequence<I...>) {
  using Fn = json::Result<M> (*)(const json::Value&);
  return std::array<Fn, sizeof...(I)>{&from_value<M, First + I>...};
}

template <MessageSet M>
json::Result<M> build_from_value(std::size_t index, const json::Value& value) {
  if constexpr (SplitReaders<M>::value) {
    return SplitReaders<M>::read_value(index, value);
  } else {
    static constexpr auto table = value_builders<M>(std::make_index_sequence<variant_count_v<M>>{});
    return table[index](value);
  }
}

template <MessageSet M>
std::string whole_expecting() {
  return "internally tagged enum " + std::string(M::kSetName);
}

}  // namespace detail

// The variant `index` from its buffered content: an object's entries other than the tag,
// or an array's elements after it.
template <MessageSet M>
json::Result<M> message_from_content(std::size_t index, const json::Content& content) {
  if constexpr (SplitReaders<M>::value) {
    return SplitReaders<M>::read_content(index, content);
  } else {
    static constexpr auto table = detail::content_builders<M>(std::make_index_sequence<variant_count_v<M>>{});
    return table[index](content);
  }
}

// The tag at the reader: a JSON string naming a variant. The errors carry the position.
template <MessageSet M>
json::Result<std::size_t> read_tag(json::Reader& reader) {
  auto tag = reader.read_string("variant identifier");
  if (!tag) return std::unexpected(std::move(tag).error());
  auto index = variant_from_tag<M>(*tag);
  if (!index) return std::unexpected(reader.placed(std::move(index).error()));
  return *index;
}

// One message from the text at the reader; what follows it is the caller's concern.
template <MessageSet M>
json::Result<M> read_message(json::Reader& reader) {
  auto next = reader.peek();
  std::optional<std::size_t> index;
  json::Content content;
  if (next == '{') {
    TRY(reader.begin_object());
    json::Content::Entries entries;
    json::Reader::Items items;
    while (auto key = TRY(reader.next_key(items))) {
      if (*key == M::kTagKey) {
        if (index) return std::unexpected(reader.object_error(json::duplicate_field(M::kTagKey)));
        TRY(reader.colon());
        index = TRY(read_tag<M>(reader));
      } else {
        std::string k(*key);
        TRY(reader.colon());
        // Read before the entry is built: an error must not leave a half-made entry behind.
        json::Content value = TRY(json::read_content(reader));
        entries.push_back({std::move(k), std::move(value)});
      }
    }
    if (!index) return std::unexpected(reader.object_error(json::missing_field(M::kTagKey)));
    TRY(reader.end_object());
    content = json::Content(std::move(entries));
  } else if (next == '[') {
    TRY(reader.begin_array());
    json::Reader::Items items;
    if (!TRY(reader.next_element(items))) {
      return std::unexpected(reader.array_error(json::missing_field(M::kTagKey)));
    }
    index = TRY(read_tag<M>(reader));
    json::Content::Elements elements;
    while (TRY(reader.next_element(items))) elements.push_back(TRY(json::read_content(reader)));
    TRY(reader.end_array());
    content = json::Content(std::move(elements));
  } else {
    return std::unexpected(reader.unexpected(detail::whole_expecting<M>()));
  }
  return message_from_content<M>(*index, content);
}

// One message from a whole text: the message, then nothing but white space.
template <MessageSet M>
json::Result<M> message_from_text(std::string_view text) {
  json::Reader reader(text);
  auto message = TRY(read_message<M>(reader));
  TRY(reader.finish());
  return message;
}

// One message from a parsed value. A parsed object holds each key once, in byte order, so
// no field can be given twice here; no error has a position.
template <MessageSet M>
json::Result<M> message_from_value(json::Value value) {
  auto tag_of = [](const json::Value& tag) -> json::Result<std::size_t> {
    if (!tag.is_string()) {
      return std::unexpected(json::invalid_type(json::describe(tag, json::Words::Message), "variant identifier"));
    }
    return variant_from_tag<M>(tag.get_ref<const std::string&>());
  };
  if (value.is_object()) {
    auto& object = value.get_ref<json::Value::object_t&>();
    auto tag = object.find(std::string(M::kTagKey));
    if (tag == object.end()) return std::unexpected(json::missing_field(M::kTagKey));
    std::size_t index = TRY(tag_of(tag->second));
    object.erase(tag);
    return detail::build_from_value<M>(index, value);
  }
  if (value.is_array()) {
    auto& elements = value.get_ref<json::Value::array_t&>();
    if (elements.empty()) return std::unexpected(json::missing_field(M::kTagKey));
    std::size_t index = TRY(tag_of(elements.front()));
    elements.erase(elements.begin());
    return detail::build_from_value<M>(index, value);
  }
  return std::unexpected(json::invalid_type(json::describe(value, json::Words::Message), detail::whole_expecting<M>()));
}

// ---- Writing ------------------------------------------------------------------------

template <class T>
json::Value field_to_value(const T& v);

// A record as a value: an object of its fields (none left out), or an array of them in
// declaration order (null for none).
template <Record R>
json::Value record_to_value(const R& rec, bool array_form) {
  json::Value out = array_form ? json::Value::array() : json::Value::object();
  for_each_field<R>([&](const auto& f) {
    const auto& member = rec.*(f.member);
    if (array_form) {
      out.push_back(field_to_value(member));
    } else if constexpr (is_optional_v<std::remove_cvref_t<decltype(member)>>) {
      if (member) out[std::string(f.key)] = field_to_value(*member);
    } else {
      out[std::string(f.key)] = field_to_value(member);
    }
    return true;
  });
  return out;
}

template <class T>
json::Value field_to_value(const T& v) {
  if constexpr (is_optional_v<T>) {
    return v ? field_to_value(*v) : json::Value(nullptr);
  } else if constexpr (Record<T>) {
    return record_to_value(v, false);
  } else if constexpr (requires { requires std::is_same_v<T, std::vector<typename T::value_type>>; }) {
    json::Value list = json::Value::array();
    for (const auto& e : v) list.push_back(field_to_value(e));
    return list;
  } else {
    return json::Value(v);
  }
}

// The message as a value: an object with the tag, or an array with the tag first.
template <MessageSet M>
json::Value message_to_value(const M& message, bool array_form) {
  return std::visit(
      [&](const auto& v) {
        json::Value body = record_to_value(v, array_form);
        std::string tag(variant_tags<M>()[message.value.index()]);
        if (array_form) {
          body.insert(body.begin(), json::Value(std::move(tag)));
        } else {
          body[std::string(M::kTagKey)] = std::move(tag);
        }
        return body;
      },
      message.value);
}

}  // namespace talvo_browser::core::ipc
