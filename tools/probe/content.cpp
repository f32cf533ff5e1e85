// Domains "content" (a message text from a web page) and "color" (a page's theme colour).

#include "core/ipc/content_msg.h"
#include "core/json/json.h"
#include "probe.h"

namespace talvo_browser::probe {
namespace {

Outcome content(const std::string& input, const std::vector<std::string>&) {
  auto msg = core::ipc::parse_content_msg(input);
  if (!msg) return {"none"};
  auto text = core::json::to_compact(core::ipc::content_msg_to_value(*msg, false));
  return {text ? *text : "error: " + text.error().text()};
}

Outcome color(const std::string& input, const std::vector<std::string>&) {
  return {core::ipc::normalize_hex_color(input).value_or("none")};
}

}  // namespace

TALVO_PROBE_DOMAIN("content", content);
TALVO_PROBE_DOMAIN("color", color);

}  // namespace talvo_browser::probe
