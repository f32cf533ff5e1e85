/*
 * Passes the page's text and tags to the shared message reader and turns failure into an empty
 * optional, so callers learn only that nothing matched.
 */
#include "win/uninstall/cmd.h"

#include "core/ipc/message_reader.h"

namespace talvo_browser::win::uninstall {

std::optional<std::size_t> match_cmd_tag(std::string_view tag) {
  auto index = core::ipc::variant_from_tag<Cmd>(tag);
  if (!index) return std::nullopt;
  return *index;
}

std::optional<Cmd> decode_cmd(std::string_view text) {
  auto cmd = core::ipc::message_from_text<Cmd>(text);
  if (!cmd) return std::nullopt;
  return std::move(*cmd);
}

}  // namespace talvo_browser::win::uninstall
