#pragma once
// JSON text out. Two layouts: compact (no white space between tokens: page messages,
// scripts, run-state.json) and the pretty form of the state files (two spaces per level,
// one member or element per line, ": " after a key, "[]" and "{}" for empty ones, no
// final line break). Both escape strings the same way: the quote, the backslash and
// U+0000..U+001F only (\b \t \n \f \r, else \u00xx in small letters); everything else,
// "/", U+2028 and all non-ASCII text included, is written as it is.
//
// A Value's object lists its keys in byte order (that is how it holds them); a record
// written through Writer lists them in the order the writer is given them (declaration
// order). A string that is not valid UTF-8 cannot be written: the write fails with
// "invalid unicode code point".

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/error.h"
#include "core/json/number.h"
#include "core/json/value.h"

namespace talvo_browser::core::json {

enum class Style { Compact, Pretty };

// A float as the writers put it: the shortest digits that read back as the same double,
// plain from 1e-5 up to below 1e16 with ".0" added to a whole number (1.0, 0.5, 1e-5 is
// 0.00001), otherwise with an exponent (1e16, 1.5e-7, 1e300). Not finite: "null".
std::string format_float(double value);

Result<std::string> to_compact(const Value& value);
Result<std::string> to_pretty(const Value& value);

// A streaming writer for records, whose keys come in declaration order:
//
//   Writer w(Style::Pretty);
//   w.begin_object().member("running", r.running).member("version", r.version).end_object();
//   TRY(std::move(w).finish());
//
// The calls are not checked for balance (a record writer is code, not input); a string
// that cannot be written makes the writer fail, and `finish` reports it.
class Writer {
 public:
  explicit Writer(Style style = Style::Compact);

  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view key);

  Writer& null();
  Writer& boolean(bool b);
  Writer& number(Number n);
  Writer& f64(double d);  // not finite: null
  Writer& string(std::string_view s);
  Writer& value(const Value& v);

  Writer& put(bool b) { return boolean(b); }
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  Writer& put(T v) {
    if constexpr (std::is_signed_v<T>) return number(Number::of_signed(v));
    else return number(Number::of_unsigned(v));
  }
  Writer& put(double d) { return f64(d); }
  Writer& put(std::string_view s) { return string(s); }
  Writer& put(const std::string& s) { return string(s); }
  Writer& put(const char* s) { return string(s); }
  Writer& put(const Value& v) { return value(v); }
  Writer& put(std::nullopt_t) { return null(); }
  template <class T>
  Writer& put(const std::optional<T>& v) {
    return v ? put(*v) : null();
  }
  template <class T>
  Writer& put(const std::vector<T>& list) {
    begin_array();
    for (const auto& item : list) put(item);
    return end_array();
  }

  template <class T>
  Writer& member(std::string_view k, const T& v) {
    key(k);
    return put(v);
  }

  bool ok() const { return !error_; }
  // The text written so far.
  const std::string& text() const { return out_; }
  // The text, or the first error.
  Result<std::string> finish() &&;

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void newline_indent();

  struct Level {
    bool empty = true;
  };
  std::string out_;
  Style style_;
  std::vector<Level> levels_;
  bool after_key_ = false;
  std::optional<Error> error_;
};

}  // namespace talvo_browser::core::json
