#pragma once
// The program's JSON value: null, boolean, number (u64, i64 or f64, as the text had it),
// string, array, and an object held in byte order of its keys (each key once). Values
// made from text always come from our reader, never from nlohmann's parser, which has
// other error texts, reads "-0" as an integer and accepts text we refuse.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "core/json/error.h"
#include "core/json/kinds.h"
#include "core/json/reader.h"

namespace talvo_browser::core::json {

// Objects are std::map<std::string, Value>: ordered by the bytes of the keys.
using Value = nlohmann::json;

// The whole text as one value, only white space after it. Of keys repeated in one
// object, the last one wins.
Result<Value> parse(std::string_view text, ReaderOptions options = {});
// The value that stands next in the reader.
Result<Value> read_value(Reader& reader);

// The number a value holds (a non-negative number_integer counts as unsigned, so values
// built in code from an int read like parsed ones).
Number number_of(const Value& value);
ValueView view_of(const Value& value);
std::string describe(const Value& value, Words words);

// Equal in every kind as well as content: 1, 1.0 and -0.0 vs 0.0 differ (nlohmann's ==
// compares numbers across kinds).
bool identical(const Value& a, const Value& b);

// A scalar field from a value: bool, std::string, double or an integer type; anything of
// another kind is the type error (no position, since a value has none).
template <class T>
Result<T> get(const Value& value, Words words, std::string_view expected) {
  return view_to<T>(view_of(value), words, expected);
}
template <class T>
Result<T> get(const Value& value, Words words = Words::Message) {
  return view_to<T>(view_of(value), words, expected_word<T>());
}

}  // namespace talvo_browser::core::json
