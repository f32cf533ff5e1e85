// json, json-pretty: a text parsed into a value and written back.

#include "core/json/json.h"
#include "probe.h"

namespace talvo_browser::probe {
namespace {

// A parse failure and a write failure both come back through refused, with exit code 0, so a
// caller must look for the "error: " prefix.
Outcome written(const std::string& input, core::json::Style style) {
  auto value = core::json::parse(input);
  if (!value) return refused(value.error().text());
  auto text = style == core::json::Style::Pretty ? core::json::to_pretty(*value) : core::json::to_compact(*value);
  if (!text) return refused(text.error().text());
  return {*text};
}

Outcome compact(const std::string& input, const std::vector<std::string>&) {
  return written(input, core::json::Style::Compact);
}

Outcome pretty(const std::string& input, const std::vector<std::string>&) {
  return written(input, core::json::Style::Pretty);
}

}  // namespace

TALVO_PROBE_DOMAIN("json", compact);
// The registrar's variable name is built from the line number, so two registrations in one file
// cannot share a line.
TALVO_PROBE_DOMAIN("json-pretty", pretty);

}  // namespace talvo_browser::probe
