/*
 * Checks the encrypted format, the order in which decryption rejects input, and how files are
 * written with and without a key. encrypt_with and decrypt_with take the key as an argument, while
 * encrypt, decrypt and write_file use the process-wide one, which the fixture sets and then
 * unloads after each test. Input without the magic prefix counts as plain text and comes back
 * unchanged, so files stored before there was a key stay readable.
 */
#include "core/vault/vault.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace talvo_browser::core::vault {
namespace {

using testing::LogCapture;
using testing::TempDir;

Key key_of(std::uint8_t fill) {
  Key k;
  k.fill(fill);
  return k;
}

// Puts the process-wide key in a known state for one test.
class VaultTest : public ::testing::Test {
 protected:
  // An empty optional means "loaded, and there is no key". That differs from the unloaded state
  // that TearDown restores, in which the next use loads again.
  void use_key(std::optional<Key> key) { VaultKey::set_for_testing(key); }
  void TearDown() override { VaultKey::unload_for_testing(); }
};

TEST_F(VaultTest, EncryptedFormRoundTripsWithAFreshNonce) {
  Key k = key_of(7);
  std::string empty = encrypt_with(k, "");
  // 7 bytes of magic and 28 for nonce and tag. The text adds its own length, so the 12-byte one
  // below gives 47.
  EXPECT_EQ(empty.size(), 35u);
  EXPECT_TRUE(empty.starts_with("QVRENC1"));
  EXPECT_EQ(decrypt_with(k, empty).value(), "");

  std::string a = encrypt_with(k, "{\n  \"a\": 1\n}"), b = encrypt_with(k, "{\n  \"a\": 1\n}");
  EXPECT_EQ(a.size(), 12u + 35u);
  // Same key and same text: only a new nonce for each call makes the results differ.
  EXPECT_NE(a, b);
  EXPECT_EQ(decrypt_with(k, a).value(), "{\n  \"a\": 1\n}");
  EXPECT_EQ(decrypt_with(k, b).value(), "{\n  \"a\": 1\n}");
}

TEST_F(VaultTest, DecryptChecksRunInOrder) {
  const std::string magic_only = "QVRENC1";
  struct Case {
    const char* name;
    std::string input;
    bool with_key;
    std::optional<std::string> plain;  // or the error below
    std::string message;
    ErrorKind kind = ErrorKind::Other;
  };
  // The magic is looked for first, so plain input needs no key. Then comes the key, then the
  // length, then the tag: the bare magic without a key reports the missing key, though it is also
  // too short. 34 bytes are cut short, while 35 are enough to reach the tag.
  const Case cases[] = {
      {"empty", "", true, "", ""},
      {"empty without key", "", false, "", ""},
      {"six bytes", "QVRENC", true, "QVRENC", ""},
      {"no magic", "{\"a\":1}", true, "{\"a\":1}", ""},
      {"no magic, no key", "{\"a\":1}", false, "{\"a\":1}", ""},
      {"magic, no key", magic_only, false, std::nullopt, "không có khoá mã hoá", ErrorKind::PermissionDenied},
      {"magic alone", magic_only, true, std::nullopt, "tệp mã hoá bị cắt ngắn", ErrorKind::InvalidData},
      {"34 bytes", magic_only + std::string(27, 'x'), true, std::nullopt, "tệp mã hoá bị cắt ngắn",
       ErrorKind::InvalidData},
      {"35 bytes of nonsense", magic_only + std::string(28, 'x'), true, std::nullopt,
       "không giải mã được (tệp bị sửa hoặc khoá khác)", ErrorKind::InvalidData},
  };
  for (const auto& c : cases) {
    auto got = decrypt_with(c.with_key ? std::optional(key_of(1)) : std::nullopt, c.input);
    if (c.plain) {
      ASSERT_TRUE(got) << c.name << ": " << got.error().message();
      EXPECT_EQ(*got, *c.plain) << c.name;
    } else {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error().message(), c.message) << c.name;
      EXPECT_EQ(got.error().kind(), c.kind) << c.name;
    }
  }
}

