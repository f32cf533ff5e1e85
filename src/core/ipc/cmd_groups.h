#pragma once
// What each group's unit (cmd_chrome.cpp and the others) compiles for cmd.cpp: the readers
// of its commands by their place in the group, its writer and its debug text. Only the
// command units include this.

#include <cstddef>
#include <string>

#include "core/ipc/cmd.h"

namespace talvo_browser::core::ipc {

template <class G>
struct CmdGroupIo {
  static json::Result<Cmd> read_content(std::size_t place, const json::Content& content);
  static json::Result<Cmd> read_value(std::size_t place, const json::Value& value);
  static json::Value to_value(const G& group, bool array_form);
  static void debug_fmt(std::string& out, const G& group);
};

extern template struct CmdGroupIo<ChromeCmd>;
extern template struct CmdGroupIo<TabCmd>;
extern template struct CmdGroupIo<PopupCmd>;
extern template struct CmdGroupIo<SettingsCmd>;
extern template struct CmdGroupIo<PageCmd>;

}  // namespace talvo_browser::core::ipc
