#pragma once
// The names of the command types for headers that only pass a command or a group's command by
// reference or declare a function taking one: a unit that includes this parses none of the
// command types (cmd.h holds all the groups, cmd_chrome.h and the others one group each).

namespace talvo_browser::core::ipc {

struct Cmd;
struct ChromeCmd;
struct TabCmd;
struct PopupCmd;
struct SettingsCmd;
struct PageCmd;

}  // namespace talvo_browser::core::ipc
