#pragma once
// A JSON number as the reader found it. Its kind is part of what was sent: 5 fits a u64
// field, 5.0, 5e0, -0 and 18446744073709551616 do not, so the kind is never lost between
// reading the text and reading a field.

#include <bit>
#include <cstdint>

namespace talvo_browser::core::json {

struct Number {
  // Unsigned: an integer without fraction or exponent from 0 to 2^64-1.
  // Signed: a negative integer without fraction or exponent down to -2^63.
  // Float: every other number ("2.0", "1e3", "-0", integers outside both ranges).
  enum class Kind : std::uint8_t { Unsigned, Signed, Float };

  Kind kind = Kind::Unsigned;
  union {
    std::uint64_t u = 0;
    std::int64_t i;
    double f;
  };

  static Number of_unsigned(std::uint64_t v) {
    Number n;
    n.u = v;
    return n;
  }
  // A non-negative value is kept as Unsigned so that one number has one kind however
  // it was made (numbers built by the program as int land here).
  static Number of_signed(std::int64_t v) {
    if (v >= 0) return of_unsigned(static_cast<std::uint64_t>(v));
    Number n;
    n.kind = Kind::Signed;
    n.i = v;
    return n;
  }
  static Number of_float(double v) {
    Number n;
    n.kind = Kind::Float;
    n.f = v;
    return n;
  }

  bool is_integer() const { return kind != Kind::Float; }
  // Same kind and same value bit for bit (so -0.0 and 0.0 differ).
  friend bool operator==(const Number& a, const Number& b) {
    if (a.kind != b.kind) return false;
    return a.kind == Kind::Float ? std::bit_cast<std::uint64_t>(a.f) == std::bit_cast<std::uint64_t>(b.f) : a.u == b.u;
  }

  // The nearest double (what an f64 field takes).
  double as_double() const {
    switch (kind) {
      case Kind::Unsigned: return static_cast<double>(u);
      case Kind::Signed: return static_cast<double>(i);
      case Kind::Float: return f;
    }
    return f;
  }
};

}  // namespace talvo_browser::core::json
