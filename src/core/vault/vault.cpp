/*
 * Turns state files into their AES-256-GCM form and back, and holds the one key per process used
 * for it. A save goes from write_file() through must_keep_encrypted() and encrypt() into a
 * temporary file that then replaces the target; a read goes through decrypt(). Both take the key
 * from VaultKey::get(), which runs the loader on first use and keeps the outcome, a missing key
 * included. VaultKey::configure() has to come before that first use, because the loader works from
 * what it stored.
 */
#include "core/vault/vault.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <set>

#include "core/files.h"
#include "core/log/log.h"
#include "core/log/panic.h"
#include "core/vault/keeper.h"

namespace talvo_browser::core::vault {
namespace {

constexpr std::string_view kTarget = "talvo_browser::core::vault";
// Offset of the ciphertext: 7 magic bytes and the 12-byte nonce, so 19.
constexpr std::size_t kHeader = 7 + kNonceSize;
// Beyond this GCM's counter would wrap (a limit no state file comes near).
constexpr std::uint64_t kMaxPlain = std::uint64_t{1} << 36;

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

auto* as_bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }
auto* as_bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// getrandom() may deliver fewer bytes than asked or be interrupted by a signal, so the loop
// advances by what came and retries on EINTR. Any other error gives false, with the buffer
// possibly part filled.
bool system_random(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Runs the cipher over the input in pieces that fit the library's int lengths.
bool update_all(EVP_CIPHER_CTX* ctx, bool encrypting, const unsigned char* in, std::size_t len,
                unsigned char* out) {
  while (len > 0) {
    int piece = static_cast<int>(std::min<std::size_t>(len, INT_MAX / 2));
    int written = 0;
    int ok = encrypting ? EVP_EncryptUpdate(ctx, out, &written, in, piece)
                        : EVP_DecryptUpdate(ctx, out, &written, in, piece);
    if (ok != 1) return false;
    in += piece;
    out += written;
    len -= static_cast<std::size_t>(piece);
  }
  return true;
}

// The state behind VaultKey. Writes happen under the mutex; `loaded` turns true last, with release
// order, so a thread that sees it true may read `key` without the lock.
struct Cell {
  std::mutex mutex;
  std::atomic<bool> loaded{false};
  std::optional<Key> key;
  KeyProtector* protector = nullptr;
  fs::path data_dir;
  const Clock* clock = nullptr;
};

Cell& cell() {
  static Cell c;
  return c;
}

}  // namespace

void random_bytes(std::span<std::uint8_t> out) {
  if (out.empty() || system_random(out)) return;
  if (out.size() <= INT_MAX && RAND_bytes(out.data(), static_cast<int>(out.size())) == 1) return;
  panic("random numbers");
}

bool is_encrypted(std::string_view bytes) { return bytes.starts_with(kMagic); }

std::string encrypt_with(const Key& key, std::string_view plain) {
  if (plain.size() > kMaxPlain) panic("encrypt");
  // Sized once for the whole form and filled in place: 10 plain bytes give 45, with the nonce at
  // 7, the ciphertext at 19 and the tag at 29.
  std::string out(kOverhead + plain.size(), '\0');
  out.replace(0, kMagic.size(), kMagic);
  auto* nonce = as_bytes(out) + kMagic.size();
  // GCM loses its protection when a nonce repeats under the same key, so each call draws a new
  // one.
  random_bytes({nonce, kNonceSize});
  Ctx ctx(EVP_CIPHER_CTX_new());
  int tail = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
      !update_all(ctx.get(), true, as_bytes(plain), plain.size(), as_bytes(out) + kHeader) ||
      EVP_EncryptFinal_ex(ctx.get(), as_bytes(out) + kHeader + plain.size(), &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                          as_bytes(out) + kHeader + plain.size()) != 1) {
    panic("encrypt");
  }
  return out;
}

