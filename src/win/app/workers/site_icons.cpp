/*
 * Connects the application state with the site-icon store on disk and with the in-memory favicons
 * kept per view, and converts old icon files on a thread of its own.
 */
#include "win/app/workers/site_icons.h"

#include <memory>
#include <mutex>
#include <utility>

#include "core/log/log.h"
#include "core/siteicons/icons.h"
#include "win/state/fwd.h"
#include "win/app/workers/workers.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {

void store_site_icon(AppState& app, std::string_view host, std::span<const std::uint8_t> png) {
  core::siteicons::store(core::siteicons::dir(app.data_dir), host,
                         std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

void set_view_favicon(AppState& app, std::uint64_t view, std::vector<std::uint8_t> bytes) {
  if (!app.images) return;
  // The lock covers each change to the favicon map. The bytes are held as a shared constant
  // buffer, so whoever still holds the previous pointer keeps valid data after a replacement or
  // erase.
  std::lock_guard lock(app.images->lock);
  if (bytes.empty()) {
    app.images->favicons.erase(view);
  } else {
    app.images->favicons[view] = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  }
}

void migrate_icons_thread(const std::filesystem::path& folder) {
  const std::uint32_t converted = core::siteicons::migrate_legacy(folder);
  if (converted > 0) core::log::info(kLogTarget, "đã mã hoá {} biểu tượng trang web cũ", converted);
}

// The folder path is computed here and captured by value, so the thread does not touch the
// AppState.
void start_icon_migration(AppState& app) {
  (void)failed_start(app, "icon-migration",
                     [folder = core::siteicons::dir(app.data_dir)] { migrate_icons_thread(folder); });
}

}  // namespace talvo_browser::win::app
