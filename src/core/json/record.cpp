/*
 * Fills a record from JSON and writes it back, driven by a table of fields rather than by code for
 * each record type. Three sources are accepted: text still being parsed, buffered content and a
 * parsed value. For each one an object is matched by key and an array by position, and anything
 * else is a type error. Fields are stored into `out` as they are met, so a failed read can leave
 * it partly filled. The three paths share the key lookup and the handling of absent fields, but
 * only the text path gives errors a position through the reader.
 */
#include "core/json/record.h"

namespace talvo_browser::core::json {

Result<void> RecordCore::read_text(Reader& r, void* out) const {
  auto c = r.peek();
  if (c && *c == '{') return text_object(r, out);
  if (c && *c == '[') return text_array(r, out);
  return std::unexpected(r.unexpected(name_));
}

// Elements are converted before the surplus check, so a bad element is reported ahead of a wrong
// length.
Result<void> RecordCore::read_content(const Content& c, Words words, void* out) const {
  if (c.is_object()) return content_object(c.entries(), words, out);
  if (c.is_array()) {
    const auto& elements = c.elements();
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (i >= elements.size()) {
        // Only a Default field may be absent from an array; an Optional one fails here like a
        // Required one, although an object may omit it.
        if (fields_[i].presence == Presence::Default) continue;
        return too_short(elements.size());
      }
      if (auto ok = fields_[i].content(elements[i], out, words, fields_[i].expected); !ok) return ok;
    }
    return surplus(elements.size());
  }
  return std::unexpected(invalid_type(describe(c, words), name_));
}

Result<void> RecordCore::read_value(const Value& v, Words words, void* out) const {
  if (v.is_object()) return value_object(v.get_ref<const Value::object_t&>(), words, out);
  if (v.is_array()) {
    const auto& elements = v.get_ref<const Value::array_t&>();
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (i >= elements.size()) {
        if (fields_[i].presence == Presence::Default) continue;
        return too_short(elements.size());
      }
      if (auto ok = fields_[i].value(elements[i], out, words, fields_[i].expected); !ok) return ok;
    }
    return surplus(elements.size());
  }
  return std::unexpected(invalid_type(describe(v, words), name_));
}

// Every field is written in table order whatever its presence, so the output order is that of the
// table.
void RecordCore::write(Writer& w, const void* record) const {
  w.begin_object();
  for (const auto& f : fields_) {
    w.key(f.key);
    f.write(w, record);
  }
  w.end_object();
}

// The first field that accepts the key wins; -1 marks an unknown key, which the object readers
// pass over.
int RecordCore::index_of(std::string_view key) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].named(key)) return static_cast<int>(i);
  }
  return -1;
}

// After the object: a required field not seen is missing; an optional one is none.
std::optional<Error> RecordCore::settle(const std::vector<bool>& seen, void* out) const {
  // An absent Default field is left untouched, so `out` must already hold its default. The first
  // absent Required field in table order is the one reported.
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (seen[i]) continue;
    if (fields_[i].presence == Presence::Required) return missing_field(fields_[i].key);
    if (fields_[i].presence == Presence::Optional) fields_[i].clear(out);
  }
  return std::nullopt;
}

Result<void> RecordCore::text_object(Reader& r, void* out) const {
  if (auto ok = r.begin_object(); !ok) return ok;
  std::vector<bool> seen(fields_.size());
  Reader::Items items;
  for (;;) {
    auto key = r.next_key(items);
    if (!key) return std::unexpected(std::move(key).error());
    if (!*key) break;
    const int i = index_of(**key);
    // This has to come before the colon is read. In `{"a":1,"a":2}` the error stands at offset 10,
    // just after the second key, and its value is never looked at.
    if (i >= 0 && seen[static_cast<std::size_t>(i)]) {
      return std::unexpected(r.object_error(duplicate_field(fields_[static_cast<std::size_t>(i)].key)));
    }
    if (auto ok = r.colon(); !ok) return ok;
    if (i < 0) {
      if (auto ok = r.skip_value(); !ok) return ok;
      continue;
    }
    const FieldCore& f = fields_[static_cast<std::size_t>(i)];
    // Reading the value may read further keys from the same reader and invalidate `key`, so from
    // here on only the index is used.
    if (auto ok = f.text(r, out, f.expected); !ok) return ok;
    seen[static_cast<std::size_t>(i)] = true;
  }
  // The "}" is not taken yet; `object_error` takes it, so for `{"a":1}` with a missing field the
  // error stands at offset 7.
  if (auto missing = settle(seen, out)) return std::unexpected(r.object_error(std::move(*missing)));
  return r.end_object();
}

Result<void> RecordCore::text_array(Reader& r, void* out) const {
  if (auto ok = r.begin_array(); !ok) return ok;
  Reader::Items items;
  std::size_t count = 0;
  bool ended = false;
  for (const auto& f : fields_) {
    // Once "]" has been seen the reader is not asked again, but the loop goes on, since a later
    // field may still be one that cannot be absent.
    if (!ended) {
      auto more = r.next_element(items);
      if (!more) return std::unexpected(std::move(more).error());
      ended = !*more;
    }
    if (ended) {
      if (f.presence == Presence::Default) continue;
      // The count is what was read, the expectation the whole table: `[1]` for three Required
      // fields reports length 1 against 3 elements.
      return std::unexpected(r.array_error(invalid_length(count, with_elements(name_, fields_.size()))));
    }
    if (auto ok = f.text(r, out, f.expected); !ok) return ok;
    ++count;
  }
  // With every field read, an element left over fails here as a syntax error, not as the length
  // error that `surplus` gives.
  return r.end_array();
}

Result<void> RecordCore::content_object(const Content::Entries& entries, Words words, void* out) const {
  std::vector<bool> seen(fields_.size());
  for (const auto& entry : entries) {
    const int i = index_of(entry.key);
    if (i < 0) continue;
    const FieldCore& f = fields_[static_cast<std::size_t>(i)];
    // Repeats are tracked by field, so a repeated unknown key is no error.
    if (seen[static_cast<std::size_t>(i)]) return std::unexpected(duplicate_field(f.key));
    if (auto ok = f.content(entry.value, out, words, f.expected); !ok) return ok;
    seen[static_cast<std::size_t>(i)] = true;
  }
  if (auto missing = settle(seen, out)) return std::unexpected(std::move(*missing));
  return {};
}

Result<void> RecordCore::value_object(const Value::object_t& members, Words words, void* out) const {
  std::vector<bool> seen(fields_.size());
  for (const auto& [key, value] : members) {
    const int i = index_of(key);
    if (i < 0) continue;
    const FieldCore& f = fields_[static_cast<std::size_t>(i)];
    if (seen[static_cast<std::size_t>(i)]) return std::unexpected(duplicate_field(f.key));
    if (auto ok = f.value(value, out, words, f.expected); !ok) return ok;
    seen[static_cast<std::size_t>(i)] = true;
  }
  if (auto missing = settle(seen, out)) return std::unexpected(std::move(*missing));
  return {};
}

Result<void> RecordCore::too_short(std::size_t count) const {
  return std::unexpected(invalid_length(count, with_elements(name_, fields_.size())));
}

// Takes the full element count, not the excess: five elements for three fields report length 5.
Result<void> RecordCore::surplus(std::size_t count) const {
  if (count <= fields_.size()) return {};
  return std::unexpected(invalid_length(count, options_.surplus == Surplus::InSequence
                                                   ? elements_in_sequence(fields_.size())
                                                   : std::string("fewer elements in array")));
}

}  // namespace talvo_browser::core::json
