// Stand-ins for the operations of other parts that the command handling calls, until their
// owners land (docs/stand-ins.md). Each does the least the commands need and notes its call.

#include "win/commands/standin_calls.h"

namespace talvo_browser::win::commands {

std::vector<std::string>& standin_calls() {
  static std::vector<std::string> calls;
  return calls;
}

}  // namespace talvo_browser::win::commands

