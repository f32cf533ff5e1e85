/*
 * Renders an error as text with its causes from the outermost to the innermost; without causes
 * both forms are just the message.
 */
#include "core/result.h"

namespace talvo_browser {

std::string Error::chain_form() const {
  std::string out = message_;
  for (const auto& cause : causes_) {
    out += ": ";
    out += cause;
  }
  return out;
}

std::string Error::detailed_form() const {
  std::string out = message_;
  if (causes_.empty()) return out;
  out += "\n\nCaused by:";
  for (const auto& cause : causes_) {
    out += "\n    ";
    out += cause;
  }
  return out;
}

}  // namespace talvo_browser
