/*
 * Builds JSON text in one string, compact or indented. Values and keys go through before_value,
 * which decides on the comma and line break from the innermost open level and from whether a key
 * was just written. Calls must therefore nest properly, with each key followed by its value. Text
 * that is not valid UTF-8 does not interrupt the chain of calls: the first such error is kept and
 * finish returns it in place of the text.
 */
#include "core/json/writer.h"

#include <charconv>
#include <cmath>

#include "core/json/detail.h"

namespace talvo_browser::core::json {

namespace {

// JSON has no NaN or infinity, so both become null. Finite values are laid out from their shortest
// decimal digits, in plain notation for moderate sizes and with an exponent otherwise.
void append_float(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  const detail::Decimal d = detail::shortest_decimal(value);
  const std::string_view digits = d.view();
  const int n = d.count;
  // For 12.34 the digits are 1234 and the exponent is 1, so point is 2: two digits stand before
  // the decimal point.
  const int point = d.exponent + 1;  // the value is 0.digits x 10^point
  if (d.negative) out += '-';
  // 1e15 has point 16 and is written out in full, while 1e16 has point 17 and takes the exponent
  // form. The added ".0" keeps a whole float from reading back as an integer.
  if (point >= n && point <= 16) {  // 1234e7 -> 12340000000.0
    out += digits;
    out.append(static_cast<std::size_t>(point - n), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {  // 1234e-2 -> 12.34
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {  // 1234e-6 -> 0.001234
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {  // 1e30, 1.234e33, 1.5e-7
    out += digits[0];
    if (n > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    char buf[8];
    // The exponent counts from after the first digit, hence point - 1: 1.5e-7 has point -6 and
    // prints -7. A double's exponent needs at most four characters, so the buffer suffices.
    auto res = std::to_chars(buf, buf + sizeof buf, point - 1);
    out.append(buf, res.ptr);
  }
}

template <class T>
void append_integer(std::string& out, T v) {
  // The longest 64-bit integers take 20 characters, sign included, so to_chars cannot run out of
  // room.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

// False when the text is not valid UTF-8 (nothing sensible can be written then).
bool append_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  const char* p = s.data();
  const char* end = p + s.size();
  const char* run = p;  // the start of the bytes that are copied as they are
  while (p < end) {
    // Skips eight bytes at once while leaving run in place, so they are copied later with the
    // rest. The length test keeps plain8 from looking past the end.
    if (end - p >= 8 && detail::plain8(p)) {
      p += 8;
      continue;
    }
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x80) {
      const int n = detail::utf8_length(p, end);
      // The opening quote and perhaps some text are already in out at this point; callers must
      // record the failure so that the partial output is never handed on.
      if (n == 0) return false;
      p += n;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++p;
      continue;
    }
    // Copies the pending unescaped bytes first, so that the escape lands after them.
    out.append(run, p);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
        break;
    }
    run = ++p;
  }
  out.append(run, p);
  out += '"';
  return true;
}

}  // namespace

std::string format_float(double value) {
  std::string out;
  append_float(out, value);
  return out;
}

Writer::Writer(Style style) : style_(style) { out_.reserve(128); }

void Writer::newline_indent() {
  out_ += '\n';
  out_.append(2 * levels_.size(), ' ');
}

// A value right after its key needs no separator, since the key already took the comma and
// indentation for the pair. At the top level there is nothing to separate.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_ += ',';
  level.empty = false;
  if (style_ == Style::Pretty) newline_indent();
}

void Writer::open(char bracket) {
  // Must come before the push: the comma belongs to the enclosing level, and the new level has to
  // start out empty.
  before_value();
  out_ += bracket;
  levels_.push_back({});
}

void Writer::close(char bracket) {
  const bool empty = levels_.empty() || levels_.back().empty;
  // Popping before the indent puts the closing bracket at the depth of the line that opened it. An
  // empty container gets no line break and stays as [] or {}.
  if (!levels_.empty()) levels_.pop_back();
  if (style_ == Style::Pretty && !empty) newline_indent();
  out_ += bracket;
}

Writer& Writer::begin_object() {
  open('{');
  return *this;
}
Writer& Writer::end_object() {
  close('}');
  return *this;
}
Writer& Writer::begin_array() {
  open('[');
  return *this;
}
Writer& Writer::end_array() {
  close(']');
  return *this;
}

Writer& Writer::key(std::string_view k) {
  before_value();
  if (!append_string(out_, k) && !error_) error_ = Error(std::string(msg::kInvalidCodePoint));
  out_ += style_ == Style::Pretty ? ": " : ":";
  after_key_ = true;
  return *this;
}

Writer& Writer::null() {
  before_value();
  out_ += "null";
  return *this;
}

Writer& Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
  return *this;
}

Writer& Writer::number(Number n) {
  before_value();
  switch (n.kind) {
    case Number::Kind::Unsigned: append_integer(out_, n.u); break;
    case Number::Kind::Signed: append_integer(out_, n.i); break;
    case Number::Kind::Float: append_float(out_, n.f); break;
  }
  return *this;
}

Writer& Writer::f64(double d) { return number(Number::of_float(d)); }

Writer& Writer::string(std::string_view s) {
  before_value();
  if (!append_string(out_, s) && !error_) error_ = Error(std::string(msg::kInvalidCodePoint));
  return *this;
}

// Scalars are written at once; a container writes its opening bracket and pushes a frame, and the
// loop below closes it when its iterators run out. The frames point into root, which must stay
// unchanged meanwhile.
Writer& Writer::value(const Value& root) {
  // An explicit stack of the containers being written, so that no value drives recursion.
  struct Frame {
    bool array;
    Value::array_t::const_iterator element, elements_end;
    Value::object_t::const_iterator member, members_end;
  };
  std::vector<Frame> open;
  auto start = [&](const Value& v) {
    switch (v.type()) {
      case Value::value_t::array: {
        const auto& list = *v.get_ptr<const Value::array_t*>();
        begin_array();
        open.push_back({true, list.begin(), list.end(), {}, {}});
        break;
      }
      case Value::value_t::object: {
        const auto& members = *v.get_ptr<const Value::object_t*>();
        begin_object();
        open.push_back({false, {}, {}, members.begin(), members.end()});
        break;
      }
      case Value::value_t::boolean: boolean(*v.get_ptr<const Value::boolean_t*>()); break;
      case Value::value_t::number_unsigned:
        number(Number::of_unsigned(*v.get_ptr<const Value::number_unsigned_t*>()));
        break;
      case Value::value_t::number_integer: number(Number::of_signed(*v.get_ptr<const Value::number_integer_t*>())); break;
      case Value::value_t::number_float: number(Number::of_float(*v.get_ptr<const Value::number_float_t*>())); break;
      case Value::value_t::string: string(*v.get_ptr<const Value::string_t*>()); break;
      default: null(); break;
    }
  };
  start(root);
  while (!open.empty()) {
    Frame& f = open.back();
    if (f.array) {
      if (f.element == f.elements_end) {
        open.pop_back();
        end_array();
        continue;
      }
      // The iterator advances before start is called, because a push there may move the frames.
      const Value& next = *f.element++;
      start(next);  // may grow `open`; f is not used after this
    } else {
      if (f.member == f.members_end) {
        open.pop_back();
        end_object();
        continue;
      }
      // k and next refer to the entry in the value's own map, not to the frame, so they stay valid
      // when the stack grows.
      const auto& [k, next] = *f.member++;
      key(k);
      start(next);
    }
  }
  return *this;
}

// Callable only on an rvalue, since it moves the text or the error out and leaves the writer
// spent.
Result<std::string> Writer::finish() && {
  if (error_) return std::unexpected(std::move(*error_));
  return std::move(out_);
}

// Fails only when some key or string in the value is not valid UTF-8.
Result<std::string> to_compact(const Value& value) {
  Writer w(Style::Compact);
  w.value(value);
  return std::move(w).finish();
}

Result<std::string> to_pretty(const Value& value) {
  Writer w(Style::Pretty);
  w.value(value);
  return std::move(w).finish();
}

}  // namespace talvo_browser::core::json
