#pragma once
// The words of every JSON read error, in one place, so that the settings reader, the
// state-file readers and the message decoders refuse bad input in exactly the same terms.
//
// An error found while reading text carries the line and column where reading stood; an
// error found afterwards (in buffered content or a parsed value) carries none. The text
// of an error is "<message> at line L column C" or the bare message.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json/number.h"
#include "core/result.h"

namespace talvo_browser::core::json {

struct Position {
  std::uint32_t line = 1;    // from 1: one more than the line feeds before the point
  std::uint32_t column = 0;  // bytes from the start of that line to the point
  friend bool operator==(const Position&, const Position&) = default;
};

class Error {
 public:
  Error() = default;
  explicit Error(std::string message, std::optional<Position> position = std::nullopt)
      : message_(std::move(message)), position_(position) {}

  const std::string& message() const { return message_; }
  const std::optional<Position>& position() const { return position_; }
  bool has_position() const { return position_.has_value(); }

  // "<message> at line L column C", or the message alone when there is no position.
  std::string text() const;

  // Errors pass up into the program's error type whole (position included), as data
  // that could not be read; this lets TRY work across the two.
  operator talvo_browser::Error() const { return talvo_browser::Error(text(), ErrorKind::InvalidData); }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::string message_;
  std::optional<Position> position_;
};

template <class T>
using Result = std::expected<T, Error>;

// Position of a byte offset in a text (lines split at line feeds only).
Position position_at(std::string_view text, std::size_t offset);

// The vocabularies differ in one word: the settings reader describes null as "null",
// every other reader (page messages, commands, state files) as "unit value".
enum class Words { Message, Settings };

// Descriptions of a value found where another kind was expected ("invalid type: ...").
std::string describe_null(Words words);
std::string describe_bool(bool value);       // boolean `true`
std::string describe_number(Number number);  // integer `5`, floating point `2.0`
std::string describe_string(std::string_view text);  // string "a\"b"
// A text between double quotes with its quotes, backslashes and control characters
// escaped by a backslash (\", \\, \n, \r, \t, \0, else \u{1f}): how descriptions and
// debug texts show a string.
std::string quoted(std::string_view text);
inline constexpr std::string_view kSequence = "sequence";
inline constexpr std::string_view kMap = "map";

// A float as the error texts show it: shortest round-trip digits in plain decimal, never
// an exponent, ".0" added to a whole number (2e0 -> 2.0, -0 -> -0.0, 1e3 -> 1000.0).
std::string float_plain(double value);

// The six error kinds. `expected` is the expected part, such as "u64" or "a boolean".
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);
Error invalid_length(std::size_t count, std::string_view expected);
Error invalid_type(std::string_view description, std::string_view expected);
Error invalid_value(std::string_view description, std::string_view expected);
Error unknown_variant(std::string_view given, std::span<const std::string_view> variants);

// Expected parts that are built from data.
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`" ("there are no variants" for none).
std::string one_of(std::span<const std::string_view> names);
// "<name> with 2 elements", "<name> with 1 element" (the array form of a record ran short).
std::string with_elements(std::string_view name, std::size_t count);
// "2 elements in sequence", "1 element in sequence" (the array form ran long).
std::string elements_in_sequence(std::size_t count);

// The reader's own syntax errors, spelt once.
namespace msg {
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
inline constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kEndOfHexEscape = "unexpected end of hex escape";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";
}  // namespace msg

}  // namespace talvo_browser::core::json
