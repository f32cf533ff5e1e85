#pragma once
// What the command tests share: a text's outcome as the debug text or the error it reads
// as, and the texts of the errors the tables expect.

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/ipc/cmd.h"

namespace talvo_browser::core::ipc {

inline void PrintTo(const Cmd& cmd, std::ostream* os) { *os << cmd_debug_text(cmd); }

namespace testing_cases {

// What a text reads as: the command's debug text, or "error: " and the error's text.
inline std::string outcome(std::string_view text) {
  auto cmd = decode_cmd(text);
  return cmd ? cmd_debug_text(*cmd) : "error: " + cmd.error().text();
}

inline std::string missing(std::string_view key) { return "error: missing field `" + std::string(key) + "`"; }
inline std::string duplicate(std::string_view key) { return "error: duplicate field `" + std::string(key) + "`"; }
inline std::string wrong_type(std::string_view found, std::string_view want) {
  return "error: invalid type: " + std::string(found) + ", expected " + std::string(want);
}
inline std::string wrong_value(std::string_view found, std::string_view want) {
  return "error: invalid value: " + std::string(found) + ", expected " + std::string(want);
}
inline std::string length(std::size_t n, std::string_view want) {
  return "error: invalid length " + std::to_string(n) + ", expected " + std::string(want);
}
inline std::string short_of(std::string_view name, int fields) {
  return "struct variant Cmd::" + std::string(name) + " with " + std::to_string(fields) +
         (fields == 1 ? " element" : " elements");
}

using Table = std::vector<std::pair<std::string, std::string>>;

inline void check(const Table& table) {
  for (const auto& [input, want] : table) EXPECT_EQ(outcome(input), want) << input;
}


}  // namespace testing_cases
}  // namespace talvo_browser::core::ipc
