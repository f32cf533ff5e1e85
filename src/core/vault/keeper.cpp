// Loading (or, the first time, making) the data key kept in vault.key.

#include <openssl/crypto.h>

#include <fmt/format.h>

#include "core/files.h"
#include "core/log/log.h"
#include "core/vault/keeper.h"

namespace talvo_browser::core::vault::keeper {
namespace {

constexpr std::string_view kTarget = "talvo_browser::core::vault";

// Wipes a copy of key material when it goes.
struct Wiped {
  std::string bytes;
  ~Wiped() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

Result<Key> open_existing(std::string stored_bytes, KeyProtector& protector) {
  Wiped stored{std::move(stored_bytes)};
  auto opened = protector.unprotect(stored.bytes);
  // The length is checked before the copy, which would otherwise run past the end of the
  // fixed-size key.
  if (opened && opened->size() == Key().size()) {
    Wiped bytes{std::move(*opened)};
    Key key;
    std::copy(bytes.bytes.begin(), bytes.bytes.end(), key.begin());
    return key;
  }
  // Bytes of the wrong length may still be key material, so they are wiped before the error is
  // returned.
  if (opened) OPENSSL_cleanse(opened->data(), opened->size());
  // "None" in the message means that the protector succeeded but gave the wrong length;
  // "Some(...)" carries the protector's own error.
  std::string detail = opened ? "None" : "Some(" + opened.error().chain_form() + ")";
  return fail(fmt::format("khoá mã hoá không mở được ({}) — giữ nguyên vault.key, không tạo khoá mới", detail));
}

Result<Key> create(const fs::path& data_dir, KeyProtector& protector) {
  Key key;
  random_bytes(key);
  auto stored = [&]() -> Result<void> {
    if (auto made = files::create_dirs(data_dir); !made) return made;
    auto protected_key = protector.protect(key);
    if (!protected_key) return std::unexpected(std::move(protected_key).error());
    Wiped blob{std::move(*protected_key)};
    fs::path file = data_dir / kKeyFile;
    fs::path tmp = file;
    tmp += ".tmp";
    // Written under the temporary name first, so a write that fails halfway never leaves a partial
    // vault.key.
    if (auto written = files::write_all(tmp, blob.bytes); !written) return written;
    return files::replace(tmp, file);
  }();
  if (!stored) {
    // A key that could not be stored is never handed out: data encrypted with it would be
    // unreadable once this process ends.
    OPENSSL_cleanse(key.data(), key.size());
    return std::unexpected(std::move(stored).error().context("không lưu được khoá mã hoá mới"));
  }
  return key;
}

Result<Key> obtain(const fs::path& data_dir, KeyProtector* protector) {
  if (protector == nullptr) return fail("không có cách bảo vệ khoá cho người dùng này");
  auto stored = files::read_all(data_dir / kKeyFile, kMaxKeyFileBytes);
  if (stored) return open_existing(std::move(*stored), *protector);
  // Only a missing file leads to a new key. Making one after, say, a permission error would
  // replace the key that existing data needs.
  if (stored.error().kind() == ErrorKind::NotFound) return create(data_dir, *protector);
  return std::unexpected(
      std::move(stored).error().context("không đọc được vault.key — giữ nguyên tệp, không tạo khoá mới"));
}

}  // namespace

std::optional<Key> load_or_create_key(const fs::path& data_dir, KeyProtector* protector,
                                      const Clock& clock) {
  // Monotonic time, so a change of the system clock cannot distort the logged duration.
  std::int64_t started = clock.monotonic_ms();
  log::info(kTarget, "khoá mã hoá: đang lấy");
  Result<Key> key = obtain(data_dir, protector);
  log::info(kTarget, "khoá mã hoá: xong sau {} ms ({})", clock.monotonic_ms() - started,
            key ? "có" : "lỗi");
  if (!key) {
    log::error(kTarget, "không lấy được khoá mã hoá dữ liệu: {} — dữ liệu được lưu không mã hoá",
               key.error().chain_form());
    // An empty result is not fatal here: as the log line says, the caller's data is then stored
    // unencrypted.
    return std::nullopt;
  }
  return *key;
}

}  // namespace talvo_browser::core::vault::keeper
