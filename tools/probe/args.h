#pragma once
// Domains whose input is a JSON array of the arguments, read by position.

#include <cstdint>
#include <string>

#include "core/json/json.h"
#include "probe.h"

namespace talvo_browser::probe {

// The parsed input, or the reader's error as the outcome.
inline core::json::Result<core::json::Value> json_input(const std::string& input) { return core::json::parse(input); }

// A domain over the parsed input: fn(value) gives the outcome; unparsable input is refused.
template <class Fn>
Outcome with_args(const std::string& input, Fn fn) {
  auto args = json_input(input);
  if (!args) return refused(args.error().text());
  return fn(*args);
}

// Argument i as text (a missing or non-text one is empty) or as a number (0 otherwise).
inline std::string text_arg(const core::json::Value& args, std::size_t i) {
  return args.is_array() && i < args.size() && args[i].is_string() ? args[i].get<std::string>() : std::string();
}
template <class T>
T number_arg(const core::json::Value& args, std::size_t i) {
  return args.is_array() && i < args.size() && args[i].is_number() ? args[i].get<T>() : T{};
}

// The value as compact JSON (or the writer's error).
inline Outcome compact(const core::json::Value& value) {
  auto text = core::json::to_compact(value);
  return text ? Outcome{*text} : refused(text.error().text());
}

}  // namespace talvo_browser::probe
