#pragma once
// Encrypted state files and the per-user data key.
//
// The encrypted-file form is "QVRENC1", a 12-byte nonce, the AES-256-GCM ciphertext and the
// 16-byte tag (no associated data): 35 bytes more than the plain bytes. Bytes without the
// magic are plain and read back unchanged, so files written while no key was available stay
// readable. Byte buffers are held in std::string.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/result.h"

namespace talvo_browser::core::vault {

namespace fs = std::filesystem;

inline constexpr std::string_view kMagic = "QVRENC1";
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kOverhead = 7 + kNonceSize + kTagSize;

using Key = std::array<std::uint8_t, 32>;

// Fills the buffer from the system's random source, falling back to OpenSSL's generator;
// panics with "random numbers" when both fail.
void random_bytes(std::span<std::uint8_t> out);

// True when the bytes begin with the magic.
bool is_encrypted(std::string_view bytes);

// The encrypted-file form of the bytes under this key, with a fresh nonce.
std::string encrypt_with(const Key& key, std::string_view plain);

// Reads the form back under this key (or none). The checks run in this order: empty input
// (empty output), no magic (the input unchanged), no key (PermissionDenied "không có khoá mã
// hoá"), under 35 bytes (InvalidData "tệp mã hoá bị cắt ngắn"), tag mismatch (InvalidData
// "không giải mã được (tệp bị sửa hoặc khoá khác)"). No plain byte is returned unless the
// tag matches.
Result<std::string> decrypt_with(const std::optional<Key>& key, std::string_view bytes);

// The same with the process-wide key (loaded on first use): without a key, encrypt()
// returns the plain bytes.
std::string encrypt(std::string_view plain);
Result<std::string> decrypt(std::string_view bytes);
std::optional<Key> key();

// True when saving over this file now would lose its content: the file is in the encrypted
// form and this process has no key, so a save would replace it with plain data that the
// old content can never be recovered from. Logs a warning the first time for each path.
bool must_keep_encrypted(const fs::path& target);

// Encrypts the bytes and replaces the target through "<name>.tmp" beside it (the parent
// folder is created first). The target is never half-written. A target kept by
// must_keep_encrypted() is left alone and the call succeeds.
Result<void> write_file(const fs::path& target, std::string_view plain);

// Protects the data key for the current user only, so that vault.key is worthless to
// anyone else. Implemented by the platform (the desktop keyring, or file permissions).
class KeyProtector {
 public:
  virtual ~KeyProtector() = default;
  // The bytes to keep in vault.key.
  virtual Result<std::string> protect(const Key& key) = 0;
  // The key bytes back from what protect() gave (the caller checks the length).
  virtual Result<std::string> unprotect(std::string_view stored) = 0;
};

// The process-wide data key: loaded once, by the first user on any thread (other first users
// wait), then read without a lock. Never reloaded or changed while the process runs.
class VaultKey {
 public:
  // How the loader protects the key, the data directory that holds vault.key and the clock
  // its timing uses; set by the process entry before the first use (the protector and the
  // clock must outlive the process's use of the vault). Without a protector there is no key.
  static void configure(KeyProtector* protector, fs::path data_dir, const Clock& clock);
  // The key, or nullopt when the vault is off.
  static const std::optional<Key>& get();

  // Puts the cell in the loaded state with this key (or none).
  static void set_for_testing(std::optional<Key> key);
  // Puts the cell back in the not-loaded state, so that the next use runs the loader.
  static void unload_for_testing();
};

}  // namespace talvo_browser::core::vault
