// The debug text of a command: a visit over every variant, compiled apart from the readers
// and the writer so that no one unit instantiates all three.

#include <string>

#include "core/ipc/cmd.h"
#include "core/ipc/debug_text.h"

namespace talvo_browser::core::ipc {

void cmd_debug_fmt(std::string& out, const Cmd& cmd) {
  std::visit([&](const auto& v) { append_debug_record(out, v); }, cmd.value);
}

std::string cmd_debug_text(const Cmd& cmd) {
  std::string out;
  cmd_debug_fmt(out, cmd);
  return out;
}

std::optional<std::string> cmd_breadcrumb(std::string_view source_label, const Cmd& cmd) {
  if (std::holds_alternative<Cmd::ContentInsets>(cmd.value) || std::holds_alternative<Cmd::PopupKey>(cmd.value)) {
    return std::nullopt;
  }
  // The name is the leading run of letters and digits of the debug text.
  std::string note(source_label);
  note += ' ';
  note += cmd_name(cmd);
  return note;
}

}  // namespace talvo_browser::core::ipc