TEST_F(VaultTest, AnyChangedByteOrAnotherKeyFailsTheTag) {
  Key k = key_of(3);
  const std::string sealed = encrypt_with(k, "history bytes");
  // Starts after the magic, because a change there would turn the input into plain text and return
  // it without an error. The 13-byte text seals to 48 bytes, so bytes 7 to 47 are each tried.
  for (std::size_t i = 7; i < sealed.size(); ++i) {
    std::string bent = sealed;
    bent[i] = static_cast<char>(bent[i] ^ 0x01);
    auto got = decrypt_with(k, bent);
    ASSERT_FALSE(got) << "byte " << i;
    EXPECT_EQ(got.error().message(), "không giải mã được (tệp bị sửa hoặc khoá khác)");
  }
  EXPECT_FALSE(decrypt_with(key_of(4), sealed));
}

TEST_F(VaultTest, WithoutAKeyEncryptIsPlain) {
  use_key(std::nullopt);
  EXPECT_EQ(encrypt("plain"), "plain");
  EXPECT_FALSE(key());
  use_key(key_of(9));
  EXPECT_EQ(decrypt(encrypt("secret")).value(), "secret");
  EXPECT_EQ(key(), key_of(9));
}

TEST_F(VaultTest, WriteFileReplacesThroughATemporaryFile) {
  TempDir tmp;
  use_key(key_of(5));
  fs::path target = tmp / "Profiles" / "p1" / "history.sqlite";
  // Neither parent folder exists, so write_file has to create them.
  ASSERT_TRUE(write_file(target, "db image"));
  EXPECT_FALSE(fs::exists(tmp / "Profiles" / "p1" / "history.sqlite.tmp"));
  std::string stored = testing::read_file(target);
  EXPECT_TRUE(is_encrypted(stored));
  EXPECT_EQ(decrypt(stored).value(), "db image");

  // A failed write leaves the target as it was.
  testing::write_file(tmp / "icon.img", "old");
  // A folder under the temporary name makes the write fail before the target is touched.
  fs::create_directories(tmp / "icon.img.tmp");
  EXPECT_FALSE(write_file(tmp / "icon.img", "new"));
  EXPECT_EQ(testing::read_file(tmp / "icon.img"), "old");
  testing::write_file(tmp / "file", "");
  EXPECT_FALSE(write_file(tmp / "file" / "below.img", "x"));
}

TEST_F(VaultTest, WithoutAKeyAnEncryptedFileIsNeverSavedOver) {
  TempDir tmp;
  const std::string sealed = encrypt_with(key_of(6), "old history");
  testing::write_file(tmp / "history.sqlite", sealed);
  testing::write_file(tmp / "plain.json", "{}");
  use_key(std::nullopt);
  LogCapture log;
  // Reports success although nothing is written. Without the key the old content can't be read now
  // but may be later, and saving plain data over it would destroy it.
  EXPECT_TRUE(write_file(tmp / "history.sqlite", "new"));
  EXPECT_TRUE(write_file(tmp / "history.sqlite", "newer"));
  EXPECT_EQ(testing::read_file(tmp / "history.sqlite"), sealed);
  // The second write is skipped without another warning, so repeated saves don't fill the log.
  ASSERT_EQ(log.lines().size(), 1u);  // once per file
  EXPECT_EQ(log.lines()[0].level, log::Level::Warn);
  EXPECT_NE(log.lines()[0].message.find("history.sqlite"), std::string::npos);

  // A plain file has nothing to lose.
  EXPECT_TRUE(write_file(tmp / "plain.json", "{\"a\":1}"));
  EXPECT_EQ(testing::read_file(tmp / "plain.json"), "{\"a\":1}");
}

}  // namespace
}  // namespace talvo_browser::core::vault
