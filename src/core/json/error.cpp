/*
 * Words the errors of JSON reading and finds the line and column they refer to. A caller describes
 * the value it found with one of the describe functions, passes that text and the expected part to
 * an error builder such as invalid_type, and gets back an Error without a position. position_at
 * works out the place from a byte offset, and text() joins the message with the place when there
 * is one. Floats go through shortest_decimal and are laid out again without an exponent.
 */
#include "core/json/error.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/json/detail.h"
#include "core/json/kinds.h"

namespace talvo_browser::core::json {

std::string Error::text() const {
  if (!position_) return message_;
  return fmt::format("{} at line {} column {}", message_, position_->line, position_->column);
}

Position position_at(std::string_view text, std::size_t offset) {
  // The column is computed from offset itself, so an offset past the end has to be lowered first.
  offset = std::min(offset, text.size());
  std::string_view before = text.substr(0, offset);
  auto lines = static_cast<std::uint32_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t last = before.rfind('\n');
  std::size_t column = last == std::string_view::npos ? offset : offset - last - 1;
  return Position{lines + 1, static_cast<std::uint32_t>(column)};
}

std::string describe_null(Words words) { return words == Words::Settings ? "null" : "unit value"; }

std::string describe_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string describe_number(Number n) {
  switch (n.kind) {
    case Number::Kind::Unsigned: return fmt::format("integer `{}`", n.u);
    case Number::Kind::Signed: return fmt::format("integer `{}`", n.i);
    case Number::Kind::Float: break;
  }
  // float_plain keeps the fraction, so 2.0 is not shown as the integer 2 would be.
  return fmt::format("floating point `{}`", float_plain(n.f));
}

namespace {

// The escapes of a quoted text in a description: quotes, backslashes and control
// characters (C0, DEL and C1) escaped with a backslash, the rest as it is.
void append_debug_quoted(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7f) {
      out += fmt::format("\\u{{{:x}}}", c);
    } else if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(s[i + 1]) <= 0x9f) {
      out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(s[i + 1]));
      ++i;
    } else {
      // Bytes of longer UTF-8 sequences are copied one by one, which leaves the sequences whole.
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out;
  append_debug_quoted(out, text);
  return out;
}

std::string describe_string(std::string_view text) {
  std::string out = "string ";
  append_debug_quoted(out, text);
  return out;
}

std::string describe(const ValueView& v, Words words) {
  switch (v.kind) {
    case ValueView::Kind::Null: return describe_null(words);
    case ValueView::Kind::Bool: return describe_bool(v.boolean);
    case ValueView::Kind::Number: return describe_number(v.number);
    case ValueView::Kind::String: return describe_string(v.string);
    case ValueView::Kind::Array: return std::string(kSequence);
    case ValueView::Kind::Object: return std::string(kMap);
  }
  return {};
}

std::string float_plain(double value) {
  // shortest_decimal takes finite values only, so the others are named here.
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-inf" : "inf");
  detail::Decimal d = detail::shortest_decimal(value);
  std::string_view digits = d.view();
  std::string out;
  if (d.negative) out += '-';
  const int n = d.count;
  const int e = d.exponent;
  // No digit falls after the point: 1e3 has digits 1 and e = 3, so three zeros are added, then .0.
  if (e >= n - 1) {
    out += digits;
    out.append(static_cast<std::size_t>(e - (n - 1)), '0');
    out += ".0";
  } else if (e >= 0) {
    // The point falls among the digits: 12.5 has digits 125 and e = 1, so it is set after two of
    // them.
    out += digits.substr(0, static_cast<std::size_t>(e + 1));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(e + 1));
  } else {
    out += "0.";
    // 0.00125 has digits 125 and e = -3, so two zeros stand between the point and the digits.
    out.append(static_cast<std::size_t>(-e - 1), '0');
    out += digits;
  }
  return out;
}

Error missing_field(std::string_view key) { return Error(fmt::format("missing field `{}`", key)); }

Error duplicate_field(std::string_view key) { return Error(fmt::format("duplicate field `{}`", key)); }

Error invalid_length(std::size_t count, std::string_view expected) {
  return Error(fmt::format("invalid length {}, expected {}", count, expected));
}

Error invalid_type(std::string_view description, std::string_view expected) {
  return Error(fmt::format("invalid type: {}, expected {}", description, expected));
}

Error invalid_value(std::string_view description, std::string_view expected) {
  return Error(fmt::format("invalid value: {}, expected {}", description, expected));
}

Error unknown_variant(std::string_view given, std::span<const std::string_view> variants) {
  return Error(fmt::format("unknown variant `{}`, expected {}", given, one_of(variants)));
}

std::string one_of(std::span<const std::string_view> names) {
  switch (names.size()) {
    case 0: return "there are no variants";
    case 1: return fmt::format("`{}`", names[0]);
    case 2: return fmt::format("`{}` or `{}`", names[0], names[1]);
    default: break;
  }
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
  return out;
}

std::string with_elements(std::string_view name, std::size_t count) {
  return fmt::format("{} with {} element{}", name, count, count == 1 ? "" : "s");
}

std::string elements_in_sequence(std::size_t count) {
  return fmt::format("{} element{} in sequence", count, count == 1 ? "" : "s");
}

}  // namespace talvo_browser::core::json
