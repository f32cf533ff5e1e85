/*
 * Gives buffered content its special members, the view that scalar reads and error descriptions
 * work on, and the conversion into a Value. The view carries a scalar's payload but just the kind
 * of an array or object. Both to_value overloads share one recursive template that walks the tree
 * from the root: the const one copies strings and keys, the rvalue one takes them out, which
 * leaves the source's structure in place but its strings moved from.
 */
#include "core/json/content.h"

#include <type_traits>

namespace talvo_browser::core::json {

// Defined here, where ContentEntry is complete.
Content::Content() = default;
Content::Content(bool b) : data_(b) {}
Content::Content(Number n) : data_(n) {}
Content::Content(std::string s) : data_(std::move(s)) {}
Content::Content(Elements elements) : data_(std::move(elements)) {}
Content::Content(Entries entries) : data_(std::move(entries)) {}
Content::Content(const Content&) = default;
Content::Content(Content&&) noexcept = default;
Content& Content::operator=(const Content&) = default;
Content& Content::operator=(Content&&) noexcept = default;
Content::~Content() = default;

ValueView Content::view() const {
  ValueView v;
  v.kind = kind();
  switch (v.kind) {
    case Kind::Bool: v.boolean = boolean(); break;
    case Kind::Number: v.number = number(); break;
    // The view borrows this string, so it must not outlive the content or a change to it.
    case Kind::String: v.string = string(); break;
    default: break;
  }
  return v;
}

bool operator==(const Content& a, const Content& b) { return a.data_ == b.data_; }

std::string describe(const Content& content, Words words) { return describe(content.view(), words); }

namespace {

// Depth is bounded by the reader's nesting budget, under which all content is made.
// Move takes the strings out of the content instead of copying them.
template <bool Move>
Value convert(std::conditional_t<Move, Content&, const Content&> content) {
  switch (content.kind()) {
    case Content::Kind::Null: return Value();
    case Content::Kind::Bool: return Value(content.boolean());
    case Content::Kind::Number: {
      // Each kind picks its own Value number type, so 5, -5 and 5.0 stay unsigned, signed and
      // floating.
      Number n = content.number();
      if (n.kind == Number::Kind::Unsigned) return Value(n.u);
      if (n.kind == Number::Kind::Signed) return Value(n.i);
      return Value(n.f);
    }
    case Content::Kind::String:
      if constexpr (Move) return Value(std::move(content.string()));
      else return Value(content.string());
    case Content::Kind::Array: {
      Value out = Value::array();
      // Working on the vector itself allows one reservation for the known element count.
      auto& list = out.get_ref<Value::array_t&>();
      list.reserve(content.elements().size());
      for (auto& element : content.elements()) list.push_back(convert<Move>(element));
      return out;
    }
    case Content::Kind::Object: {
      Value out = Value::object();
      auto& object = out.get_ref<Value::object_t&>();
      // Of repeated keys the last one wins.
      for (auto& entry : content.entries()) {
        // {"a":1,"a":2} ends with a as 2, because the second entry overwrites the first.
        if constexpr (Move) object.insert_or_assign(std::move(entry.key), convert<Move>(entry.value));
        else object.insert_or_assign(entry.key, convert<Move>(entry.value));
      }
      return out;
    }
  }
  return Value();
}

}  // namespace

Value to_value(const Content& content) { return convert<false>(content); }
Value to_value(Content&& content) { return convert<true>(content); }

}  // namespace talvo_browser::core::json
