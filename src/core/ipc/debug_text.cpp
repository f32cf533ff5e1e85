#include "core/ipc/debug_text.h"

#include <fmt/format.h>

namespace talvo_browser::core::ipc {

void append_debug_text(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        // Other control characters are spelled out, so a debug text is always one line.
        if (u < 0x20 || u == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", u);
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_debug_float(std::string& out, double value) {
  std::string text = fmt::format("{}", value);
  // Integral values still show that they are floats: 72.0, -0.0.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  out += text;
}

void append_debug_json(std::string& out, const nlohmann::json& value) {
  // A page's text may hold bytes that are not UTF-8; they must not make the writer throw.
  out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void append_snake_case(std::string& out, std::string_view key) {
  for (char c : key) {
    if (c >= 'A' && c <= 'Z') {
      out += '_';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
}

}  // namespace talvo_browser::core::ipc