Result<std::string> decrypt_with(const std::optional<Key>& key, std::string_view bytes) {
  if (bytes.empty()) return std::string();
  if (!is_encrypted(bytes)) return std::string(bytes);
  if (!key) return fail("không có khoá mã hoá", ErrorKind::PermissionDenied);
  if (bytes.size() < kOverhead) return fail("tệp mã hoá bị cắt ngắn", ErrorKind::InvalidData);
  // The length check above keeps this from wrapping. Exactly 35 bytes give n = 0: an empty text
  // whose tag is still checked.
  std::size_t n = bytes.size() - kOverhead;
  std::string tag(bytes.substr(kHeader + n, kTagSize));
  std::string plain(n, '\0');
  Ctx ctx(EVP_CIPHER_CTX_new());
  int tail = 0;
  // The final step compares the tag in constant time; until it passes, nothing leaves.
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(),
                                      as_bytes(bytes) + kMagic.size()) == 1 &&
            update_all(ctx.get(), false, as_bytes(bytes) + kHeader, n, as_bytes(plain)) &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, as_bytes(tag)) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), as_bytes(plain) + n, &tail) == 1;
  if (!ok) {
    // Decryption fills the buffer before the tag is compared, so on failure it may hold unverified
    // text and is wiped.
    OPENSSL_cleanse(plain.data(), plain.size());
    return fail("không giải mã được (tệp bị sửa hoặc khoá khác)", ErrorKind::InvalidData);
  }
  return plain;
}

std::string encrypt(std::string_view plain) {
  const auto& k = VaultKey::get();
  return k ? encrypt_with(*k, plain) : std::string(plain);
}

Result<std::string> decrypt(std::string_view bytes) {
  return decrypt_with(VaultKey::get(), bytes);
}

std::optional<Key> key() { return VaultKey::get(); }

bool must_keep_encrypted(const fs::path& target) {
  if (VaultKey::get()) return false;
  if (!is_encrypted(files::read_prefix(target, kMagic.size()))) return false;
  static std::mutex mutex;
  static std::set<fs::path> warned;
  std::lock_guard lock(mutex);
  // insert() reports true only for a path not yet in the set, which limits the warning to one per
  // path; the lock is there because threads share the set.
  if (warned.insert(target).second) {
    log::warn(kTarget, "không lưu {}: tệp đang ở dạng mã hoá mà phiên này không có khoá mã hoá — giữ nguyên tệp cũ",
              target.string());
  }
  return true;
}

Result<void> write_file(const fs::path& target, std::string_view plain) {
  if (auto made = files::create_dirs(target.parent_path()); !made) return made;
  // Has to come before the write: without a key encrypt() gives plain bytes, and those would
  // replace the encrypted file.
  if (must_keep_encrypted(target)) return {};
  fs::path tmp = target;
  tmp += ".tmp";
  // Only the final replace() touches the target, so a failure here leaves its old content in
  // place. For "a.json" the temporary file is "a.json.tmp".
  if (auto written = files::write_all(tmp, encrypt(plain)); !written) return written;
  return files::replace(tmp, target);
}

// Only stores the settings. Once the key is loaded, a later call does not change what get()
// returns.
void VaultKey::configure(KeyProtector* protector, fs::path data_dir, const Clock& clock) {
  std::lock_guard lock(cell().mutex);
  cell().protector = protector;
  cell().data_dir = std::move(data_dir);
  cell().clock = &clock;
}

const std::optional<Key>& VaultKey::get() {
  Cell& c = cell();
  if (!c.loaded.load(std::memory_order_acquire)) {
    std::lock_guard lock(c.mutex);
    // Checked again under the lock, since another thread may have loaded the key while this one
    // waited. The loader runs with the mutex held, so it must not call back into VaultKey. An
    // empty result counts as loaded and is not tried again.
    if (!c.loaded.load(std::memory_order_relaxed)) {
      c.key = keeper::load_or_create_key(c.data_dir, c.protector, c.clock ? *c.clock : system_clock());
      c.loaded.store(true, std::memory_order_release);
    }
  }
  return c.key;
}

void VaultKey::set_for_testing(std::optional<Key> key) {
  std::lock_guard lock(cell().mutex);
  cell().key = key;
  cell().loaded.store(true, std::memory_order_release);
}

// Clears the very optional that get() hands out by reference, so no other thread may be reading
// the key meanwhile.
void VaultKey::unload_for_testing() {
  std::lock_guard lock(cell().mutex);
  cell().key.reset();
  cell().loaded.store(false, std::memory_order_release);
}

}  // namespace talvo_browser::core::vault
