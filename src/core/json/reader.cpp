/*
 * Reads JSON text in two ways that share the same scanners for strings, numbers and literals. A
 * caller may pull pieces one by one, with peek, the read functions and next_element or next_key,
 * or have Grammar::walk run over one whole value and report it to a sink that builds a Value,
 * builds Content or keeps nothing. All of it moves the one position pos_ forward, and errors take
 * their line and column from where that position stands, so the moment at which a byte is taken is
 * part of the result. A bracket opened through enter is paired with a leave at its end.
 */
#include "core/json/reader.h"

#include <array>
#include <charconv>
#include <cstring>
#include <vector>

#include "core/json/content.h"
#include "core/json/detail.h"
#include "core/json/value.h"
#include "core/unicode.h"

namespace talvo_browser::core::json {

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::unexpected<Error> fail(Error e) { return std::unexpected<Error>(std::move(e)); }

// Bytes inside a string that need no attention: printable ASCII other than '"' and '\'.
constexpr auto kPlain = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return t;
}();

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each of these powers is an exact double; 1e22 is the last power of ten for which that holds.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Whether a well-formed number that no double can hold is too large (rather than too
// small, which reads as zero): its first significant digit stands at or above the units.
bool too_large(const char* p, const char* end) {
  if (*p == '-') ++p;
  // The magnitude is the place of the first significant digit relative to the point: 123 gives 3,
  // 0.5 gives 0 and 0.001 gives -2. Adding the exponent decides, so 1e400 gives 401 and is too
  // large, while 1e-400 gives -399 and is not.
  long magnitude = 0;
  bool integer_is_zero = *p == '0';
  while (p < end && is_digit(*p)) {
    ++magnitude;
    ++p;
  }
  if (integer_is_zero) {
    magnitude = 0;
    if (p < end && *p == '.') {
      ++p;
      while (p < end && *p == '0') {
        --magnitude;
        ++p;
      }
    }
  }
  while (p < end && *p != 'e' && *p != 'E') ++p;
  long exponent = 0;
  if (p < end) {
    ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    for (; p < end; ++p) {
      // The cap keeps the sum far from overflow however many exponent digits follow.
      if (exponent < 100000000) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

}  // namespace

// The walk over one whole value that builds a Value or Content, or skips. One grammar
// for all three, so that they refuse the same text with the same errors. It keeps the
// open brackets in a heap stack of its own instead of recursing.
struct Grammar {
  // budgeted says whether brackets count against the nesting budget. The outer loop starts a
  // value, the inner one handles what follows it. For [1,[2]] the stack grows to two, the two
  // closing brackets are taken in one run of the inner loop, and the emptied stack ends the walk.
  // A lax sink gets no string, number or key calls.
  template <class Sink>
  static Result<void> walk(Reader& r, Sink& sink, bool budgeted) {
    std::string open;  // '[' or '{' of each container being read
    for (;;) {
      auto c = r.peek();
      if (!c) return fail(r.error_after_next(msg::kEofValue));
      switch (*c) {
        case 'n':
          r.bump();
          if (auto ok = r.literal("ull"); !ok) return ok;
          sink.null();
          break;
        case 't':
          r.bump();
          if (auto ok = r.literal("rue"); !ok) return ok;
          sink.boolean(true);
          break;
        case 'f':
          r.bump();
          if (auto ok = r.literal("alse"); !ok) return ok;
          sink.boolean(false);
          break;
        case '"':
          r.bump();
          if constexpr (Sink::kLax) {
            if (auto ok = r.skip_string(); !ok) return ok;
          } else {
            // The text may lie in scratch_, which a later string overwrites, so a sink has to copy
            // it.
            auto s = r.scan_string(r.scratch_);
            if (!s) return fail(std::move(s).error());
            sink.string(*s);
          }
          break;
        case '[':
        case '{': {
          if (budgeted) {
            if (auto ok = r.enter(); !ok) return ok;
          } else {
            r.bump();
          }
          const bool array = *c == '[';
          if (array) sink.begin_array();
          else sink.begin_object();
          auto d = r.peek();
          if (!d) return fail(r.error_after_next(array ? msg::kEofList : msg::kEofObject));
          // An empty container is closed here and never goes onto the stack, so the inner loop
          // goes straight on with the container around it.
          if (*d == (array ? ']' : '}')) {
            r.bump();
            if (budgeted) r.leave();
            sink.end();
            break;
          }
          if (!array) {
            if (auto ok = key(r, sink, *d); !ok) return ok;
          }
          open.push_back(*c);
          continue;  // on to the first item's value
        }
        default:
          if (*c != '-' && !is_digit(*c)) return fail(r.error_after_next(msg::kExpectedValue));
          if constexpr (Sink::kLax) {
            if (auto ok = r.skip_number(); !ok) return ok;
          } else {
            auto n = r.scan_number();
            if (!n) return fail(std::move(n).error());
            sink.number(*n);
          }
          break;
      }
      // After a value: close what ends here, or move on to the next item.
      for (;;) {
        // The outermost value is complete; text after it is left for finish() or the caller.
        if (open.empty()) return {};
        const bool array = open.back() == '[';
        const char close = array ? ']' : '}';
        auto d = r.peek();
        if (!d) return fail(r.error_after_next(array ? msg::kEofList : msg::kEofObject));
        if (*d == ',') {
          r.bump();
          auto e = r.peek();
          if (!e) return fail(r.error_after_next(msg::kEofValue));
          if (*e == close) return fail(r.error_after_next(msg::kTrailingComma));
          if (!array) {
            if (auto ok = key(r, sink, *e); !ok) return ok;
          }
          break;
        }
        if (*d != close) {
          return fail(r.error_after_next(array ? msg::kExpectedListCommaOrEnd : msg::kExpectedObjectCommaOrEnd));
        }
        r.bump();
        if (budgeted) r.leave();
        // The closed container is itself a finished value of the one around it, so the loop goes
        // round again.
        open.pop_back();
        sink.end();
      }
    }
  }

  // A member's key and its colon; c is the byte that stands there.
  template <class Sink>
  static Result<void> key(Reader& r, Sink& sink, char c) {
    if (c != '"') return fail(r.error_after_next(msg::kKeyMustBeString));
    r.bump();
    if constexpr (Sink::kLax) {
      if (auto ok = r.skip_string(); !ok) return ok;
    } else {
      auto k = r.scan_string(r.key_scratch_);
      if (!k) return fail(std::move(k).error());
      sink.key(*k);
    }
    return r.colon();
  }

  // The one string scanner; Lax passes over the string without keeping it or checking
  // its UTF-8 and surrogates.
  template <bool Lax>
  static Result<std::string_view> string(Reader& r, std::string* scratch) {
    // start marks the first byte not yet copied into scratch. For a\nb the scanner copies a at the
    // backslash, adds the line feed, moves start to b and copies b at the quote.
    const char* start = r.pos_;
    bool escaped = false;
    bool bad_utf8 = false;
    for (;;) {
      // plain8 reads eight bytes, so it runs while that many remain; the table finishes the tail
      // and finds the exact byte that stops the scan.
      const char* p = r.pos_;
      while (r.end_ - p >= 8 && detail::plain8(p)) p += 8;
      while (p < r.end_ && kPlain[static_cast<unsigned char>(*p)]) ++p;
      r.pos_ = p;
      if (p == r.end_) return fail(r.error(msg::kEofString));
      const auto c = static_cast<unsigned char>(*p);
      if (c == '"') {
        std::string_view s;
        if constexpr (!Lax) {
          if (escaped) {
            scratch->append(start, p);
            s = *scratch;
          } else {
            // Without an escape the result points into the source text and nothing is copied.
            s = std::string_view(start, static_cast<std::size_t>(p - start));
          }
        }
        ++r.pos_;
        // The whole string is checked before it is taken, as the error says where it ends.
        if (bad_utf8) return fail(r.error(msg::kInvalidCodePoint));
        return s;
      }
      if (c == '\\') {
        ++r.pos_;
        if constexpr (Lax) {
          if (auto ok = skip_escape(r); !ok) return fail(std::move(ok).error());
        } else {
          // Clearing waits for the first escape, so later escapes append to what is already there.
          if (!escaped) {
            scratch->clear();
            escaped = true;
          }
          scratch->append(start, p);
          if (auto ok = r.escape_into(*scratch); !ok) return fail(std::move(ok).error());
        }
        start = r.pos_;
        continue;
      }
      if (c < 0x20) {
        ++r.pos_;
        return fail(r.error(msg::kControlCharacter));
      }
      if constexpr (Lax) {
        ++r.pos_;
      } else {
        int n = detail::utf8_length(p, r.end_);
        if (n == 0) {
          bad_utf8 = true;
          // One byte is passed and the scan goes on to the closing quote; an unfinished string, a
          // control byte or a bad escape on the way is reported instead.
          n = 1;
        }
        r.pos_ += n;
      }
    }
  }

  static Result<void> skip_escape(Reader& r) {
    if (r.pos_ == r.end_) return fail(r.error(msg::kEofString));
    switch (*r.pos_++) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        return {};
      case 'u':
        if (auto ok = r.hex4(); !ok) return fail(std::move(ok).error());
        return {};
      default:
        return fail(r.error(msg::kInvalidEscape));
    }
  }

  // The one number scanner; Lax checks the grammar only (no value, no range).
  template <bool Lax>
  static Result<Number> number(Reader& r) {
    // The caller has seen a minus sign or a digit here, so reading the first byte is within the
    // text.
    const char* start = r.pos_;
    const bool negative = *r.pos_ == '-';
    if (negative) ++r.pos_;
    // Where a digit must come, anything else is a malformed number, the end of the text
    // included ("-", "1." and "1e" are numbers begun and never finished, not a value that
    // never started).
    if (r.pos_ == r.end_) return fail(r.error(msg::kInvalidNumber));
    const char first = *r.pos_++;
    std::uint64_t mantissa = 0;  // every digit so far, while they fit
    bool exact = true;
    int fraction_digits = 0;     // digits after the point that are in mantissa
    auto take = [&](char c) {
      const auto d = static_cast<unsigned>(c - '0');
      // The test stops before overflow: after 1844674407370955161 a 5 still fits and gives 2^64-1,
      // a 6 does not. From then on exact stays false and further digits are dropped from mantissa.
      if (exact && mantissa <= (UINT64_MAX - d) / 10) {
        mantissa = mantissa * 10 + d;
        return true;
      }
      exact = false;
      return false;
    };
    if (first == '0') {
      // A zero may not lead other digits, so 01 is refused at the 1.
      if (r.pos_ < r.end_ && is_digit(*r.pos_)) return fail(r.error_after_next(msg::kInvalidNumber));
    } else if (is_digit(first)) {
      mantissa = static_cast<std::uint64_t>(first - '0');
      while (r.pos_ < r.end_ && is_digit(*r.pos_)) take(*r.pos_++);
    } else {
      return fail(r.error(msg::kInvalidNumber));
    }
    bool is_float = !exact;
    if (r.pos_ < r.end_ && *r.pos_ == '.') {
      ++r.pos_;
      if (r.pos_ == r.end_ || !is_digit(*r.pos_)) return fail(r.error_after_next(msg::kInvalidNumber));
      while (r.pos_ < r.end_ && is_digit(*r.pos_)) {
        // Counting only the digits that were kept ties mantissa to its scale: 1.25 gives 125 with
        // two fraction digits.
        if (take(*r.pos_++)) ++fraction_digits;
      }
      is_float = true;
    }
    long exponent = 0;
    if (r.pos_ < r.end_ && (*r.pos_ == 'e' || *r.pos_ == 'E')) {
      ++r.pos_;
      bool negative_exponent = false;
      if (r.pos_ < r.end_ && (*r.pos_ == '+' || *r.pos_ == '-')) negative_exponent = *r.pos_++ == '-';
      if (r.pos_ == r.end_) return fail(r.error(msg::kInvalidNumber));
      const char e = *r.pos_++;
      if (!is_digit(e)) return fail(r.error(msg::kInvalidNumber));
      exponent = e - '0';
      while (r.pos_ < r.end_ && is_digit(*r.pos_)) {
        // Further digits are read but no longer counted, so exponent cannot overflow.
        if (exponent < 100000000) exponent = exponent * 10 + (*r.pos_ - '0');
        ++r.pos_;
      }
      if (negative_exponent) exponent = -exponent;
      is_float = true;
    }
    if constexpr (Lax) {
      return Number{};
    } else {
      if (!is_float) {
        if (!negative) return Number::of_unsigned(mantissa);
        // An integer zero has no sign, so -0 is kept as a float.
        if (mantissa == 0) return Number::of_float(-0.0);
        // Negating in unsigned arithmetic also covers 2^63, whose positive form no int64 holds: it
        // wraps to itself and converts to -2^63.
        if (mantissa <= (std::uint64_t{1} << 63)) return Number::of_signed(static_cast<std::int64_t>(0 - mantissa));
        return Number::of_float(-static_cast<double>(mantissa));
      }
      // Exact when both the digits and the power of ten are exact doubles.
      const long e10 = exponent - fraction_digits;
      // One multiplication or division of exact values rounds once, so it gives the nearest
      // double: 1.25e3 has e10 = 3 - 2 = 1 and becomes 125 * 10.
      if (exact && mantissa <= (std::uint64_t{1} << 53) && e10 >= -22 && e10 <= 22) {
        double v = static_cast<double>(mantissa);
        v = e10 < 0 ? v / kPow10[-e10] : v * kPow10[e10];
        return Number::of_float(negative ? -v : v);
      }
      double v = 0;
      auto res = std::from_chars(start, r.pos_, v);
      if (res.ec == std::errc::result_out_of_range) {
        if (too_large(start, r.pos_)) return fail(r.error(msg::kNumberOutOfRange));
        // Out of range leaves v unchanged, so a number too small is given a zero that keeps its
        // sign.
        v = negative ? -0.0 : 0.0;
      }
      return Number::of_float(v);
    }
  }
};

namespace {

// It has no string, number or key function because walk takes the skipping branches when kLax is
// true.
struct SkipSink {
  static constexpr bool kLax = true;
  void null() {}
  void boolean(bool) {}
  void begin_array() {}
  void begin_object() {}
  void end() {}
};

struct ValueSink {
  static constexpr bool kLax = false;
  Value root;
  // These pointers hold because a parent gets no new item until the container open inside it has
  // ended, so the parent's vector does not move its elements meanwhile.
  std::vector<Value*> open;  // the containers being filled
  Value* member = nullptr;   // the slot of the member whose key was just read

  Value& slot() {
    if (open.empty()) return root;
    Value& top = *open.back();
    // Each call appends an element here, so a value must ask for its slot exactly once.
    if (top.is_array()) return top.get_ref<Value::array_t&>().emplace_back();
    return *member;
  }
  void null() { slot() = nullptr; }
  void boolean(bool b) { slot() = b; }
  void number(Number n) {
    Value& s = slot();
    switch (n.kind) {
      case Number::Kind::Unsigned: s = n.u; break;
      case Number::Kind::Signed: s = n.i; break;
      case Number::Kind::Float: s = n.f; break;
    }
  }
  void string(std::string_view text) { slot() = std::string(text); }
  void begin_array() {
    Value& s = slot();
    s = Value::array();
    open.push_back(&s);
  }
  void begin_object() {
    Value& s = slot();
    s = Value::object();
    open.push_back(&s);
  }
  // Of repeated keys the last one wins: a key already there gets its value replaced.
  void key(std::string_view k) {
    auto& object = open.back()->get_ref<Value::object_t&>();
    // One search serves both cases: the hint is the place where a new key belongs.
    auto it = object.lower_bound(k);
    if (it != object.end() && it->first == k) it->second = nullptr;
    else it = object.emplace_hint(it, std::string(k), nullptr);
    member = &it->second;
  }
  void end() { open.pop_back(); }
};

// Works like ValueSink, except that a repeated key adds another entry, and the entry last added is
// the slot for the next value.
struct ContentSink {
  static constexpr bool kLax = false;
  Content root;
  std::vector<Content*> open;

  Content& slot() {
    if (open.empty()) return root;
    Content& top = *open.back();
    if (top.is_array()) return top.elements().emplace_back();
    return top.entries().back().value;
  }
  void null() { slot() = Content(); }
  void boolean(bool b) { slot() = Content(b); }
  void number(Number n) { slot() = Content(n); }
  void string(std::string_view text) { slot() = Content(std::string(text)); }
  void begin_array() {
    Content& s = slot();
    s = Content(Content::Elements{});
    open.push_back(&s);
  }
  void begin_object() {
    Content& s = slot();
    s = Content(Content::Entries{});
    open.push_back(&s);
  }
  // The null is a placeholder that slot() hands out for the member's value.
  void key(std::string_view k) { open.back()->entries().push_back(ContentEntry{std::string(k), Content()}); }
  void end() { open.pop_back(); }
};

}  // namespace

// Keeps pointers into text without copying it, so the text must outlive the reader and the views
// it returns.
Reader::Reader(std::string_view text, ReaderOptions options)
    : begin_(text.data()),
      pos_(text.data()),
      end_(text.data() + text.size()),
      depth_left_(options.nesting_budget),
      options_(options) {}

// Takes white space but not the byte it returns; nullopt means the end of the text.
std::optional<char> Reader::peek() {
  while (pos_ < end_) {
    const char c = *pos_;
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
    ++pos_;
  }
  return std::nullopt;
}

Result<void> Reader::finish() {
  if (peek()) return fail(error_after_next(msg::kTrailingCharacters));
  return {};
}

Error Reader::error(std::string_view message) const {
  return Error(std::string(message), position_at(text(), offset()));
}

// Counts the next byte as if it had been read: in [1 2] the error at the 2, offset 3, says column
// 4. At the end of the text nothing is added.
Error Reader::error_after_next(std::string_view message) const {
  return Error(std::string(message), position_at(text(), offset() + (pos_ < end_ ? 1 : 0)));
}

Error Reader::placed(Error e) const {
  if (e.has_position()) return e;
  return Error(e.message(), position_at(text(), offset()));
}

// Reads a scalar to its end before complaining, so a malformed one gives its syntax error and a
// well-formed one a position after it: a text of true where a string is due gives column 4.
Error Reader::unexpected(std::string_view expected) {
  auto c = peek();
  if (!c) return error_after_next(msg::kEofValue);
  std::string description;
  switch (*c) {
    case 'n':
      bump();
      if (auto ok = literal("ull"); !ok) return std::move(ok).error();
      description = describe_null(options_.words);
      break;
    case 't':
      bump();
      if (auto ok = literal("rue"); !ok) return std::move(ok).error();
      description = describe_bool(true);
      break;
    case 'f':
      bump();
      if (auto ok = literal("alse"); !ok) return std::move(ok).error();
      description = describe_bool(false);
      break;
    case '"': {
      bump();
      auto s = scan_string(scratch_);
      if (!s) return std::move(s).error();
      description = describe_string(*s);
      break;
    }
    // An array or object is not read, and the position stays in front of its bracket.
    case '[': return placed(invalid_type(kSequence, expected));
    case '{': return placed(invalid_type(kMap, expected));
    default: {
      if (*c != '-' && !is_digit(*c)) return error_after_next(msg::kExpectedValue);
      auto n = scan_number();
      if (!n) return std::move(n).error();
      description = describe_number(*n);
      break;
    }
  }
  return placed(invalid_type(description, expected));
}

Result<bool> Reader::read_bool(std::string_view expected) {
  auto c = peek();
  if (!c) return fail(error_after_next(msg::kEofValue));
  if (*c == 't' || *c == 'f') {
    bump();
    if (auto ok = literal(*c == 't' ? "rue" : "alse"); !ok) return fail(std::move(ok).error());
    return *c == 't';
  }
  return fail(unexpected(expected));
}

Result<std::string_view> Reader::read_string(std::string_view expected) {
  auto c = peek();
  if (!c) return fail(error_after_next(msg::kEofValue));
  if (*c != '"') return fail(unexpected(expected));
  bump();
  // The result points into the text or into scratch_, so it holds until the next string value is
  // scanned.
  return scan_string(scratch_);
}

Result<Number> Reader::read_number(std::string_view expected) {
  auto c = peek();
  if (!c) return fail(error_after_next(msg::kEofValue));
  if (*c != '-' && !is_digit(*c)) return fail(unexpected(expected));
  return scan_number();
}

Result<double> Reader::read_f64(std::string_view expected) {
  auto n = read_number(expected);
  if (!n) return fail(std::move(n).error());
  return n->as_double();
}

Result<bool> Reader::read_null() {
  auto c = peek();
  // Anything but null stays unread for the next call, the end of the text included.
  if (!c || *c != 'n') return false;
  bump();
  if (auto ok = literal("ull"); !ok) return fail(std::move(ok).error());
  return true;
}

Result<void> Reader::skip_value() {
  SkipSink sink;
  // The option decides whether skipped brackets count against the budget.
  return Grammar::walk(*this, sink, options_.budgeted_skip);
}

// Neither function looks at the byte it takes; the caller must have peeked and found the bracket.
Result<void> Reader::begin_array() { return enter(); }
Result<void> Reader::begin_object() { return enter(); }

// One step of an array or object: nullopt at the closing bracket (not taken), else the
// byte that starts the next item (after its comma).
Result<std::optional<char>> Reader::next_item(Items& items, char close, std::string_view eof,
                                              std::string_view comma_or_end) {
  auto c = peek();
  if (!c) return fail(error_after_next(eof));
  if (*c == close) return std::optional<char>();
  if (*c == ',' && !items.first) {
    bump();
    c = peek();
    if (!c) return fail(error_after_next(msg::kEofValue));
    if (*c == close) return fail(error_after_next(msg::kTrailingComma));
  } else if (items.first) {
    // A comma in first place is returned as the item's first byte, so the reading of the item
    // refuses it.
    items.first = false;
  } else {
    return fail(error_after_next(comma_or_end));
  }
  return c;
}

Result<bool> Reader::next_element(Items& items) {
  auto c = next_item(items, ']', msg::kEofList, msg::kExpectedListCommaOrEnd);
  if (!c) return fail(std::move(c).error());
  return c->has_value();
}

Result<void> Reader::end_array() {
  auto c = peek();
  if (!c) return fail(error_after_next(msg::kEofList));
  if (*c == ']') {
    bump();
    leave();
    return {};
  }
  // Called where the array should end: [1,] is a trailing comma, while [1,2] with the 2 unwanted
  // is trailing characters.
  if (*c == ',') {
    bump();
    auto d = peek();
    return fail(error_after_next(d && *d == ']' ? msg::kTrailingComma : msg::kTrailingCharacters));
  }
  return fail(error_after_next(msg::kTrailingCharacters));
}

Result<std::optional<std::string_view>> Reader::next_key(Items& items) {
  auto c = next_item(items, '}', msg::kEofObject, msg::kExpectedObjectCommaOrEnd);
  if (!c) return fail(std::move(c).error());
  if (!*c) return std::optional<std::string_view>();
  if (**c != '"') return fail(error_after_next(msg::kKeyMustBeString));
  bump();
  // Keys have their own buffer, so a key stays readable while its string value is read; the next
  // key may overwrite it.
  auto key = scan_string(key_scratch_);
  if (!key) return fail(std::move(key).error());
  return std::optional<std::string_view>(*key);
}

Result<void> Reader::colon() {
  auto c = peek();
  if (!c) return fail(error_after_next(msg::kEofObject));
  if (*c != ':') return fail(error_after_next(msg::kExpectedColon));
  bump();
  return {};
}

Result<void> Reader::end_object() {
  auto c = peek();
  if (!c) return fail(error_after_next(msg::kEofObject));
  if (*c == '}') {
    bump();
    leave();
    return {};
  }
  return fail(error_after_next(*c == ',' ? msg::kTrailingComma : msg::kTrailingCharacters));
}

Error Reader::object_error(Error e) { return whole_error(std::move(e), '}'); }
Error Reader::array_error(Error e) { return whole_error(std::move(e), ']'); }

Error Reader::whole_error(Error e, char close) {
  if (e.has_position()) return e;
  // Taking the closing bracket puts the error after the whole object or array: a field missing
  // from {"a":1} is reported at column 7, not 6.
  if (auto c = peek(); c && *c == close) {
    bump();
    leave();
  }
  return placed(std::move(e));
}

Result<void> Reader::enter() {
  // A budget of 3 allows two open brackets: it falls to 2, then 1, and the third would reach 0.
  // The refused one is put back because no leave() follows it.
  if (--depth_left_ <= 0) {
    ++depth_left_;
    return fail(error_after_next(msg::kRecursionLimit));
  }
  ++pos_;
  return {};
}

// A word cut short by the end of the text ("tru") is as misspelt as one that goes wrong
// ("trux"): the value has begun, so it is no missing value (unless the options say that the
// end of the text comes first).
Result<void> Reader::literal(std::string_view rest) {
  for (char c : rest) {
    if (pos_ == end_) return fail(error(options_.eof_inside_literal ? msg::kEofValue : msg::kExpectedIdent));
    // The wrong byte is taken before the error, so a text of trux is reported at column 4.
    if (*pos_++ != c) return fail(error(msg::kExpectedIdent));
  }
  return {};
}

Result<Number> Reader::scan_number() { return Grammar::number<false>(*this); }

Result<void> Reader::skip_number() {
  auto n = Grammar::number<true>(*this);
  if (!n) return fail(std::move(n).error());
  return {};
}

Result<std::string_view> Reader::scan_string(std::string& scratch) { return Grammar::string<false>(*this, &scratch); }

Result<void> Reader::skip_string() {
  auto s = Grammar::string<true>(*this, nullptr);
  if (!s) return fail(std::move(s).error());
  return {};
}

Result<void> Reader::escape_into(std::string& out) {
  // The caller has taken the backslash, so the position is at the letter that names the escape.
  if (pos_ == end_) return fail(error(msg::kEofString));
  switch (*pos_++) {
    case '"': out += '"'; return {};
    case '\\': out += '\\'; return {};
    case '/': out += '/'; return {};
    case 'b': out += '\b'; return {};
    case 'f': out += '\f'; return {};
    case 'n': out += '\n'; return {};
    case 'r': out += '\r'; return {};
    case 't': out += '\t'; return {};
    case 'u': return unicode_escape_into(out);
    default: return fail(error(msg::kInvalidEscape));
  }
}

// A \u escape (the "\u" taken). A high surrogate must be followed by a \u escape of a
// low surrogate; a low surrogate alone is refused the same way.
Result<void> Reader::unicode_escape_into(std::string& out) {
  auto first = hex4();
  if (!first) return fail(std::move(first).error());
  const std::uint32_t n = *first;
  if (n >= 0xdc00 && n <= 0xdfff) return fail(error(msg::kLoneSurrogate));
  if (n < 0xd800 || n > 0xdbff) {
    unicode::append_utf8(out, n);
    return {};
  }
  for (char expected : {'\\', 'u'}) {
    if (pos_ == end_) return fail(error(msg::kEofString));
    if (*pos_++ != expected) return fail(error(msg::kEndOfHexEscape));
  }
  auto second = hex4();
  if (!second) return fail(std::move(second).error());
  const std::uint32_t low = *second;
  if (low < 0xdc00 || low > 0xdfff) return fail(error(msg::kLoneSurrogate));
  // Each half carries ten bits: d83d and de00 give 0x10000 + 0xf400 + 0x200 = 0x1f600.
  unicode::append_utf8(out, 0x10000 + ((n - 0xd800) << 10) + (low - 0xdc00));
  return {};
}

Result<std::uint16_t> Reader::hex4() {
  if (end_ - pos_ < 4) {
    // Moving to the end makes the error point there, even when a quote stands among the last
    // bytes.
    pos_ = end_;
    return fail(error(msg::kEofString));
  }
  std::uint16_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const int h = hex_value(*pos_++);
    if (h < 0) return fail(error(msg::kInvalidEscape));
    v = static_cast<std::uint16_t>((v << 4) | h);
  }
  return v;
}

Result<Value> read_value(Reader& reader) {
  ValueSink sink;
  // Reads one value, with brackets always counted; a caller that wants nothing after it calls
  // finish(). On failure the part built so far is dropped.
  if (auto ok = Grammar::walk(reader, sink, true); !ok) return fail(std::move(ok).error());
  return std::move(sink.root);
}

Result<Content> read_content(Reader& reader) {
  ContentSink sink;
  if (auto ok = Grammar::walk(reader, sink, true); !ok) return fail(std::move(ok).error());
  return std::move(sink.root);
}

}  // namespace talvo_browser::core::json
