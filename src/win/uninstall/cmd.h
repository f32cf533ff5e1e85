#pragma once
// What the uninstall page asks of the program: one JSON object tagged by "cmd".
//
//   {"cmd":"ready"}                          the page has loaded
//   {"cmd":"drag"}                           move the window with the mouse
//   {"cmd":"close"}                          end, unless the removal is running
//   {"cmd":"uninstall","removeData":true}    remove; "removeData" false when left out
//
// Tags match exactly; other members are ignored; "removeData" must be a boolean and may be
// given once. Text that does not decode is dropped without a word.

#include <cstddef>
#include <optional>
#include <string_view>
#include <variant>

#include "core/ipc/fields.h"

namespace talvo_browser::win::uninstall {

namespace cmd {
struct Ready {
  TALVO_IPC_UNIT(Ready)
};
struct Drag {
  TALVO_IPC_UNIT(Drag)
};
struct Close {
  TALVO_IPC_UNIT(Close)
};
struct Uninstall {
  bool remove_data = false;
  TALVO_IPC_RECORD(Uninstall, core::ipc::field("removeData", &Uninstall::remove_data).defaulted())
};
}  // namespace cmd

struct Cmd {
  static constexpr std::string_view kTagKey = "cmd";
  static constexpr std::string_view kSetName = "Cmd";
  using Variant = std::variant<cmd::Ready, cmd::Drag, cmd::Close, cmd::Uninstall>;
  Variant value;
  friend bool operator==(const Cmd&, const Cmd&) = default;
};

// The variant a tag names ("ready", "drag", "close", "uninstall"; exact, case-sensitive).
std::optional<std::size_t> match_cmd_tag(std::string_view tag);

// The command, or nothing for text that does not decode.
std::optional<Cmd> decode_cmd(std::string_view text);

}  // namespace talvo_browser::win::uninstall
