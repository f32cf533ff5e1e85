#include "win/updater/updater.h"

#include <fmt/format.h>

#include "core/files.h"
#include "core/log/log.h"
#include "core/paths/paths.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/update/staging.h"
#include "win/uninstall/registration.h"

namespace talvo_browser::win::updater {

fs::path staging_dir() { return core::paths::data_dir() / core::paths::kUpdatesDir; }

bool can_write_install_dir(const fs::path& folder, std::uint32_t pid) {
  fs::path probe = folder / fmt::format(".talvo-update-{}.tmp", pid);
  bool written = core::files::write_all(probe, "ok").has_value();
  std::error_code ignored;
  fs::remove(probe, ignored);
  return written;
}

InstallDir install_dir(const Result<fs::path>& program_file) {
  if (!program_file) {
    return std::unexpected("không xác định được file đang chạy: " + program_file.error().chain_form());
  }
  std::string name = core::unicode::lossy_utf8(program_file->filename().native());
  std::string_view reduced = name;
  if (core::update::is_leftover_name(name)) {
    while (reduced.ends_with(".old")) reduced.remove_suffix(4);
    reduced = reduced.substr(0, reduced.rfind('.'));
  }
  if (!core::text::equals_ignoring_ascii_case(reduced, uninstall::kProgramFileName)) {
    return std::unexpected(fmt::format("Chỉ bản cài từ Talvo Browser Setup mới tự cập nhật (đang chạy “{}”).", name));
  }
  fs::path folder = program_file->parent_path();
  if (folder.empty()) return std::unexpected(std::string("không xác định được thư mục cài đặt"));
  return folder;
}

void cleanup_thread(CleanupJob job) {
  job.sleeper.sleep_ms(20000);
  InstallDir folder = install_dir(job.program_file());
  if (!folder) return;
  std::uint64_t count = core::update::cleanup(*folder, job.staging_root, job.running_version);
  if (count > 0) core::log::info(kLogTarget, "cập nhật: đã dọn {} file/thư mục cũ", count);
}

}  // namespace talvo_browser::win::updater
