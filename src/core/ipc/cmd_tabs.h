/*
 * Declares the commands about tabs, tab groups and spaces and joins them into the variant TabCmd.
 * Many records have the same shape, often just an id, so the alternative held by the variant is
 * what tells one operation from another. Tabs and groups use 64-bit ids, while spaces use 32-bit
 * ids, in most messages sent along with a profile. Nothing here checks that an id still exists; a
 * tab may be gone by the time its command is run.
 */
#pragma once
// What the tab strip and its menus send about tabs, tab groups and spaces.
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

struct TabCmdTypes {
  // All members are optional, so `{}` is a complete message. A default-constructed TabCmd holds
  // exactly this, which makes it look like a real request for a new tab rather than an empty
  // value.
  struct NewTab {
    OptText url, profile;
    OptFlag incognito, background;
    TALVO_IPC_RECORD(NewTab, field("url", &NewTab::url), field("profile", &NewTab::profile),
                     field("incognito", &NewTab::incognito), field("background", &NewTab::background))
  };
  // CloseTab with id 5 and SleepTab with id 5 hold the same data yet compare unequal as TabCmd
  // values, since variant equality looks at the alternative first.
  struct CloseTab {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(CloseTab, field("id", &CloseTab::id))
  };
  struct CloseOtherTabs {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(CloseOtherTabs, field("id", &CloseOtherTabs::id))
  };
  struct CloseTabsToRight {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(CloseTabsToRight, field("id", &CloseTabsToRight::id))
  };
  struct ActivateTab {
    std::uint64_t id = 0;
    OptFlag replace_blank;
    TALVO_IPC_RECORD(ActivateTab, field("id", &ActivateTab::id), field("replaceBlank", &ActivateTab::replace_blank))
  };
  // Sends the wanted state rather than a toggle, so the message reads the same whatever the tab's
  // state was when it was sent. MuteTab works likewise.
  struct PinTab {
    std::uint64_t id = 0;
    bool pinned = false;
    TALVO_IPC_RECORD(PinTab, field("id", &PinTab::id), field("pinned", &PinTab::pinned))
  };
  struct MuteTab {
    std::uint64_t id = 0;
    bool muted = false;
    TALVO_IPC_RECORD(MuteTab, field("id", &MuteTab::id), field("muted", &MuteTab::muted))
  };
  struct DuplicateTab {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(DuplicateTab, field("id", &DuplicateTab::id))
  };
  struct ReloadTab {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(ReloadTab, field("id", &ReloadTab::id))
  };
  struct SleepTab {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(SleepTab, field("id", &SleepTab::id))
  };
  // The destination is a second id plus a side, not an index. For example id 7, target 3, after
  // true names the place next to tab 3 without saying what number that is. The type lets `id` and
  // `target` be equal.
  struct MoveTab {
    std::uint64_t id = 0, target = 0;
    bool after = false;
    TALVO_IPC_RECORD(MoveTab, field("id", &MoveTab::id), field("target", &MoveTab::target),
                     field("after", &MoveTab::after))
  };
  // Same shape as MoveTab but a type of its own; passing one where the other is expected does not
  // compile, although the ids are both bare integers.
  struct MoveGroup {
    std::uint64_t id = 0, target = 0;
    bool after = false;
    TALVO_IPC_RECORD(MoveGroup, field("id", &MoveGroup::id), field("target", &MoveGroup::target),
                     field("after", &MoveGroup::after))
  };
  struct MoveTabToProfile {
    std::uint64_t id = 0;
    std::string profile;
    TALVO_IPC_RECORD(MoveTabToProfile, field("id", &MoveTabToProfile::id), field("profile", &MoveTabToProfile::profile))
  };
  struct DetachTab {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(DetachTab, field("id", &DetachTab::id))
  };
  struct MoveTabToNewWindow {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(MoveTabToNewWindow, field("id", &MoveTabToNewWindow::id))
  };
  // `tab_ids` may be empty or name a tab twice; the vector rules out neither.
  struct CreateGroup {
    std::vector<std::uint64_t> tab_ids;
    std::string name;
    OptText color;
    TALVO_IPC_RECORD(CreateGroup, field("tabIds", &CreateGroup::tab_ids), field("name", &CreateGroup::name),
                     field("color", &CreateGroup::color))
  };
  // Each optional stands for one property. With id 4 and `collapsed` false, name and color are
  // absent, which is not a request to blank them.
  struct UpdateGroup {
    std::uint64_t id = 0;
    OptText name, color;
    OptFlag collapsed;
    TALVO_IPC_RECORD(UpdateGroup, field("id", &UpdateGroup::id), field("name", &UpdateGroup::name),
                     field("color", &UpdateGroup::color), field("collapsed", &UpdateGroup::collapsed))
  };
  // An absent `group` and a group of 0 are different values, so test the optional itself and not
  // the number in it.
  struct SetTabGroup {
    std::uint64_t id = 0;
    OptU64 group;
    TALVO_IPC_RECORD(SetTabGroup, field("id", &SetTabGroup::id), field("group", &SetTabGroup::group))
  };
  struct Ungroup {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(Ungroup, field("id", &Ungroup::id))
  };
  struct CloseGroup {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(CloseGroup, field("id", &CloseGroup::id))
  };
  struct ToggleProfileCollapsed {
    std::string profile;
    TALVO_IPC_RECORD(ToggleProfileCollapsed, field("profile", &ToggleProfileCollapsed::profile))
  };
  struct HoverTab {
    std::uint64_t id = 0;
    Rect anchor;
    TALVO_IPC_RECORD(HoverTab, field("id", &HoverTab::id), field("anchor", &HoverTab::anchor))
  };
  // Carries no id, so it cannot be matched to a particular HoverTab from the message alone.
  struct HoverEnd { TALVO_IPC_UNIT(HoverEnd) };
  // The space id travels with its profile here, as in SpaceEdit, SpaceUpdate and SpaceDelete; keep
  // the two together when passing them on.
  struct SpaceGo {
    std::string profile;
    std::uint32_t id = 0;
    TALVO_IPC_RECORD(SpaceGo, field("profile", &SpaceGo::profile), field("id", &SpaceGo::id))
  };
  struct SpaceNew {
    OptText profile;
    OptU64 tab;
    TALVO_IPC_RECORD(SpaceNew, field("profile", &SpaceNew::profile), field("tab", &SpaceNew::tab))
  };
  struct SpaceEdit {
    std::string profile;
    std::uint32_t id = 0;
    TALVO_IPC_RECORD(SpaceEdit, field("profile", &SpaceEdit::profile), field("id", &SpaceEdit::id))
  };
  struct SpaceUpdate {
    std::string profile;
    std::uint32_t id = 0;
    OptText name, color;
    TALVO_IPC_RECORD(SpaceUpdate, field("profile", &SpaceUpdate::profile), field("id", &SpaceUpdate::id),
                     field("name", &SpaceUpdate::name), field("color", &SpaceUpdate::color))
  };
  struct SpaceDelete {
    std::string profile;
    std::uint32_t id = 0;
    TALVO_IPC_RECORD(SpaceDelete, field("profile", &SpaceDelete::profile), field("id", &SpaceDelete::id))
  };
  // The two ids have different widths and meanings: `id` is the tab, `space` the 32-bit space id.
  // No profile is sent, so the receiver has to establish which one the space belongs to.
  struct TabToSpace {
    std::uint64_t id = 0;
    std::uint32_t space = 0;
    TALVO_IPC_RECORD(TabToSpace, field("id", &TabToSpace::id), field("space", &TabToSpace::space))
  };
  // Despite its name it has no space id, just a profile or the incognito flag, both optional;
  // SpaceGo is the one that names a space.
  struct SwitchSpace {
    OptText profile;
    OptFlag incognito;
    TALVO_IPC_RECORD(SwitchSpace, field("profile", &SwitchSpace::profile), field("incognito", &SwitchSpace::incognito))
  };
};

// The order of this list fixes the places used by the reader tables and by CmdGroupIo::initial:
// NewTab is 0, CloseTab 1, PinTab 5.
struct TabCmd : TabCmdTypes {
  TALVO_CMD_GROUP(TabCmd, NewTab, CloseTab, CloseOtherTabs, CloseTabsToRight, ActivateTab, PinTab, MuteTab,
                  DuplicateTab, ReloadTab, SleepTab, MoveTab, MoveGroup, MoveTabToProfile, DetachTab,
                  MoveTabToNewWindow, CreateGroup, UpdateGroup, SetTabGroup, Ungroup, CloseGroup,
                  ToggleProfileCollapsed, HoverTab, HoverEnd, SpaceGo, SpaceNew, SpaceEdit, SpaceUpdate, SpaceDelete,
                  TabToSpace, SwitchSpace)
};

}  // namespace talvo_browser::core::ipc
