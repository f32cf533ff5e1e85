#pragma once
// Buffered content: a value held as the text had it, for readers that must see a whole
// message before they can read its fields (the tag of a page message may stand anywhere,
// so the rest is buffered and read once the variant is known). Unlike Value, an object
// keeps its entries in text order with repeated keys kept, so that a field given twice is
// still seen twice; every number keeps the kind the reader found.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/error.h"
#include "core/json/kinds.h"
#include "core/json/number.h"
#include "core/json/reader.h"
#include "core/json/value.h"

namespace talvo_browser::core::json {

struct ContentEntry;

class Content {
 public:
  using Kind = ValueView::Kind;
  using Elements = std::vector<Content>;
  using Entries = std::vector<ContentEntry>;

  Content();  // null
  explicit Content(bool b);
  explicit Content(Number n);
  explicit Content(std::string s);
  explicit Content(Elements elements);
  explicit Content(Entries entries);
  Content(const Content&);
  Content(Content&&) noexcept;
  Content& operator=(const Content&);
  Content& operator=(Content&&) noexcept;
  ~Content();

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  // Unchecked access: the kind must match.
  bool boolean() const { return std::get<bool>(data_); }
  Number number() const { return std::get<Number>(data_); }
  const std::string& string() const { return std::get<std::string>(data_); }
  std::string& string() { return std::get<std::string>(data_); }
  const Elements& elements() const { return std::get<Elements>(data_); }
  Elements& elements() { return std::get<Elements>(data_); }
  const Entries& entries() const { return std::get<Entries>(data_); }
  Entries& entries() { return std::get<Entries>(data_); }

  ValueView view() const;

  // Same kinds, same numbers bit for bit, same entries in the same order.
  friend bool operator==(const Content& a, const Content& b);

 private:
  // The order of the alternatives is that of Kind.
  std::variant<std::monostate, bool, Number, std::string, Elements, Entries> data_;
};

struct ContentEntry {
  std::string key;
  Content value;
  friend bool operator==(const ContentEntry&, const ContentEntry&) = default;
};

// The value that stands next in the reader, buffered whole (its strings checked, its
// nesting counted against the reader's budget).
Result<Content> read_content(Reader& reader);

// The value the content stands for: each object's keys once (the last of repeated keys
// wins), in byte order.
Value to_value(const Content& content);
Value to_value(Content&& content);

std::string describe(const Content& content, Words words);

// A scalar field from content (see view_to); the errors have no position.
template <class T>
Result<T> get(const Content& content, Words words, std::string_view expected) {
  return view_to<T>(content.view(), words, expected);
}
template <class T>
Result<T> get(const Content& content, Words words = Words::Message) {
  return view_to<T>(content.view(), words, expected_word<T>());
}

}  // namespace talvo_browser::core::json
