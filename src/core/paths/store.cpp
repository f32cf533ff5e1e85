#include "core/paths/store.h"

#include <map>
#include <mutex>

#include <fmt/format.h>

#include "core/files.h"
#include "core/log/log.h"
#include "core/unicode.h"
#include "core/vault/vault.h"

namespace talvo_browser::core::paths {
namespace {

constexpr std::string_view kTarget = "talvo_browser::core::paths";

fs::path with_extension(const fs::path& path, std::string_view ext) {
  fs::path out = path;
  out.replace_extension(ext);
  return out;
}

// Files that could not be read nor set aside: saving over one would lose it, so saves to its
// path are skipped. The flag says whether that was logged.
struct KeptFiles {
  std::mutex mutex;
  std::map<fs::path, bool> warned;
};

KeptFiles& kept_files() {
  static KeptFiles* kept = new KeptFiles;  // lives as long as the process
  return *kept;
}

void set_aside(const fs::path& path) {
  if (files::move_aside(path, bad_path(path))) return;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec)) && !ec) return;  // nothing left to lose
  KeptFiles& kept = kept_files();
  std::lock_guard lock(kept.mutex);
  kept.warned.try_emplace(path, false);
}

void read_again(const fs::path& path) {
  KeptFiles& kept = kept_files();
  std::lock_guard lock(kept.mutex);
  kept.warned.erase(path);
}

// True when the save must leave the file as it is; says so in the log once per path.
bool kept_in_place(const fs::path& path) {
  KeptFiles& kept = kept_files();
  std::lock_guard lock(kept.mutex);
  auto it = kept.warned.find(path);
  if (it == kept.warned.end()) return false;
  if (!it->second) {
    log::warn(kTarget, "không lưu {}: tệp cũ không đọc được và không để riêng được — giữ nguyên tệp cũ",
              path.string());
    it->second = true;
  }
  return true;
}

// A decryption that needs the key this process lacks leaves the file for a later run.
bool leaves_in_place(const Error& error) {
  return error.kind() == ErrorKind::NotFound || error.kind() == ErrorKind::PermissionDenied;
}

}  // namespace

fs::path tmp_path(const fs::path& path) { return with_extension(path, "tmp"); }
fs::path bad_path(const fs::path& path) { return with_extension(path, "bad"); }

std::optional<std::string> read_state_file(const fs::path& path) {
  auto bytes = files::read_all(path);
  if (!bytes) {
    // Only a missing file is left alone. One that is there but refused (no read access, not a
    // regular file, too large) would otherwise be replaced by the next save.
    if (bytes.error().kind() != ErrorKind::NotFound) set_aside_unreadable(path, bytes.error());
    return std::nullopt;
  }
  read_again(path);
  // Without a key the file stays as it is, for a later run that has the key.
  auto plain = vault::decrypt(*bytes);
  if (!plain) {
    if (!leaves_in_place(plain.error())) set_aside_unreadable(path, plain.error());
    return std::nullopt;
  }
  return std::move(*plain);
}

void set_aside_unreadable(const fs::path& path, const Error& error) {
  log::warn(kTarget, "không giải mã được {}: {}", path.string(), error.chain_form());
  set_aside(path);
}

void set_aside_unparsable(const fs::path& path, std::string_view error) {
  log::warn(kTarget, "không đọc được {}: {}", path.string(), error);
  set_aside(path);
}

Result<void> write_state_file(const fs::path& path, std::string_view text) {
  auto failed = [](const fs::path& where, Error e) {
    return std::unexpected(std::move(e).context(fmt::format("không ghi được {}", where.string())));
  };
  if (auto made = files::create_dirs(path.parent_path()); !made) return failed(path.parent_path(), made.error());
  if (vault::must_keep_encrypted(path) || kept_in_place(path)) return {};
  fs::path tmp = tmp_path(path);
  if (auto written = files::write_all(tmp, vault::encrypt(text)); !written) return failed(tmp, written.error());
  if (auto moved = files::replace(tmp, path); !moved) return failed(path, moved.error());
  return {};
}

std::uint64_t day_of(std::int64_t unix_ms) {
  return unix_ms <= 0 ? 0 : static_cast<std::uint64_t>(unix_ms / kMsPerDay);
}

std::optional<std::string> read_quiet_text(const fs::path& path) {
  auto bytes = files::read_all(path);
  if (!bytes) return std::nullopt;
  auto plain = vault::decrypt(*bytes);
  if (!plain) {
    if (!leaves_in_place(plain.error())) keep_unreadable(path);
    return std::nullopt;
  }
  return unicode::lossy_utf8(*plain);
}

void keep_unreadable(const fs::path& path) {
  if (auto bytes = files::read_all(path)) (void)files::write_aside(*bytes, bad_path(path));
}

std::optional<std::string> read_downloads_text(const fs::path& data_dir) {
  return read_quiet_text(downloads_file(data_dir));
}

void keep_unreadable_downloads(const fs::path& data_dir) { keep_unreadable(downloads_file(data_dir)); }

void raise_to_at_least(std::atomic<std::uint64_t>& counter, std::uint64_t at_least) {
  std::uint64_t seen = counter.load();
  while (seen < at_least && !counter.compare_exchange_weak(seen, at_least)) {
  }
}

}  // namespace talvo_browser::core::paths
