#include "core/paths/store.h"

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

void set_aside(const fs::path& path) { (void)files::move_aside(path, bad_path(path)); }

void give_up_undecryptable(const fs::path& path, const Error& error) {
  log::warn(kTarget, "không giải mã được {}: {}", path.string(), error.chain_form());
  set_aside(path);
}

bool leaves_in_place(const Error& error) {
  return error.kind() == ErrorKind::NotFound || error.kind() == ErrorKind::PermissionDenied;
}

}  // namespace

fs::path tmp_path(const fs::path& path) { return with_extension(path, "tmp"); }
fs::path bad_path(const fs::path& path) { return with_extension(path, "bad"); }

std::optional<std::string> read_state_file(const fs::path& path) {
  auto bytes = files::read_all(path);
  if (!bytes) {
    if (!leaves_in_place(bytes.error())) give_up_undecryptable(path, bytes.error());
    return std::nullopt;
  }
  // Without a key the file stays as it is, for a later run that has the key.
  auto plain = vault::decrypt(*bytes);
  if (!plain) {
    if (!leaves_in_place(plain.error())) give_up_undecryptable(path, plain.error());
    return std::nullopt;
  }
  return std::move(*plain);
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
  if (vault::must_keep_encrypted(path)) return {};
  fs::path tmp = tmp_path(path);
  if (auto written = files::write_all(tmp, vault::encrypt(text)); !written) return failed(tmp, written.error());
  if (auto moved = files::replace(tmp, path); !moved) return failed(path, moved.error());
  return {};
}

std::uint64_t day_of(std::int64_t unix_ms) {
  return unix_ms <= 0 ? 0 : static_cast<std::uint64_t>(unix_ms / kMsPerDay);
}

std::optional<std::string> read_downloads_text() {
  auto bytes = files::read_all(downloads_file());
  if (!bytes) return std::nullopt;
  auto plain = vault::decrypt(*bytes);
  if (!plain) {
    if (!leaves_in_place(plain.error())) keep_unreadable_downloads();
    return std::nullopt;
  }
  return unicode::lossy_utf8(*plain);
}

void keep_unreadable_downloads() {
  fs::path file = downloads_file();
  if (auto bytes = files::read_all(file)) (void)files::write_aside(*bytes, bad_path(file));
}

void raise_to_at_least(std::atomic<std::uint64_t>& counter, std::uint64_t at_least) {
  std::uint64_t seen = counter.load();
  while (seen < at_least && !counter.compare_exchange_weak(seen, at_least)) {
  }
}

}  // namespace talvo_browser::core::paths
