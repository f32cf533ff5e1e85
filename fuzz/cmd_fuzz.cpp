// Arbitrary bytes as a command text from a page. Beyond not crashing: whatever is read
// writes back, in both forms, as text and as a value, and reads again as the same command.

#include <cstdint>
#include <string_view>

#include "core/ipc/cmd.h"
#include "core/json/json.h"
#include "core/log/log.h"

namespace {
using namespace talvo_browser::core;

// A sink, so that the WARN line of a refused text is formatted too.
void discard(log::Level, std::string_view, std::string_view) {}
const bool kSinkInstalled = (log::set_sink(&discard), true);

void same_or_trap(const json::Result<ipc::Cmd>& again, const ipc::Cmd& cmd) {
  if (!again || !(*again == cmd)) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)kSinkInstalled;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto cmd = ipc::parse_cmd(text);
  if (!cmd) return 0;
  (void)ipc::cmd_debug_text(*cmd);
  for (bool array_form : {false, true}) {
    json::Value value = ipc::cmd_to_value(*cmd, array_form);
    auto written = json::to_compact(value);
    if (!written) __builtin_trap();
    same_or_trap(ipc::decode_cmd(*written), *cmd);
    same_or_trap(ipc::cmd_from_value(std::move(value)), *cmd);
  }
  return 0;
}
