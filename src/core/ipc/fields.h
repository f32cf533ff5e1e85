#pragma once
// Field tables of the records that pages send: every message variant (and every record
// nested in one) lists its fields once, in declaration order, and the reading engine, the
// debug writer and the JSON writer all walk that one list. Nothing here reads JSON.
//
// A record looks like this:
//
//   struct PinTab {
//     std::uint64_t id = 0;
//     bool pinned = false;
//     TALVO_IPC_RECORD(PinTab, field("id", &PinTab::id), field("pinned", &PinTab::pinned))
//   };
//
// The member's type decides how the value is read (std::string a JSON string, bool a
// boolean, std::uint64_t an unsigned integer, double any number, std::vector<T> an array
// of T, a record a nested object or array, json::Value anything). std::optional<T> makes the
// field optional (absent or null: none); `.defaulted()` makes it take the member's initial
// value when absent; every other field is required. A field may carry a second JSON key
// (`.or_key("w")`); errors always name the first.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace talvo_browser::core::ipc {

enum class Presence : std::uint8_t { Required, Optional, Defaulted };

// Read as an unsigned 64-bit integer, but errors name the machine word ("usize").
struct AsUsize {};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
inline constexpr bool is_optional_v = is_optional<T>::value;

template <class T>
struct unwrap_optional { using type = T; };
template <class T>
struct unwrap_optional<std::optional<T>> { using type = T; };
template <class T>
using unwrap_optional_t = typename unwrap_optional<T>::type;

// Rec: the record the member belongs to; T: the member's type; Kind: how the JSON value is
// read (the member's value type unless a field says otherwise, as AsUsize does).
template <class Rec, class T, class Kind>
struct Field {
  using record_type = Rec;
  using member_type = T;
  using value_type = unwrap_optional_t<T>;
  using kind = Kind;

  std::string_view key;
  T Rec::* member;
  Presence presence;
  std::string_view second_key{};

  constexpr Field defaulted() const {
    Field f = *this;
    f.presence = Presence::Defaulted;
    return f;
  }
  constexpr Field or_key(std::string_view other) const {
    Field f = *this;
    f.second_key = other;
    return f;
  }
  // The same field read as an unsigned 64-bit integer whose errors name the machine word.
  constexpr Field<Rec, T, AsUsize> as_usize() const { return {key, member, presence, second_key}; }
  constexpr bool matches(std::string_view k) const {
    return k == key || (!second_key.empty() && k == second_key);
  }
};

template <class Kind = void, class Rec, class T>
constexpr auto field(std::string_view key, T Rec::* member) {
  using K = std::conditional_t<std::is_void_v<Kind>, unwrap_optional_t<T>, Kind>;
  return Field<Rec, T, K>{key, member, is_optional_v<T> ? Presence::Optional : Presence::Required};
}

// What `field` names inside TALVO_IPC_RECORD. Its type depends on the field list's template
// parameter, so a record's Field types and tuple are instantiated where its list is first used
// (the readers, writers and debug texts), not where the record is declared: a unit that only
// names the records, as most units including the command groups do, instantiates none of them.
template <class>
struct DeferredField {
  template <class Rec, class T>
  constexpr auto operator()(std::string_view key, T Rec::* member) const {
    return field(key, member);
  }
};

// A record: a type with a name and a static field list.
template <class R>
concept Record = requires {
  { R::kName } -> std::convertible_to<std::string_view>;
  R::fields();
};

template <Record R>
inline constexpr std::size_t field_count_v = std::tuple_size_v<decltype(R::fields())>;

// Calls f(field) for every field in declaration order; stops when f returns false.
template <Record R, class F>
constexpr bool for_each_field(F&& f) {
  return std::apply([&](const auto&... fs) { return (f(fs) && ...); }, R::fields());
}

// The place of the field that a key names (by either of its names), or none.
template <Record R>
constexpr std::optional<std::size_t> field_index(std::string_view key) {
  std::optional<std::size_t> found;
  std::size_t i = 0;
  for_each_field<R>([&](const auto& f) {
    if (f.matches(key)) found = i;
    ++i;
    return !found;
  });
  return found;
}

// A list of message types in index order.
template <class... Ts>
struct MessageList {
  static constexpr std::size_t size = sizeof...(Ts);
};

namespace detail {
template <class T, class... Ts>
constexpr std::size_t index_in(MessageList<Ts...>) {
  constexpr bool same[] = {std::is_same_v<T, Ts>..., false};
  std::size_t i = 0;
  while (i < sizeof...(Ts) && !same[i]) ++i;
  return i;
}
template <std::size_t I, class... Ts>
std::tuple_element_t<I, std::tuple<Ts...>> at_of(MessageList<Ts...>);
}  // namespace detail

// The place of T in a MessageList (its size when T is not in it), and the type at a place.
template <class T, class List>
inline constexpr std::size_t message_index_v = detail::index_in<T>(List{});
template <std::size_t I, class List>
using message_at_t = decltype(detail::at_of<I>(List{}));

// A message set with many variants may have its variants' readers compiled in several
// translation units, none of which then instantiates them all: it specializes this with
// `read_content(index, content)` and `read_value(index, value)` (see cmd.h), and the message
// readers call those in place of their own tables; its variants are then listed in index
// order by `M::Order`, a MessageList, in place of `M::Variant`.
template <class M>
struct SplitReaders : std::false_type {};

}  // namespace talvo_browser::core::ipc

// Declares the name, field list and equality of a record type. Used inside the struct,
// after its members.
#define TALVO_IPC_RECORD(Name, ...)                                                       \
  static constexpr std::string_view kName = #Name;                                        \
  template <class Deferred = void>                                                        \
  static constexpr auto fields() {                                                        \
    [[maybe_unused]] constexpr ::talvo_browser::core::ipc::DeferredField<Deferred> field; \
    return std::tuple{__VA_ARGS__};                                                       \
  }                                                                                       \
  friend bool operator==(const Name&, const Name&) = default;

// A variant without fields.
#define TALVO_IPC_UNIT(Name)                                \
  static constexpr std::string_view kName = #Name;          \
  static constexpr auto fields() { return std::tuple<>{}; } \
  friend bool operator==(const Name&, const Name&) = default;
