#pragma once
// Shared by the view-model builders: a list of rows as a JSON array, one value per row.

#include <span>

#include "core/json/value.h"

namespace talvo_browser::win {

template <class Row, class Fn>
core::json::Value rows_json(std::span<const Row> rows, Fn&& one) {
  core::json::Value out = core::json::Value::array();
  for (const Row& row : rows) out.push_back(one(row));
  return out;
}

}  // namespace talvo_browser::win
