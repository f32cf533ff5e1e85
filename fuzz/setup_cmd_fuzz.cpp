// Installer page messages of any content: each decodes to a command or is dropped, never
// crashes, and a command written back with all its fields decodes to the same command.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "setup/ui/cmd.h"

using namespace talvo_browser;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto cmd = setup::ui::decode_cmd(text);
  if (!cmd) return 0;
  auto written = core::json::to_compact(setup::ui::cmd_to_value(*cmd));
  if (!written) std::abort();
  auto again = setup::ui::decode_cmd(*written);
  if (!again || !(*again == *cmd)) std::abort();
  return 0;
}
