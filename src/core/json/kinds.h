#pragma once
// Field kinds: turning a value that was found (in text, in buffered content or in a parsed
// value) into what a field holds, with the one set of rules and error texts for all three.
// Errors made here carry no position; a text reader gives them the place it stands at.

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/json/error.h"
#include "core/json/number.h"

namespace talvo_browser::core::json {

// A look at one value, enough to read a scalar field from it or to describe it.
struct ValueView {
  enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  Number number;
  std::string_view string;  // Kind::String only; valid as long as the value it came from
};

// "unit value"/"null", "boolean `true`", "integer `5`", "floating point `2.0`",
// "string \"x\"", "sequence", "map".
std::string describe(const ValueView& value, Words words);

// The expected part that names a field's kind in the error texts.
template <class T>
constexpr std::string_view expected_word() {
  if constexpr (std::same_as<T, bool>) return "a boolean";
  else if constexpr (std::same_as<T, std::string> || std::same_as<T, std::string_view>) return "a string";
  else if constexpr (std::same_as<T, double>) return "f64";
  else if constexpr (std::same_as<T, std::uint64_t>) return "u64";
  else if constexpr (std::same_as<T, std::uint32_t>) return "u32";
  else if constexpr (std::same_as<T, std::uint16_t>) return "u16";
  else if constexpr (std::same_as<T, std::uint8_t>) return "u8";
  else if constexpr (std::same_as<T, std::int64_t>) return "i64";
  else if constexpr (std::same_as<T, std::int32_t>) return "i32";
  else if constexpr (std::same_as<T, std::int16_t>) return "i16";
  else if constexpr (std::same_as<T, std::int8_t>) return "i8";
  else static_assert(!sizeof(T), "no JSON field kind for this type");
}

// An integer of type T from a number: a float is the wrong kind (type error), an integer
// outside T's range the wrong value (value error). A size field passes "usize".
template <std::integral T>
Result<T> number_to(Number n, std::string_view expected = expected_word<T>()) {
  using Lim = std::numeric_limits<T>;
  switch (n.kind) {
    case Number::Kind::Unsigned:
      if (n.u <= static_cast<std::uint64_t>(Lim::max())) return static_cast<T>(n.u);
      break;
    case Number::Kind::Signed:
      if constexpr (std::is_signed_v<T>) {
        if (n.i >= static_cast<std::int64_t>(Lim::min())) return static_cast<T>(n.i);
      }
      break;
    case Number::Kind::Float:
      return std::unexpected(invalid_type(describe_number(n), expected));
  }
  return std::unexpected(invalid_value(describe_number(n), expected));
}

// A scalar field from a view: T is bool, std::string, std::string_view (pointing into the
// value the view came from), double (any number) or an integer type. A value of another
// kind is the type error.
template <class T>
Result<T> view_to(const ValueView& v, Words words, std::string_view expected = expected_word<T>()) {
  using K = ValueView::Kind;
  if constexpr (std::same_as<T, bool>) {
    if (v.kind == K::Bool) return v.boolean;
  } else if constexpr (std::same_as<T, std::string> || std::same_as<T, std::string_view>) {
    if (v.kind == K::String) return T(v.string);
  } else if constexpr (std::same_as<T, double>) {
    if (v.kind == K::Number) return v.number.as_double();
  } else {
    static_assert(std::is_integral_v<T>, "no JSON field kind for this type");
    if (v.kind == K::Number) return number_to<T>(v.number, expected);
  }
  return std::unexpected(invalid_type(describe(v, words), expected));
}

}  // namespace talvo_browser::core::json
