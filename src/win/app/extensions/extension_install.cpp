/*
 * Turns an extension package into a record of the profile's list and reports the outcome. The work
 * has two halves: staging needs only values and can run on a worker, while finishing moves the
 * folder, edits the list in the application state, saves it and loads the extension. The worker's
 * result comes back as an event, and a worker that could not start takes the same route with an
 * error, so both end in one handler. That handler picks the audience by the request's origin.
 */
#include "win/app/extensions/extension_install.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/extensions/download.h"
#include "core/extensions/records.h"
#include "core/extensions/store_id.h"
#include "core/log/log.h"
#include "core/paths/paths.h"
#include "win/app/extensions/extensions.h"
#include "win/state/fwd.h"
#include "win/app/chrome/messages.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

namespace ext = core::extensions;
using core::json::Value;

// A clock before zero is clamped first, since the cast would wrap it: -5 would become
// 18446744073709551611 instead of 0.
std::uint64_t unix_now(const AppState& app) { return static_cast<std::uint64_t>(std::max<std::int64_t>(app.clock.now_ms(), 0)); }

// Walks the views of the current window only, skipping views without a tab, tabs of other profiles
// and views whose web part is not there.
void tell_store_tabs(AppState& app, std::string_view profile, std::string_view script) {
  for (auto& [id, view] : app.window.views) {
    const core::tabs::Tab* tab = app.window.tabs.find(id);
    if (tab == nullptr || tab->profile != profile || !view.web) continue;
    if (ext::parse_store_url(tab->url)) view.web->execute_script(script);
  }
}

std::string text_of(const Result<std::string>& installed) {
  return installed ? *installed : installed.error().chain_form();
}

// extensionInstalled or extensionError to the internal pages; after a failure also the
// profile's list (an install sends it itself).
void tell_pages(AppState& app, const std::string& profile, const Result<std::string>& installed) {
  if (installed) {
    broadcast_to_internal_pages(app, Value{{"name", *installed}, {"profile", profile}, {"type", "extensionInstalled"}});
    return;
  }
  broadcast_to_internal_pages(
      app, Value{{"message", installed.error().chain_form()}, {"profile", profile}, {"type", "extensionError"}});
  broadcast_extensions(app, profile);
}

}  // namespace

// Nothing in the list changes until the folder is in place, so a failed move returns the error
// with the old record still listed.
Result<std::string> finish_install(AppState& app, std::string_view profile, const ext::Staged& staged,
                                   const ext::RenameFolder& rename) {
  std::vector<ext::Extension>& list = extensions_of(app, profile);
  ext::Extension record = staged.record;
  record.dir = ext::folder_name(record, staged.now);
  std::optional<std::size_t> replaced = ext::replaced_record(list, record);
  std::optional<std::filesystem::path> replaced_folder;
  if (replaced) {
    const ext::Extension& old = list[*replaced];
    // An update keeps the user's choice: a disabled extension stays disabled and is not loaded
    // below.
    record.enabled = old.enabled;
    // Without a valid id of its own, the new record takes over the old id and folder name, so the
    // extension keeps its identity.
    if (!core::extensions::is_extension_id(record.id)) {
      record.id = old.id;
      record.dir = old.dir;
    }
    // Joining an absolute path or one with ".." to the root could name a folder outside it, so
    // only a plain name is passed on as the folder to replace.
    if (ext::is_plain_folder_name(old.dir)) replaced_folder = staged.root / old.dir;
  }
  if (Result<void> placed = ext::move_into_place(staged, staged.root / record.dir, replaced_folder, rename); !placed) {
    return std::unexpected(std::move(placed.error()));
  }
  if (replaced) list.erase(list.begin() + static_cast<std::ptrdiff_t>(*replaced));
  record.installed_at = staged.now;
  // Copied now because the record is moved into the list and then sorted to another position.
  const std::string name = record.name;
  const std::string dir = record.dir;
  const bool enabled = record.enabled;
  core::log::info(kLogTarget, "tiện ích: đã cài {} {} vào hồ sơ {}", record.name, record.version, profile);
  list.push_back(std::move(record));
  ext::sort_by_name(list);
  save_extensions(app, profile);
  if (enabled) enable_extension(app, profile, dir);
  app.window.ui_dirty = true;
  broadcast_extensions(app, profile);
  return name;
}

Result<std::string> install_extension(AppState& app, std::string_view profile, const ext::PackageSource& source) {
  Result<ext::Staged> staged = ext::stage(core::paths::profile_dir(app.data_dir, profile), source, unix_now(app));
  if (!staged) return std::unexpected(std::move(staged.error()));
  return finish_install(app, profile, *staged);
}

void start_extension_install(AppState& app, std::string profile, ext::PackageSource source, ExtensionOrigin origin) {
  // The body owns copies of all it needs and never touches the application state, which belongs to
  // the UI thread. The profile is copied, not moved, because the refusal below still uses it.
  auto body = [proxy = app.proxy, profile, folder = core::paths::profile_dir(app.data_dir, profile),
               source = std::move(source), origin, now = unix_now(app)]() mutable {
    AppEvent::ExtStaged done{profile, ext::stage(folder, source, now), origin};
    proxy.send(AppEvent{std::move(done)});
  };
  Result<void> started = app.services->threads.start("extension", std::move(body));
  if (started) return;
  std::string text = fmt::format("không khởi động được luồng extension: {}", started.error().chain_form());
  core::log::warn(kLogTarget, "{}", text);
  AppEvent::ExtStaged refused{std::move(profile), fail(std::move(text)), origin};
  on_ext_staged(app, refused);
}

void on_ext_staged(AppState& app, AppEvent::ExtStaged& staged) {
  Result<std::string> installed = staged.staged ? finish_install(app, staged.profile, *staged.staged)
                                                : Result<std::string>(std::unexpected(staged.staged.error()));
  if (staged.origin == ExtensionOrigin::Store) return answer_store_install(app, staged.profile, installed);
  tell_pages(app, staged.profile, installed);
}

void answer_store_install(AppState& app, const std::string& profile, const Result<std::string>& installed) {
  // Cleared on success and failure alike, so a failed install does not leave the store install
  // marked as busy.
  app.extension_busy.reset();
  tell_pages(app, profile, installed);
  send_to_shell(app, Value{{"ok", installed.has_value()}, {"text", text_of(installed)}, {"type", "extInstallResult"}});
  tell_store_tabs(app, profile, installed ? kStoreInstalledScript : kStoreAddScript);
  app.window.ui_dirty = true;
}

}  // namespace talvo_browser::win::app
