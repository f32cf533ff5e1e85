#pragma once
// What the installer's page asks of the program: one JSON object tagged by "cmd".
//
//   {"cmd":"ready"}       the page has loaded (and again after a reload)
//   {"cmd":"drag"}        move the window with the mouse
//   {"cmd":"minimize"}
//   {"cmd":"close"}       end, unless an install runs
//   {"cmd":"install"}
//   {"cmd":"pickDir"}     choose another folder
//   {"cmd":"defaultDir"}  go back to the default folder
//   {"cmd":"finish","launch":true,"defaultBrowser":false}
//
// Tags match exactly; other members are ignored; "launch" and "defaultBrowser" must be
// booleans, given at most once, false when left out. Anything else, an array form or text
// after the object included, does not decode and is dropped without an answer.

#include <cstddef>
#include <optional>
#include <string_view>
#include <variant>

#include "core/ipc/fields.h"
#include "core/json/json.h"

namespace talvo_browser::setup::ui {

namespace cmd {
struct Ready {
  TALVO_IPC_UNIT(Ready)
};
struct Drag {
  TALVO_IPC_UNIT(Drag)
};
struct Minimize {
  TALVO_IPC_UNIT(Minimize)
};
struct Close {
  TALVO_IPC_UNIT(Close)
};
struct Install {
  TALVO_IPC_UNIT(Install)
};
struct PickDir {
  TALVO_IPC_UNIT(PickDir)
};
struct DefaultDir {
  TALVO_IPC_UNIT(DefaultDir)
};
struct Finish {
  bool launch = false;
  bool default_browser = false;
  TALVO_IPC_RECORD(Finish, core::ipc::field("launch", &Finish::launch).defaulted(),
                   core::ipc::field("defaultBrowser", &Finish::default_browser).defaulted())
};
}  // namespace cmd

struct Cmd {
  static constexpr std::string_view kTagKey = "cmd";
  static constexpr std::string_view kSetName = "Cmd";
  using Variant = std::variant<cmd::Ready, cmd::Drag, cmd::Minimize, cmd::Close, cmd::Install, cmd::PickDir,
                               cmd::DefaultDir, cmd::Finish>;
  Variant value;
  friend bool operator==(const Cmd&, const Cmd&) = default;
};

// The command, or nothing for text that does not decode.
std::optional<Cmd> decode_cmd(std::string_view text);

// The command with every field, as an object: {"cmd":"finish","defaultBrowser":false,...}.
core::json::Value cmd_to_value(const Cmd& cmd);

}  // namespace talvo_browser::setup::ui
