/*
 * Checks for a newer release, installs it when allowed, and clears up after earlier updates.
 * update_thread runs in one pass: manifest, version comparison, write probe, download to staging,
 * apply, record. Every outcome goes out through job.post, and a failed step ends the pass with an
 * Error status. The same status object is filled along the way, so later reports carry the version
 * and notes found earlier.
 */
#include "win/updater/updater.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/files.h"
#include "core/log/log.h"
#include "core/paths/paths.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/update/staging.h"
#include "install/registration.h"

namespace talvo_browser::win::updater {

fs::path staging_dir(const fs::path& data_dir) { return data_dir / core::paths::kUpdatesDir; }

bool can_write_install_dir(const fs::path& folder, std::uint32_t pid) {
  fs::path probe = folder / fmt::format(".talvo-update-{}.tmp", pid);
  bool written = core::files::write_all(probe, "ok").has_value();
  // A failed delete neither throws nor changes the answer, which depends on the write alone.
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
  // An update's leftover name loses every trailing ".old" and then the part after the last
  // remaining dot: "Talvo Browser.exe.7.old" becomes "Talvo Browser.exe.7", then "Talvo
  // Browser.exe". The view points into name, which must stay unchanged meanwhile.
  if (core::update::is_leftover_name(name)) {
    while (reduced.ends_with(".old")) reduced.remove_suffix(4);
    reduced = reduced.substr(0, reduced.rfind('.'));
  }
  if (!core::text::equals_ignoring_ascii_case(reduced, install::kProgramFileName)) {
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

void send_status(const PostStatus& post, UpdateStatus status, std::string message) {
  core::log::warn(kLogTarget, "cập nhật: {}", message);
  // Overrides whatever phase the caller had reached; the other fields stay as they were.
  status.phase = UpdatePhase::Error;
  status.message = std::move(message);
  post(std::move(status), std::nullopt);
}

ProgressPoster::ProgressPoster(const core::Clock& clock, PostStatus post, UpdateStatus status)
    : clock_(clock), post_(std::move(post)), status_(std::move(status)), last_ns_(clock.monotonic_ns()) {}

void ProgressPoster::post_progress(std::uint64_t received, std::uint64_t total) {
  const std::int64_t now = clock_.monotonic_ns();
  // Skips a report unless at least 400,000,000 ns have passed since the last one posted, or since
  // construction for the first. A report with received equal to total passes at any time, so the
  // page does not stay short of the end.
  if (now - last_ns_ <= 399'999'999 && received != total) return;
  last_ns_ = now;
  UpdateStatus status = status_;
  status.phase = UpdatePhase::Downloading;
  status.received = received;
  status.total = total;
  post_(std::move(status), std::nullopt);
}

void update_thread(UpdateThreadJob job) {
  UpdateStatus s;
  s.phase = UpdatePhase::Checking;
  job.post(s, std::nullopt);

  Result<core::update::Manifest> manifest =
      core::update::check_manifest(job.client(kCheckSeconds), job.manifest, job.public_key);
  if (!manifest) return send_status(job.post, std::move(s), manifest.error().chain_form());
  // The cast to unsigned would turn a negative clock value into a huge time, so it is raised to 0
  // first. A failed manifest check leaves checked_at unset.
  s.checked_at = static_cast<std::uint64_t>(std::max<std::int64_t>(job.clock->now_ms(), 0));
  s.version = manifest->version;
  s.notes = manifest->notes;
  const bool newer = core::update::version_is_newer(manifest->version, job.reference);

  if (newer && job.install_dir && job.install) {
    const fs::path& folder = *job.install_dir;
    // Probed before the download, so an unwritable folder is reported without fetching the files.
    if (!can_write_install_dir(folder, job.pid)) {
      return send_status(job.post, std::move(s), fmt::format("Không ghi được vào thư mục cài đặt {}", folder.string()));
    }
    core::log::info(kLogTarget, "cập nhật: đang tải Talvo {} ({} file)", manifest->version, manifest->files.size());
    s.phase = UpdatePhase::Downloading;
    s.total = 0;
    // The total comes from the manifest, so the first Downloading report already shows the full
    // size with nothing received. Files of 300 and 700 bytes give 1000.
    for (const core::update::UpdateFile& f : manifest->files) s.total += f.size;
    job.post(s, std::nullopt);
    ProgressPoster progress(*job.clock, job.post, s);
    Result<fs::path> staged = core::update::download_files(
        job.client(kDownloadSeconds), *manifest, job.staging_root,
        [&progress](std::uint64_t received, std::uint64_t total) { progress.post_progress(received, total); });
    if (!staged) return send_status(job.post, std::move(s), staged.error().chain_form());
    Result<void> applied = core::update::apply_update(*staged, *manifest, folder, job.clock->now_ms(), job.reference);
    if (!applied) return send_status(job.post, std::move(s), applied.error().chain_form());
    // Reached only after apply_update succeeded, so the uninstall record never names a release
    // that failed to install.
    if (job.record_update) {
      std::vector<std::string> names;
      for (const core::update::UpdateFile& f : manifest->files) names.push_back(f.name);
      job.record_update(folder, manifest->version, names);
    }
    core::log::info(kLogTarget, "cập nhật: đã cài Talvo {} — có hiệu lực ở lần mở tiếp theo", manifest->version);
    s.phase = UpdatePhase::Ready;
    s.received = s.total;
    // Names the program in the install folder under its regular name, since the running file may
    // have a leftover name.
    job.post(std::move(s), (folder / install::kProgramFileName).string());
    return;
  }
  if (newer) {
    core::log::info(kLogTarget, "cập nhật: có Talvo {} (chưa tải)", manifest->version);
    s.phase = UpdatePhase::Available;
    // Without an install folder the release is still announced, but as manual and with the reason.
    // With one, this point means job.install was false.
    if (!job.install_dir) {
      s.manual = true;
      s.message = job.install_dir.error();
    }
    job.post(std::move(s), std::nullopt);
    return;
  }
  if (!job.install_dir) {
    s.phase = UpdatePhase::Unsupported;
    s.message = job.install_dir.error();
  } else {
    s.phase = UpdatePhase::UpToDate;
  }
  job.post(std::move(s), std::nullopt);
}

}  // namespace talvo_browser::win::updater
