// Stand-ins for the operations of other parts that the command handling calls, until their
// owners land (docs/stand-ins.md). Each does the least the commands need and notes its call.

#include "win/commands/standin_calls.h"
#include "win/limits/limits.h"

namespace talvo_browser::win::commands {

std::vector<std::string>& standin_calls() {
  static std::vector<std::string> calls;
  return calls;
}

}  // namespace talvo_browser::win::commands

namespace talvo_browser::win::limits {

void apply_settings(app::AppState&, std::string_view host) { commands::standin_calls().push_back("limitsApply " + std::string(host)); }

}  // namespace talvo_browser::win::limits
