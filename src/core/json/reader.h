#pragma once
// The pull reader over JSON text that every reader of the program is built on: the value
// builder, the buffered content of page messages, the settings.json reader and the
// record readers of the state files. It reads RFC 8259 text strictly (white space is
// space, tab, line feed and carriage return only) and reports every fault with the exact
// text and position that the program promises.
//
// Positions: an error is placed either where reading stands (just after the last byte
// consumed: `error`) or just after the next byte (the byte that is not allowed there, or
// the end of the text: `error_after_next`). The typed reads below already place their
// errors that way; `object_error` and `array_error` place the errors that concern a
// whole object or array. Whole records are read with the field tables of record.h.
//
// An object read member by member (a repeated key refused before its colon):
//
//   TRY(r.begin_object());
//   json::Reader::Items items;
//   while (auto key = TRY(r.next_key(items))) {
//     if (*key == "theme" && seen) return std::unexpected(r.object_error(json::duplicate_field("theme")));
//     TRY(r.colon());
//     if (*key == "theme") { theme = TRY(r.read_string()); seen = true; } else TRY(r.skip_value());
//   }
//   TRY(r.end_object());
//
// Nesting: every array or object that is entered (by the typed reads, `read_value`,
// `read_content` or `skip_value`) takes one from a budget of 128; the opening that would
// bring it to 0 fails with "recursion limit exceeded". So at most 127 levels are open,
// and nothing here recurses: deep input costs heap, never stack.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/error.h"
#include "core/json/kinds.h"
#include "core/json/number.h"

namespace talvo_browser::core::json {

struct ReaderOptions {
  int nesting_budget = 128;
  // Whether `skip_value` counts against the budget. The settings.json reader passes over
  // unknown values at any depth (only their syntax is checked); every other reader
  // counts them like the rest of the text.
  bool budgeted_skip = true;
  // The words of the value descriptions in type errors (see Words).
  Words words = Words::Message;
};

class Reader {
 public:
  // The reader keeps a view of the text, which must outlive it.
  explicit Reader(std::string_view text, ReaderOptions options = {});

  // ---- Where reading stands
  std::string_view text() const { return {begin_, static_cast<std::size_t>(end_ - begin_)}; }
  std::size_t offset() const { return static_cast<std::size_t>(pos_ - begin_); }
  Words words() const { return options_.words; }
  const ReaderOptions& options() const { return options_; }

  // Skips white space and returns the next byte without taking it (nullopt at the end).
  std::optional<char> peek();
  // Takes the byte that `peek` returned.
  void bump() { ++pos_; }
  // After the top-level value: only white space may follow ("trailing characters").
  Result<void> finish();

  // ---- Errors
  Error error(std::string_view message) const;             // where reading stands
  Error error_after_next(std::string_view message) const;  // the next byte included
  // Gives an error that has no position (from a field conversion, for example) the place
  // where reading stands; an error that has one keeps it.
  Error placed(Error e) const;
  // The type error for the value that stands next, which is read as far as needed to
  // describe it ("invalid type: integer `5`, expected a boolean", placed just after it;
  // an array or object is placed just before its bracket). A malformed value gives its
  // syntax error instead.
  Error unexpected(std::string_view expected);

  // ---- Typed reads of the value that stands next (white space is skipped first). A
  // value of another kind gives `unexpected(expected)`.
  Result<bool> read_bool(std::string_view expected = "a boolean");
  // The unescaped string, valid until the next string is read (it points into the text,
  // or into the reader's scratch when the string held escapes). Checked as UTF-8.
  Result<std::string_view> read_string(std::string_view expected = "a string");
  Result<Number> read_number(std::string_view expected);
  template <std::integral T>
  Result<T> read_integer(std::string_view expected = expected_word<T>()) {
    auto n = read_number(expected);
    if (!n) return std::unexpected(std::move(n).error());
    auto v = number_to<T>(*n, expected);
    if (!v) return std::unexpected(placed(std::move(v).error()));
    return *v;
  }
  Result<double> read_f64(std::string_view expected = "f64");
  // True (and the word taken) when `null` stands next; false, with nothing taken, for
  // any other value. A misspelt null is "expected ident".
  Result<bool> read_null();
  // Passes over one whole value, checking its syntax only: strings are not checked as
  // UTF-8 and escaped surrogates need not pair, since nothing of them is kept.
  Result<void> skip_value();

  // ---- Arrays and objects, step by step. `begin_*` takes the bracket (the caller has
  // seen it with `peek`) and one from the nesting budget.
  Result<void> begin_array();
  Result<void> begin_object();

  // Loop state of one array or object.
  struct Items {
    bool first = true;
  };

  // Moves to the next element: true when one follows (then read it), false when "]"
  // stands next (not taken; call `end_array`).
  Result<bool> next_element(Items& items);
  // Takes "]" and gives back the budget. When a fixed-length array has read what it takes
  // and something else follows, this is the "trailing characters" (or "trailing comma")
  // error for it.
  Result<void> end_array();

  // Moves to the next member and reads its key (unescaped; valid until the next key is
  // read), leaving the colon: nullopt when "}" stands next (not taken; call `end_object`).
  // The colon is left so that a repeated key can be refused before its value is looked at.
  Result<std::optional<std::string_view>> next_key(Items& items);
  Result<void> colon();
  Result<void> end_object();

  // Errors about the object or array being read as a whole (a repeated key, a missing
  // field, too few elements) stand after the white space that follows, and after the
  // closing bracket when that comes next (which is then taken).
  Error object_error(Error e);
  Error array_error(Error e);

 private:
  friend struct Grammar;  // the value walk behind read_value, read_content and skip_value

  Result<void> enter();  // the bracket at pos_, counted against the budget
  Result<std::optional<char>> next_item(Items& items, char close, std::string_view eof,
                                        std::string_view comma_or_end);
  Error whole_error(Error e, char close);
  void leave() { ++depth_left_; }
  Result<void> literal(std::string_view rest);  // the letters after the first one
  Result<Number> scan_number();                 // at '-' or a digit
  Result<void> skip_number();                   // the grammar only, no range
  // After the opening quote: the unescaped string (into `scratch` when it has escapes).
  Result<std::string_view> scan_string(std::string& scratch);
  Result<void> skip_string();                   // after the opening quote
  Result<void> escape_into(std::string& out);   // after the backslash
  Result<void> unicode_escape_into(std::string& out);
  Result<std::uint16_t> hex4();

  const char* begin_;
  const char* pos_;
  const char* end_;
  int depth_left_;
  ReaderOptions options_;
  std::string scratch_;
  std::string key_scratch_;
};

}  // namespace talvo_browser::core::json
