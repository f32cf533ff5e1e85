/*
 * Carries out the extension commands: installing from the store, a file or a folder, switching on
 * or off, removing, and opening an extension's page. Each first finds the profile it acts on and
 * does nothing without one. A store install downloads on its own thread, with app.extension_busy
 * set, and its result comes back through app.proxy as an event; files and folders go straight to
 * start_extension_install. Switching and removing change the profile's list first, then load or
 * unload the extension, and last send the new state to the pages.
 */
#include "win/commands/extensions.h"

#include <fmt/format.h>

#include <system_error>

#include "core/extensions/download.h"
#include "core/extensions/manifest.h"
#include "core/extensions/records.h"
#include "core/extensions/store_id.h"
#include "core/files.h"
#include "core/log/log.h"
#include "core/paths/paths.h"
#include "win/app/tabs/content_views.h"
#include "win/app/extensions/extension_install.h"
#include "win/app/extensions/extensions.h"
#include "win/app/chrome/messages.h"
#include "win/state/state.h"
#include "win/app/tabs/tabs.h"
#include "win/com.h"

namespace talvo_browser::win::commands {
namespace {

namespace ext = core::extensions;
using core::json::Value;

// The window that shows the shell owns the dialog: the floating one only when it exists and the
// shell is in it.
const platform::Window* dialog_owner(const app::AppState& app) {
  const app::BrowserWindow& w = app.window;
  return w.float_window && w.shell_in_float ? w.float_window.get() : w.main_window.get();
}

void tell_error(app::AppState& app, const std::string& profile, std::string_view message) {
  // Goes to the internal pages at large, so the message names the profile it concerns.
  app::broadcast_to_internal_pages(app, Value{{"message", message}, {"profile", profile}, {"type", "extensionError"}});
}

// The page a toast goes to: the sending page, else the shell.
void toast(app::AppState& app, CmdSource source, std::string_view text) {
  Value message{{"text", text}, {"type", "toast"}};
  if (source.kind == CmdSource::Page) return app::send_to_view(app, source.view, message);
  app::send_to_shell(app, message);
}

}  // namespace

void ext_install_store(app::AppState& app, const core::ipc::SettingsCmdTypes::ExtInstallStore& c, CmdSource source) {
  std::optional<std::string> profile = command_profile(app, source);
  if (!profile) return;
  std::optional<std::string> id = ext::find_store_id(c.input);
  if (!id) return tell_error(app, *profile, kNoStoreId);
  // One store install at a time for the whole program, not for each profile. A second one is
  // dropped without a message, though input with no id in it is still answered above.
  if (app.extension_busy) return;
  app.extension_busy = *profile;
  core::log::info(kLogTarget, "tiện ích: tải {} từ Chrome Web Store cho hồ sơ {}", *id, *profile);
  app::broadcast_extensions(app, *profile);
  // Store pages open in the current window under this profile are marked busy too; private tabs
  // and tabs without a live web view are passed over.
  for (auto& [tab_id, view] : app.window.views) {
    const core::tabs::Tab* tab = app.window.tabs.find(tab_id);
    if (tab != nullptr && tab->profile == *profile && !tab->incognito && view.web && ext::parse_store_url(tab->url)) {
      view.web->execute_script(kStoreBusyScript);
    }
  }
  // The body owns copies of all it uses, since the state belongs to the UI thread: the engine
  // version is read here, before the thread starts, and the result goes back only through the
  // proxy.
  auto body = [id = *id, version = engine_version(app), profile = *profile, proxy = app.proxy]() mutable {
    ext::store_thread(id, version, profile, [proxy, id](ext::StorePackage package) mutable {
      app::AppEvent::ExtPackage done;
      if (package.bytes) {
        done.outcome = std::move(*package.bytes);
      } else {
        done.outcome = std::unexpected(std::move(package.error));
      }
      done.profile = std::move(package.profile_id);
      // Moves the captured id away, so this callback is good for one call.
      done.id = std::move(id);
      proxy.send(app::AppEvent{std::move(done)});
    });
  };
  // A thread that never ran sends no event, so the failure is answered here directly.
  if (Result<void> started = app.services->threads.start("extension-store", std::move(body)); !started) {
    app::answer_store_install(app, *profile, fail("không khởi động được luồng extension-store: " + started.error().chain_form()));
  }
}

void ext_install_file(app::AppState& app, CmdSource source) {
  std::optional<std::string> profile = command_profile(app, source);
  if (!profile) return;
  std::optional<std::string> path = com::pick_open_file(app.services->dialogs, dialog_owner(app), "Chọn gói tiện ích Chrome",
                                                        {"Gói tiện ích Chrome (.crx, .zip)", "*.crx;*.zip"});
  // Without a path, as when the picker is cancelled, the command ends silently.
  if (!path) return;
  std::error_code ec;
  // Asking for the size first refuses a large file without reading it. When the size cannot be
  // had, the read goes ahead and reports its own error; it has the same cap, as the file may have
  // grown since.
  const std::uintmax_t size = std::filesystem::file_size(*path, ec);
  if (!ec && size > ext::kMaxStoreDownload) return tell_error(app, *profile, kPackageTooLarge);
  Result<std::string> bytes = core::files::read_all(*path, ext::kMaxStoreDownload);
  if (!bytes) return tell_error(app, *profile, bytes.error().chain_form());
  app::start_extension_install(app, *profile, ext::PackageBytes{std::move(*bytes)}, app::ExtensionOrigin::File);
}

void ext_install_folder(app::AppState& app, CmdSource source) {
  std::optional<std::string> profile = command_profile(app, source);
  if (!profile) return;
  std::optional<std::string> path =
      com::pick_folder(app.services->dialogs, dialog_owner(app), "Chọn thư mục tiện ích (chứa manifest.json)", "");
  if (!path) return;
  app::start_extension_install(app, *profile, ext::UnpackedFolder{*path}, app::ExtensionOrigin::Folder);
}

void ext_set_enabled(app::AppState& app, const core::ipc::SettingsCmdTypes::ExtSetEnabled& c, CmdSource source) {
  std::optional<std::string> profile = command_profile(app, source);
  if (!profile) return;
  std::vector<ext::Extension>& list = app::extensions_of(app, *profile);
  auto record = std::ranges::find(list, c.dir, &ext::Extension::dir);
  // A state that is already set causes no save, load or broadcast.
  if (record == list.end() || record->enabled == c.enabled) return;
  record->enabled = c.enabled;
  // Copied out now, as `record` points into a list that the calls below may change.
  const std::string id = record->id;
  // Saved before loading is tried, so the stored choice does not depend on how that goes.
  app::save_extensions(app, *profile);
  if (c.enabled) {
    app::enable_extension(app, *profile, c.dir);
  } else {
    app::unload_extension(app, *profile, id);
  }
  app.window.ui_dirty = true;
  app::broadcast_extensions(app, *profile);
}

void ext_remove(app::AppState& app, const core::ipc::SettingsCmdTypes::ExtRemove& c, CmdSource source) {
  std::optional<std::string> profile = command_profile(app, source);
  if (!profile) return;
  ext::Store store{core::paths::profile_dir(app.data_dir, *profile), app::extensions_of(app, *profile)};
  std::optional<ext::Extension> removed = ext::remove(store, c.dir);
  if (!removed) return;
  // The removal worked on the store's list; the app's is replaced only once something was removed.
  app::extensions_of(app, *profile) = std::move(store.list);
  app::unload_extension(app, *profile, removed->id);
  // Errors are kept by folder, while unloading goes by id, hence the two keys.
  app.extension_errors.erase(c.dir);
  app.window.ui_dirty = true;
  app::broadcast_extensions(app, *profile);
}

void ext_open(app::AppState& app, const core::ipc::SettingsCmdTypes::ExtOpen& c, CmdSource source) {
  std::optional<std::string> profile = command_profile(app, source);
  if (!profile) return;
  const std::vector<ext::Extension>& list = app::extensions_of(app, *profile);
  auto record = std::ranges::find(list, c.dir, &ext::Extension::dir);
  if (record == list.end()) return;
  // An engine that runs no extensions has no page to open.
  auto environment = app::profile_environment(app, *profile, false);
  if (!environment || environment->extensions() == nullptr) return toast(app, source, app::kExtensionsNotYet);
  // The id becomes the host of the address built below, so it must have the form of one.
  if (!ext::is_extension_id(record->id)) return;
  // The page asked for comes first and the other stands in: with "options" asked and only a popup
  // recorded, the popup's page opens. Anything but "options" means the popup first.
  const std::optional<std::string>& first = c.page == "options" ? record->options : record->popup;
  const std::optional<std::string>& second = c.page == "options" ? record->popup : record->options;
  std::optional<std::string> page = first ? ext::safe_relative_text(*first) : std::nullopt;
  // Also reached when the first path is there but safe_relative_text refuses it. With neither
  // usable, no tab opens.
  if (!page && second) page = ext::safe_relative_text(*second);
  if (!page) return;
  app::open_tab(app, fmt::format("chrome-extension://{}/{}", record->id, *page), *profile, false, std::nullopt, true);
}

}  // namespace talvo_browser::win::commands
