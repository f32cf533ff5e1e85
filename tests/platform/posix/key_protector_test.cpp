/*
 * Checks how UserKeyProtector turns a key into stored text and back, against an in-memory secret
 * store. Each test protects the same fixed key and then tries to read it, so a different outcome
 * comes from the store's state or from changed bytes, not from the key. The store can be switched
 * off or emptied between the two calls, which shows whether reading back depends on it.
 */
#include "platform/posix/key_protector.h"

#include <gtest/gtest.h>

#include <map>

#include "test_support.h"

namespace talvo_browser::platform::posix {
namespace {

using core::vault::Key;
using testing::LogCapture;

// Keeps two failures apart: a store that does not answer gives a plain error, while one that
// answers but lacks the id gives NotFound. The protector is handed its address, so a test declares
// it first and it outlives the protector.
class MemoryKeyring final : public SecretStore {
 public:
  Result<void> store(std::string_view id, std::string_view secret) override {
    if (!answers) return fail("no keyring");
    secrets[std::string(id)] = secret;
    return {};
  }
  Result<std::string> lookup(std::string_view id) override {
    if (!answers) return fail("no keyring");
    auto it = secrets.find(std::string(id));
    if (it == secrets.end()) return fail("none", ErrorKind::NotFound);
    return it->second;
  }
  bool answers = true;
  std::map<std::string, std::string> secrets;
};

Key sample_key() {
  Key k;
  // Yields 1, 8, 15 and so on. As 7 shares no factor with 256, no value repeats within 256 bytes,
  // so a swapped or shifted byte shows up in a comparison.
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return k;
}

// The length is passed along because a key is raw bytes: a zero among them would otherwise end the
// string early.
std::string as_text(const Key& k) { return std::string(reinterpret_cast<const char*>(k.data()), k.size()); }

TEST(PosixKeyProtector, WithAKeyringTheFileHoldsOnlyASealedKey) {
  MemoryKeyring keyring;
  UserKeyProtector protector(&keyring);
  LogCapture log;
  auto stored = protector.protect(sample_key());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->find(as_text(sample_key())), std::string::npos);
  EXPECT_EQ(keyring.secrets.size(), 1u);
  EXPECT_EQ(protector.unprotect(*stored).value(), as_text(sample_key()));
  EXPECT_TRUE(log.lines().empty());

  // Without the keyring's secret the file is worthless, and it stays so.
  keyring.answers = false;
  EXPECT_FALSE(protector.unprotect(*stored));
  keyring.answers = true;
  // Unlike the switched-off store, an emptied one still answers, and its NotFound has to reach the
  // caller unchanged.
  keyring.secrets.clear();
  auto missing = protector.unprotect(*stored);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
  EXPECT_FALSE(UserKeyProtector(nullptr).unprotect(*stored));
}

TEST(PosixKeyProtector, WithoutAKeyringOnlyFilePermissionsProtectTheKeyAndTheLogSaysSo) {
  MemoryKeyring keyring;
  keyring.answers = false;
  for (SecretStore* ring : {static_cast<SecretStore*>(&keyring), static_cast<SecretStore*>(nullptr)}) {
    UserKeyProtector protector(ring);
    // A new capture for each round, so the warning from the first store cannot satisfy the check
    // for the second.
    LogCapture log;
    auto stored = protector.protect(sample_key());
    ASSERT_TRUE(stored);
    EXPECT_EQ(protector.unprotect(*stored).value(), as_text(sample_key()));
    bool warned = false;
    for (const auto& line : log.lines()) {
      warned |= line.level == core::log::Level::Warn &&
                line.message.find("chỉ được bảo vệ bằng quyền truy cập tệp") != std::string::npos;
    }
    EXPECT_TRUE(warned);
  }
}

TEST(PosixKeyProtector, UnknownOrDamagedFilesAreRefused) {
  MemoryKeyring keyring;
  UserKeyProtector protector(&keyring);
  std::string sealed = protector.protect(sample_key()).value();
  std::string bent = sealed;
  // Flipping the lowest bit of the last byte keeps the length, so a length check alone would not
  // notice it.
  bent.back() = static_cast<char>(bent.back() ^ 1);
  for (const std::string& stored : {std::string("garbage"), std::string("TVKS1short"), bent,
                                    sealed.substr(0, 5 + 32) + "plain key bytes"}) {
    EXPECT_FALSE(protector.unprotect(stored)) << stored;
  }
}

}  // namespace
}  // namespace talvo_browser::platform::posix
