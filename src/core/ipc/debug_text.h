#pragma once
// Debug texts of the records that pages send, in the form log lines and breadcrumbs use:
// `PinTab { id: 7, pinned: true }`, `Some("a")`, `None`, `[1, 2]`. Built from the same field
// tables the reader uses, so a new field never needs a second edit here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/ipc/fields.h"

namespace talvo_browser::core::ipc {

void append_debug_text(std::string& out, std::string_view text);  // "a\"b"
void append_debug_float(std::string& out, double value);         // 1.0, 0.25
void append_debug_json(std::string& out, const nlohmann::json& value);
// The record field name of a JSON key: "replaceBlank" -> "replace_blank".
void append_snake_case(std::string& out, std::string_view key);

template <class T>
void append_debug(std::string& out, const T& value);

template <Record R>
void append_debug_record(std::string& out, const R& rec) {
  out += R::kName;
  if constexpr (field_count_v<R> > 0) {
    out += " { ";
    bool first = true;
    for_each_field<R>([&](const auto& f) {
      if (!first) out += ", ";
      first = false;
      append_snake_case(out, f.key);
      out += ": ";
      append_debug(out, rec.*(f.member));
      return true;
    });
    out += " }";
  }
}

template <class T>
void append_debug(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    out += std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    append_debug_float(out, value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    append_debug_text(out, value);
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    append_debug_json(out, value);
  } else if constexpr (is_optional_v<T>) {
    if (!value) {
      out += "None";
    } else {
      out += "Some(";
      append_debug(out, *value);
      out += ')';
    }
  } else if constexpr (requires { typename T::value_type; value.size(); value.begin(); }) {
    out += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ", ";
      first = false;
      append_debug(out, element);
    }
    out += ']';
  } else {
    static_assert(Record<T>, "no debug text for this field type");
    append_debug_record(out, value);
  }
}

}  // namespace talvo_browser::core::ipc
