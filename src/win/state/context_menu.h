#pragma once
// The entries of the page context menu and what each does when it is chosen. The variant's
// index is the kind's number, which the log line of a chosen entry names.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace talvo_browser::win::menu {

namespace act {
struct Engine {
  std::int32_t command = 0;  // the engine's own command, run by the engine itself
  friend bool operator==(const Engine&, const Engine&) = default;
};
struct OpenTab {
  std::string url;
  bool incognito = false;
  bool foreground = false;
  friend bool operator==(const OpenTab&, const OpenTab&) = default;
};
struct NewWindow {
  std::string url;
  friend bool operator==(const NewWindow&, const NewWindow&) = default;
};
struct Peek {
  std::string url;
  friend bool operator==(const Peek&, const Peek&) = default;
};
struct Split {
  std::string url;
  friend bool operator==(const Split&, const Split&) = default;
};
struct SaveImage {
  std::string url;
  friend bool operator==(const SaveImage&, const SaveImage&) = default;
};
struct Copy {
  std::string text;
  friend bool operator==(const Copy&, const Copy&) = default;
};
struct Search {
  std::string text;
  friend bool operator==(const Search&, const Search&) = default;
};
#define TALVO_MENU_UNIT_ACTION(Name) \
  struct Name {                      \
    friend bool operator==(const Name&, const Name&) = default; \
  }
TALVO_MENU_UNIT_ACTION(Back);
TALVO_MENU_UNIT_ACTION(Forward);
TALVO_MENU_UNIT_ACTION(Reload);
TALVO_MENU_UNIT_ACTION(Print);
TALVO_MENU_UNIT_ACTION(ViewSource);
TALVO_MENU_UNIT_ACTION(DevTools);
TALVO_MENU_UNIT_ACTION(Zap);
#undef TALVO_MENU_UNIT_ACTION
}  // namespace act

using ContextAction = std::variant<act::Engine, act::OpenTab, act::NewWindow, act::Peek, act::Split, act::SaveImage,
                                   act::Copy, act::Search, act::Back, act::Forward, act::Reload, act::Print,
                                   act::ViewSource, act::DevTools, act::Zap>;

// The log's word for the kind: "của WebView2", "mở tab", "mở cửa sổ", "xem nhanh", "mở bên
// cạnh", "lưu ảnh", else "khác".
std::string_view kind_name(std::size_t kind);

// One entry of the page context menu as the state keeps it until the choice.
struct ContextEntry {
  bool separator = false;
  std::string label;
  std::string icon;
  std::string hint;
  bool enabled = true;
  bool checked = false;
  ContextAction action;  // meaningless for a separator
  friend bool operator==(const ContextEntry&, const ContextEntry&) = default;
};
using ContextMenuEntry = ContextEntry;

}  // namespace talvo_browser::win::menu
