#pragma once
// What drives the popup layer (opened and fed by the shell, sized and answered by the
// popup page) and what the popup layer's menus and panels send.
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

struct PopupCmdTypes {
  struct Popup {
    std::string kind;
    Rect anchor;
    JsonValue data;
    OptFlag focus;
    OptText placement;
    TALVO_IPC_RECORD(Popup, field("kind", &Popup::kind), field("anchor", &Popup::anchor), field("data", &Popup::data),
                     field("focus", &Popup::focus), field("placement", &Popup::placement))
  };
  struct PopupUpdate {
    JsonValue data;
    TALVO_IPC_RECORD(PopupUpdate, field("data", &PopupUpdate::data))
  };
  struct PopupClose { TALVO_IPC_UNIT(PopupClose) };
  struct PopupKey {
    std::string key;
    TALVO_IPC_RECORD(PopupKey, field("key", &PopupKey::key))
  };
  struct PopupReady { TALVO_IPC_UNIT(PopupReady) };
  struct PopupSize {
    std::uint64_t seq = 0;
    double width = 0, height = 0;
    OptF64 dpr;
    TALVO_IPC_RECORD(PopupSize, field("seq", &PopupSize::seq), field("width", &PopupSize::width),
                     field("height", &PopupSize::height), field("dpr", &PopupSize::dpr))
  };
  // `action` is a whole command as a page would post it; the dispatcher reads it with
  // cmd_from_value when it runs the entry, so a bad one does not refuse this message.
  struct PopupAction {
    JsonValue action;
    OptFlag keep_open;
    TALVO_IPC_RECORD(PopupAction, field("action", &PopupAction::action), field("keepOpen", &PopupAction::keep_open))
  };
  struct ToShell {
    JsonValue payload;
    TALVO_IPC_RECORD(ToShell, field("payload", &ToShell::payload))
  };
  struct ClearSiteData {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(ClearSiteData, field("id", &ClearSiteData::id))
  };
  struct ZapStart { TALVO_IPC_UNIT(ZapStart) };
  struct SetBoost {
    std::string host;
    Boost boost;
    TALVO_IPC_RECORD(SetBoost, field("host", &SetBoost::host), field("boost", &SetBoost::boost))
  };
  struct OpenBoost { TALVO_IPC_UNIT(OpenBoost) };
  struct DownloadMedia {
    std::uint64_t tab = 0;
    std::string url;
    TALVO_IPC_RECORD(DownloadMedia, field("tab", &DownloadMedia::tab), field("url", &DownloadMedia::url))
  };
  struct OpenBlockedPopup {
    std::string url;
    TALVO_IPC_RECORD(OpenBlockedPopup, field("url", &OpenBlockedPopup::url))
  };
  struct AllowPopups {
    std::string host;
    bool allow = false;
    TALVO_IPC_RECORD(AllowPopups, field("host", &AllowPopups::host), field("allow", &AllowPopups::allow))
  };
  struct LimitAction {
    std::string action, host;
    TALVO_IPC_RECORD(LimitAction, field("action", &LimitAction::action), field("host", &LimitAction::host))
  };
  struct ContextAction {
    std::uint64_t index = 0;
    TALVO_IPC_RECORD(ContextAction, field("index", &ContextAction::index).as_usize())
  };
  struct UpdateSnooze { TALVO_IPC_UNIT(UpdateSnooze) };
};

struct PopupCmd : PopupCmdTypes {
  TALVO_CMD_GROUP(PopupCmd, Popup, PopupUpdate, PopupClose, PopupKey, PopupReady, PopupSize, PopupAction, ToShell,
                  ClearSiteData, ZapStart, SetBoost, OpenBoost, DownloadMedia, OpenBlockedPopup, AllowPopups,
                  LimitAction, ContextAction, UpdateSnooze)
};

}  // namespace talvo_browser::core::ipc
