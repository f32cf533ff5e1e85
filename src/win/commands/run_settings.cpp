// The dispatcher of what the settings page sends (core/ipc/cmd_settings.h).

#include "win/app/chrome/settings.h"
#include "win/commands/run.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/ipc/cmd_settings.h"
#include "win/app/chrome/messages.h"
#include "win/app/workers/workers.h"
#include "win/commands/extensions.h"
#include "win/commands/settings_commands.h"
#include "win/commands/shield.h"
#include "win/downloads/commands.h"
#include "win/limits/limits.h"
#include "win/state/state.h"

namespace talvo_browser::win::commands {
namespace {

using C = core::ipc::SettingsCmdTypes;

// Every command of the group, one case each; the compiler refuses a command without one.
struct Run {
  // A reference, which is why const members such as profiles_changed can still change the profiles
  // and the window's marks.
  app::AppState& app;
  CmdSource source;

  void operator()(C::SideAppAdd& c) const { side_app_add(app, c, source); }
  void operator()(C::SideAppRemove& c) const { side_app_remove(app, c.id); }
  void operator()(C::SideAppMove& c) const { side_app_move(app, c); }
  void operator()(C::ToggleShield& c) const { toggle_shield(app, c.host); }
  // The value is moved out of the command, so nothing may read c.value after this call.
  void operator()(C::SetSetting& c) const { app::set_setting(app, c.key, std::move(c.value)); }
  void operator()(C::CreateProfile& c) const {
    // A name that cannot be cleaned into a usable one stops here, before a profile is added or the
    // store is written.
    if (!core::profiles::clean_name(c.name)) return;
    // The folders on disk are passed along with the store because the two can differ:
    // delete_profile takes a profile off the list but removes only its WebView directory.
    core::profiles::create_profile(app.profiles, c.name, c.color, app.clock, core::profiles::profile_folders_on_disk(app.data_dir));
    profiles_changed();
  }
  void operator()(C::UpdateProfile& c) const {
    // The store is written and the pages are told only when the update reports success.
    if (core::profiles::update_profile(app.profiles, c.id, c.name, c.color)) profiles_changed();
  }
  // No call to profiles_changed is needed here, as delete_profile saves, marks the window and
  // broadcasts on its own.
  void operator()(C::DeleteProfile& c) const { delete_profile(app, c.id); }
  void operator()(C::ImportScan&) const { import_scan(app, source); }
  void operator()(C::ImportRun& c) const { import_run(app, c, source); }
  void operator()(C::UpdateFilters&) const { app::start_filter_update(app, true, true); }
  void operator()(C::ZapReset& c) const { zap_reset(app, c.host); }
  void operator()(C::RemoveBoost& c) const { remove_boost(app, c.host); }
  void operator()(C::PickDownloadDir& c) const { downloads::pick_download_dir(app, c.reset.value_or(false)); }
  void operator()(C::LimitSet& c) const {
    // The limit is tried for any sender, but a refusal is shown only to a page, in the view that
    // asked; from another sender it ends without a message.
    if (!limits::on_limit_set(app, c.host, c.minutes) && source.kind == CmdSource::Page) {
      app::send_to_view(app, source.view, limits::limit_refused_toast());
    }
  }
  void operator()(C::LimitRemove& c) const { limits::on_limit_remove(app, c.host); }
  void operator()(C::UsageRequest&) const {
    // The usage figures are an answer to one view, so they are built and sent only when a page
    // asked.
    if (source.kind == CmdSource::Page) app::send_to_view(app, source.view, limits::usage_json(app));
  }
  void operator()(C::ExtInstallStore& c) const { ext_install_store(app, c, source); }
  void operator()(C::ExtInstallFile&) const { ext_install_file(app, source); }
  void operator()(C::ExtInstallFolder&) const { ext_install_folder(app, source); }
  void operator()(C::ExtSetEnabled& c) const { ext_set_enabled(app, c, source); }
  void operator()(C::ExtRemove& c) const { ext_remove(app, c, source); }
  void operator()(C::ExtOpen& c) const { ext_open(app, c, source); }
  void operator()(C::ClearBrowsingData& c) const { clear_browsing_data(app, c, source); }

  // The common end of creating and updating a profile, to be called after app.profiles has
  // changed: the store goes to disk, the window's own chrome is marked for an update, and the
  // settings pages get the new list.
  void profiles_changed() const {
    core::profiles::save(app.data_dir, app.profiles);
    app.window.ui_dirty = true;
    app::broadcast_settings(app);
  }
};

}  // namespace

// The dispatcher sends no answer of its own. Handlers that may have to reply, or need the sender's
// profile, are given the source; the others get only the command's values.
void run_cmd(app::AppState& app, core::ipc::SettingsCmd& cmd, CmdSource source) {
  std::visit(Run{app, source}, cmd.value);
}

}  // namespace talvo_browser::win::commands
