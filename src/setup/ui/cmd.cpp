#include "setup/ui/cmd.h"

#include "core/ipc/message_reader.h"

namespace talvo_browser::setup::ui {

std::optional<Cmd> decode_cmd(std::string_view text) {
  // The page sends objects only; the reader's array form is not part of this conversation.
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text[first] != '{') return std::nullopt;
  auto cmd = core::ipc::message_from_text<Cmd>(text);
  if (!cmd) return std::nullopt;
  return std::move(*cmd);
}

core::json::Value cmd_to_value(const Cmd& cmd) { return core::ipc::message_to_value(cmd, false); }

}  // namespace talvo_browser::setup::ui
