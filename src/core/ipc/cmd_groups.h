#pragma once
// What each group's units compile for cmd.cpp: the readers of its commands by their place in
// the group (cmd_x_read.cpp), and its writer and debug text (cmd_x.cpp). Only the command
// units include this.

#include <cstddef>
#include <string>

#include "core/ipc/cmd.h"

namespace talvo_browser::core::ipc {

template <class G>
struct CmdGroupReader {
  static json::Result<Cmd> read_content(std::size_t place, const json::Content& content);
  static json::Result<Cmd> read_value(std::size_t place, const json::Value& value);
};

template <class G>
struct CmdGroupIo {
  static json::Value to_value(const G& group, bool array_form);
  static void debug_fmt(std::string& out, const G& group);
  static Cmd initial(std::size_t place);
};

extern template struct CmdGroupReader<ChromeCmd>;
extern template struct CmdGroupReader<TabCmd>;
extern template struct CmdGroupReader<PopupCmd>;
extern template struct CmdGroupReader<SettingsCmd>;
extern template struct CmdGroupReader<PageCmd>;
extern template struct CmdGroupIo<ChromeCmd>;
extern template struct CmdGroupIo<TabCmd>;
extern template struct CmdGroupIo<PopupCmd>;
extern template struct CmdGroupIo<SettingsCmd>;
extern template struct CmdGroupIo<PageCmd>;

}  // namespace talvo_browser::core::ipc
