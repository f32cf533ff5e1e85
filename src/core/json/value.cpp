/*
 * Connects nlohmann values with this module's own reader and scalar types. Text becomes a value
 * through read_value followed by the reader's end check. In the other direction, view_of reduces a
 * value to its kind and scalar content, with number_of choosing the number form. The error wording
 * in describe and the comparison in identical both start from that view, so they agree on what
 * kind a value is.
 */
#include "core/json/value.h"

#include <bit>
#include <vector>

namespace talvo_browser::core::json {

Result<Value> parse(std::string_view text, ReaderOptions options) {
  Reader reader(text, options);
  auto value = read_value(reader);
  if (!value) return value;
  // read_value stops after one value, so without this check "1 2" would be accepted as 1.
  if (auto end = reader.finish(); !end) return std::unexpected(std::move(end).error());
  return value;
}

// Each pointer read matches the type its case has just established, so it is not null. Anything
// but a number yields the float 0 rather than an error, so callers must check the kind first, as
// view_of does.
Number number_of(const Value& value) {
  switch (value.type()) {
    case Value::value_t::number_unsigned: return Number::of_unsigned(*value.get_ptr<const Value::number_unsigned_t*>());
    case Value::value_t::number_integer: return Number::of_signed(*value.get_ptr<const Value::number_integer_t*>());
    case Value::value_t::number_float: return Number::of_float(*value.get_ptr<const Value::number_float_t*>());
    default: return Number::of_float(0);
  }
}

// For arrays and objects only the kind is set; a caller that needs the children must go back to
// the value itself, as identical does.
ValueView view_of(const Value& value) {
  ValueView v;
  using K = ValueView::Kind;
  switch (value.type()) {
    case Value::value_t::boolean:
      v.kind = K::Bool;
      v.boolean = *value.get_ptr<const Value::boolean_t*>();
      break;
    case Value::value_t::number_unsigned:
    case Value::value_t::number_integer:
    case Value::value_t::number_float:
      v.kind = K::Number;
      v.number = number_of(value);
      break;
    case Value::value_t::string:
      v.kind = K::String;
      v.string = *value.get_ptr<const Value::string_t*>();
      break;
    case Value::value_t::array: v.kind = K::Array; break;
    case Value::value_t::object: v.kind = K::Object; break;
    default: v.kind = K::Null; break;  // null, and the binary and discarded kinds we never make
  }
  return v;
}

std::string describe(const Value& value, Words words) { return describe(view_of(value), words); }

bool identical(const Value& a, const Value& b) {
  // An explicit stack of pairs still to compare: deep values cost heap, not stack.
  std::vector<std::pair<const Value*, const Value*>> todo{{&a, &b}};
  while (!todo.empty()) {
    // Copies the pair out, because pop_back would leave a reference into the vector dangling.
    auto [x, y] = todo.back();
    todo.pop_back();
    ValueView vx = view_of(*x);
    ValueView vy = view_of(*y);
    if (vx.kind != vy.kind) return false;
    switch (vx.kind) {
      case ValueView::Kind::Null: break;
      case ValueView::Kind::Bool:
        if (vx.boolean != vy.boolean) return false;
        break;
      case ValueView::Kind::Number:
        // 1 and 1.0 share the kind Number, so the kind check above lets them through and telling
        // them apart rests on this comparison.
        if (!(vx.number == vy.number)) return false;
        break;
      case ValueView::Kind::String:
        if (vx.string != vy.string) return false;
        break;
      case ValueView::Kind::Array: {
        const auto& ex = x->get_ref<const Value::array_t&>();
        const auto& ey = y->get_ref<const Value::array_t&>();
        // Equal sizes are what make indexing ey with ex's positions valid below.
        if (ex.size() != ey.size()) return false;
        for (std::size_t i = 0; i < ex.size(); ++i) todo.emplace_back(&ex[i], &ey[i]);
        break;
      }
      case ValueView::Kind::Object: {
        const auto& ox = x->get_ref<const Value::object_t&>();
        const auto& oy = y->get_ref<const Value::object_t&>();
        if (ox.size() != oy.size()) return false;
        // Both maps iterate in key order, so equal objects line up entry by entry, and the equal
        // sizes let ix's end test serve for iy too. {"a":1,"b":2} against {"a":1,"c":2} fails at
        // the second key.
        for (auto ix = ox.begin(), iy = oy.begin(); ix != ox.end(); ++ix, ++iy) {
          if (ix->first != iy->first) return false;
          todo.emplace_back(&ix->second, &iy->second);
        }
        break;
      }
    }
  }
  return true;
}

}  // namespace talvo_browser::core::json
