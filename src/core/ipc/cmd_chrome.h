/*
 * Defines the commands of the window's chrome as plain records and gathers them into one variant,
 * ChromeCmd. A reader picks the alternative by its place in that variant, fills the fields through
 * the pairs of key and member in TALVO_IPC_RECORD, and hands the result on inside a Cmd. Commands
 * without fields use TALVO_IPC_UNIT, so for them the alternative held is the whole message.
 */
#pragma once
// What a window's own chrome sends about the window and its page: the shell's toolbar,
// address bar, find bar and menus, the side-panel header and the mini player.
// How to add a command: cmd_group.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/ipc/cmd_group.h"
#include "core/ipc/records.h"

namespace talvo_browser::core::ipc {

// Cmd inherits these names together with those of the other groups, so a struct name has to be
// unique across the groups; a second `Find` elsewhere would make `Cmd::Find` ambiguous.
struct ChromeCmdTypes {
  struct Ready { TALVO_IPC_UNIT(Ready) };
  // cmd_breadcrumb returns nullopt for this command, so it leaves no note there, unlike Window or
  // Navigate.
  struct ContentInsets {
    double left = 0, top = 0, right = 0, bottom = 0;
    OptF64 dpr, vw;
    TALVO_IPC_RECORD(ContentInsets, field("left", &ContentInsets::left), field("top", &ContentInsets::top),
                     field("right", &ContentInsets::right), field("bottom", &ContentInsets::bottom),
                     field("dpr", &ContentInsets::dpr), field("vw", &ContentInsets::vw))
  };
  struct Window {
    std::string action;
    OptText dir;
    TALVO_IPC_RECORD(Window, field("action", &Window::action), field("dir", &Window::dir))
  };
  struct Shortcut {
    std::string name;
    TALVO_IPC_RECORD(Shortcut, field("name", &Shortcut::name))
  };
  // One record serves several actions, and the type does not tie an argument to an action. Code
  // that runs it must test each optional before use; an absent `id` is not the same as id 0.
  struct Split {
    std::string action;
    OptU64 id;
    OptF64 x;
    OptText side;
    OptFlag done;
    TALVO_IPC_RECORD(Split, field("action", &Split::action), field("id", &Split::id), field("x", &Split::x),
                     field("side", &Split::side), field("done", &Split::done))
  };
  struct Overview {
    bool open = false;
    OptU64 activate;
    TALVO_IPC_RECORD(Overview, field("open", &Overview::open), field("activate", &Overview::activate))
  };
  struct FocusContent { TALVO_IPC_UNIT(FocusContent) };
  struct Navigate {
    std::string input;
    TALVO_IPC_RECORD(Navigate, field("input", &Navigate::input))
  };
  struct Back { TALVO_IPC_UNIT(Back) };
  struct Forward { TALVO_IPC_UNIT(Forward) };
  struct Reload { TALVO_IPC_UNIT(Reload) };
  struct Stop { TALVO_IPC_UNIT(Stop) };
  struct Home { TALVO_IPC_UNIT(Home) };
  struct NewWindow {
    OptFlag incognito;
    TALVO_IPC_RECORD(NewWindow, field("incognito", &NewWindow::incognito))
  };
  struct OmniboxInput {
    std::string text;
    TALVO_IPC_RECORD(OmniboxInput, field("text", &OmniboxInput::text))
  };
  struct ToggleBookmark { TALVO_IPC_UNIT(ToggleBookmark) };
  // `action` can hold any text, so a new action word causes no compile error in the dispatcher,
  // whereas a new command struct does.
  struct Media {
    std::string action;
    std::uint64_t id = 0;
    OptF64 value;
    TALVO_IPC_RECORD(Media, field("action", &Media::action), field("id", &Media::id), field("value", &Media::value))
  };
  struct MiniPlayer {
    std::string action;
    TALVO_IPC_RECORD(MiniPlayer, field("action", &MiniPlayer::action))
  };
  struct SidePanel {
    std::string action;
    OptText app;
    OptF64 value;
    TALVO_IPC_RECORD(SidePanel, field("action", &SidePanel::action), field("app", &SidePanel::app),
                     field("value", &SidePanel::value))
  };
  struct Zoom {
    double delta = 0;
    TALVO_IPC_RECORD(Zoom, field("delta", &Zoom::delta))
  };
  struct DevTools { TALVO_IPC_UNIT(DevTools) };
  struct Print { TALVO_IPC_UNIT(Print) };
  struct Find { TALVO_IPC_UNIT(Find) };
  // Both flags are plain bools marked defaulted(), so code that reads them sees true or false and
  // has no third, absent state to handle, as it would with OptFlag.
  struct FindText {
    std::string text;
    bool back = false;
    bool fresh = false;
    TALVO_IPC_RECORD(FindText, field("text", &FindText::text), field("back", &FindText::back).defaulted(),
                     field("fresh", &FindText::fresh).defaulted())
  };
  struct FindClose { TALVO_IPC_UNIT(FindClose) };
  struct ToggleReader { TALVO_IPC_UNIT(ToggleReader) };
  struct ToMainWindow { TALVO_IPC_UNIT(ToMainWindow) };
  struct HttpFallback {
    std::uint64_t tab = 0;
    TALVO_IPC_RECORD(HttpFallback, field("tab", &HttpFallback::tab))
  };
  struct UiError {
    std::string message;
    TALVO_IPC_RECORD(UiError, field("message", &UiError::message))
  };
  struct UiSlow {
    std::uint64_t ms = 0;
    TALVO_IPC_RECORD(UiSlow, field("ms", &UiSlow::ms))
  };
};

// A default-constructed ChromeCmd is not empty: it holds the first alternative, Ready.
struct ChromeCmd : ChromeCmdTypes {
  TALVO_CMD_GROUP(ChromeCmd, Ready, ContentInsets, Window, Shortcut, Split, Overview, FocusContent, Navigate, Back,
                  Forward, Reload, Stop, Home, NewWindow, OmniboxInput, ToggleBookmark, Media, MiniPlayer, SidePanel,
                  Zoom, DevTools, Print, Find, FindText, FindClose, ToggleReader, ToMainWindow, HttpFallback, UiError,
                  UiSlow)
};

}  // namespace talvo_browser::core::ipc
