#pragma once
// Installing an extension into a profile. Unpacking (up to 400 MiB) runs on a worker thread;
// the UI thread then moves the staged folder into place, updates the records and loads the
// extension into the engine.

#include <string>
#include <string_view>

#include "core/extensions/install.h"
#include "core/result.h"
#include "win/state/events.h"

namespace talvo_browser::win::app {
struct AppState;

// What the store page is told once an extension from it is installed, or when it may add again.
inline constexpr std::string_view kStoreInstalledScript = "window.__talvoStore && window.__talvoStore('installed');";
inline constexpr std::string_view kStoreAddScript = "window.__talvoStore && window.__talvoStore('add');";

// The staged package put in place for the profile: its name, or why it could not be.
Result<std::string> finish_install(AppState& app, std::string_view profile, const core::extensions::Staged& staged,
                                   const core::extensions::RenameFolder& rename = core::extensions::rename_folder);

// The whole install on the calling thread: the installed extension's name, or the message.
Result<std::string> install_extension(AppState& app, std::string_view profile,
                                      const core::extensions::PackageSource& source);

// Unpacks on a worker; ExtStaged brings the result back (at once, with the error, when no
// worker could be started).
void start_extension_install(AppState& app, std::string profile, core::extensions::PackageSource source,
                             ExtensionOrigin origin);

// ExtStaged: the install finished and its result told to whoever asked.
void on_ext_staged(AppState& app, AppEvent::ExtStaged& staged);

// The store install's answer to the pages, the shell and the profile's store tabs.
void answer_store_install(AppState& app, const std::string& profile, const Result<std::string>& installed);

}  // namespace talvo_browser::win::app
