/*
 * Declares the commands of the settings page and joins them into the variant SettingsCmd. Profiles
 * and side apps are addressed by string id, extensions by `dir`, and the per-site commands by
 * host. Changes are sent as separate small messages, not as one settings document, so the receiver
 * applies them one at a time. Optional members keep a value that was not sent apart from one sent
 * as empty or false.
 */
#pragma once
// What the settings page sends: settings, profiles, side apps, imports, filters, site
// lists, time limits and extensions.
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

struct SettingsCmdTypes {
  // With all three members optional, a message carrying none of them still fits the type, and it
  // is also what a default-constructed SettingsCmd holds.
  struct SideAppAdd {
    OptText preset, name, url;
    TALVO_IPC_RECORD(SideAppAdd, field("preset", &SideAppAdd::preset), field("name", &SideAppAdd::name),
                     field("url", &SideAppAdd::url))
  };
  struct SideAppRemove {
    std::string id;
    TALVO_IPC_RECORD(SideAppRemove, field("id", &SideAppRemove::id))
  };
  // `delta` is a signed step, not a target position, so the outcome depends on where the app
  // stands when the command is run.
  struct SideAppMove {
    std::string id;
    std::int32_t delta = 0;
    TALVO_IPC_RECORD(SideAppMove, field("id", &SideAppMove::id), field("delta", &SideAppMove::delta))
  };
  // Carries no wanted state, unlike ExtSetEnabled, so the receiver has to find the current one
  // itself.
  struct ToggleShield {
    std::string host;
    TALVO_IPC_RECORD(ToggleShield, field("host", &ToggleShield::host))
  };
  // `value` may be JSON of any type, because the type expected depends on `key`. Matching the two
  // is up to the code that applies the setting.
  struct SetSetting {
    std::string key;
    JsonValue value;
    TALVO_IPC_RECORD(SetSetting, field("key", &SetSetting::key), field("value", &SetSetting::value))
  };
  struct CreateProfile {
    std::string name;
    OptText color;
    TALVO_IPC_RECORD(CreateProfile, field("name", &CreateProfile::name), field("color", &CreateProfile::color))
  };
  // An absent `name` or `color` differs from an empty string; test has_value() before writing
  // either to the profile.
  struct UpdateProfile {
    std::string id;
    OptText name, color;
    TALVO_IPC_RECORD(UpdateProfile, field("id", &UpdateProfile::id), field("name", &UpdateProfile::name),
                     field("color", &UpdateProfile::color))
  };
  struct DeleteProfile {
    std::string id;
    TALVO_IPC_RECORD(DeleteProfile, field("id", &DeleteProfile::id))
  };
  struct ImportScan { TALVO_IPC_UNIT(ImportScan) };
  // `bookmarks` and `history` are plain flags, while `remember` has three states: absent, false
  // and true. Reading it with value_or(false) would merge the first two.
  struct ImportRun {
    std::string browser, path;
    bool bookmarks = false, history = false;
    OptText profile;
    OptFlag remember;
    TALVO_IPC_RECORD(ImportRun, field("browser", &ImportRun::browser), field("path", &ImportRun::path),
                     field("bookmarks", &ImportRun::bookmarks), field("history", &ImportRun::history),
                     field("profile", &ImportRun::profile), field("remember", &ImportRun::remember))
  };
  struct UpdateFilters { TALVO_IPC_UNIT(UpdateFilters) };
  struct ZapReset {
    std::string host;
    TALVO_IPC_RECORD(ZapReset, field("host", &ZapReset::host))
  };
  struct RemoveBoost {
    std::string host;
    TALVO_IPC_RECORD(RemoveBoost, field("host", &RemoveBoost::host))
  };
  struct PickDownloadDir {
    OptFlag reset;
    TALVO_IPC_RECORD(PickDownloadDir, field("reset", &PickDownloadDir::reset))
  };
  // Removal has a command of its own, LimitRemove. A LimitSet with 0 minutes is still a LimitSet,
  // and 0 is the initial value.
  struct LimitSet {
    std::string host;
    std::uint32_t minutes = 0;
    TALVO_IPC_RECORD(LimitSet, field("host", &LimitSet::host), field("minutes", &LimitSet::minutes))
  };
  struct LimitRemove {
    std::string host;
    TALVO_IPC_RECORD(LimitRemove, field("host", &LimitRemove::host))
  };
  struct UsageRequest { TALVO_IPC_UNIT(UsageRequest) };
  struct ExtInstallStore {
    std::string input;
    TALVO_IPC_RECORD(ExtInstallStore, field("input", &ExtInstallStore::input))
  };
  struct ExtInstallFile { TALVO_IPC_UNIT(ExtInstallFile) };
  struct ExtInstallFolder { TALVO_IPC_UNIT(ExtInstallFolder) };
  struct ExtSetEnabled {
    std::string dir;
    bool enabled = false;
    TALVO_IPC_RECORD(ExtSetEnabled, field("dir", &ExtSetEnabled::dir), field("enabled", &ExtSetEnabled::enabled))
  };
  struct ExtRemove {
    std::string dir;
    TALVO_IPC_RECORD(ExtRemove, field("dir", &ExtRemove::dir))
  };
  struct ExtOpen {
    std::string dir, page;
    TALVO_IPC_RECORD(ExtOpen, field("dir", &ExtOpen::dir), field("page", &ExtOpen::page))
  };
  // An absent profile is distinct from an empty one, and the receiver must decide what it covers
  // before deleting anything.
  struct ClearBrowsingData {
    OptText profile;
    TALVO_IPC_RECORD(ClearBrowsingData, field("profile", &ClearBrowsingData::profile))
  };
};

struct SettingsCmd : SettingsCmdTypes {
  TALVO_CMD_GROUP(SettingsCmd, SideAppAdd, SideAppRemove, SideAppMove, ToggleShield, SetSetting, CreateProfile,
                  UpdateProfile, DeleteProfile, ImportScan, ImportRun, UpdateFilters, ZapReset, RemoveBoost,
                  PickDownloadDir, LimitSet, LimitRemove, UsageRequest, ExtInstallStore, ExtInstallFile,
                  ExtInstallFolder, ExtSetEnabled, ExtRemove, ExtOpen, ClearBrowsingData)
};

}  // namespace talvo_browser::core::ipc
