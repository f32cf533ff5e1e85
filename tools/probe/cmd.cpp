// Domains "cmd" (a message text a page posted) and "cmd-value" (a JSON text read as a value
// first, as the dispatcher does with a popup entry's action).

#include "core/ipc/cmd.h"
#include "core/json/json.h"
#include "probe.h"

namespace talvo_browser::probe {
namespace {

Outcome shown(const core::json::Result<core::ipc::Cmd>& cmd) {
  if (!cmd) return refused(cmd.error().text());
  return {core::ipc::cmd_debug_text(*cmd)};
}

Outcome cmd(const std::string& input, const std::vector<std::string>&) { return shown(core::ipc::decode_cmd(input)); }

Outcome cmd_value(const std::string& input, const std::vector<std::string>&) {
  auto value = core::json::parse(input);
  if (!value) return refused(value.error().text());
  return shown(core::ipc::cmd_from_value(std::move(*value)));
}

}  // namespace

TALVO_PROBE_DOMAIN("cmd", cmd);
TALVO_PROBE_DOMAIN("cmd-value", cmd_value);

}  // namespace talvo_browser::probe
