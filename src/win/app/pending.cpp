// Stand-ins for the calls of pending.h, until their owners land.

#include "win/app/pending.h"

#include "core/log/log.h"
#include "win/app/loop.h"

namespace talvo_browser::win {
namespace {

void note(std::string_view name) { core::log::debug(app::kLogTarget, "chưa hỗ trợ: {}", name); }

}  // namespace

namespace app {

void apply_extension_list(AppState&, const std::string&, const std::vector<ExtensionInfo>&) {
  note("apply_extension_list");
}

void extension_loaded(AppState&, const std::string&, const std::string&,
                      const std::expected<std::string, std::string>&) {
  note("extension_loaded");
}

void broadcast_extensions(AppState&, std::string_view) { note("broadcast_extensions"); }

Result<std::string> install_extension(AppState&, std::string_view, std::string_view) {
  note("install_extension");
  return fail("Chưa cài được tiện ích từ gói này");
}

std::optional<std::vector<std::string>> external_open_urls(AppState&, const std::vector<std::string>&) {
  note("external_open_urls");
  return std::nullopt;
}

void run_shortcut_action(AppState&, core::ipc::ShortcutAction) { note("run_shortcut_action"); }

}  // namespace app

namespace mediasave {

void on_media_saving(app::AppState&, std::uint64_t, std::uint64_t, std::uint64_t, std::uint8_t, const std::string&) {
  note("on_media_saving");
}

}  // namespace mediasave

namespace tasks {

void on_process_infos(app::AppState&, const std::vector<app::ProcessInfo>&) { note("on_process_infos"); }

void watchdog_stopped_page(app::AppState&, std::uint32_t) { note("watchdog_stopped_page"); }

}  // namespace tasks

}  // namespace talvo_browser::win
