// Arbitrary bytes as a message text from a web page. Beyond not crashing: whatever is read
// writes back, in both forms, and reads again as the same message; nothing is ever logged.

#include <cstdint>
#include <string_view>

#include "core/ipc/content_msg.h"
#include "core/json/json.h"
#include "core/log/log.h"

namespace {
using namespace talvo_browser::core;

void no_logging(log::Level, std::string_view, std::string_view) { __builtin_trap(); }
const bool kSinkInstalled = (log::set_sink(&no_logging), true);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)kSinkInstalled;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)ipc::normalize_hex_color(text);
  auto msg = ipc::parse_content_msg(text);
  if (!msg) return 0;
  for (bool array_form : {false, true}) {
    auto written = json::to_compact(ipc::content_msg_to_value(*msg, array_form));
    if (!written) __builtin_trap();
    auto again = ipc::parse_content_msg(*written);
    if (!again || !(*again == *msg)) __builtin_trap();
  }
  return 0;
}
