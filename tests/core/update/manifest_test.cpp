/*
 * Tests the update manifest from its parts up to the whole check: version parsing, the file name
 * rule, the byte string that gets signed, and the strict signature test. validate_manifest() ties
 * these together, taking the JSON body and a base64 public key and returning either the manifest
 * or an error whose exact text is compared. Most cases start from sample(), are signed by a
 * TestSigner and turned into JSON by manifest_json(). Whether a change is made before or after
 * signing decides which check it reaches.
 */
#include "core/update/manifest.h"

#include <gtest/gtest.h>

#include "core/base64/base64.h"
#include "core/hex.h"
#include "core/update/signature.h"
#include "signing.h"

namespace talvo_browser::core::update {
namespace {

using testing::manifest_json;
using testing::TestSigner;

const std::string kDigest(64, 'a');

// A valid but unsigned manifest. One digest is in upper case, so signing it also exercises the
// conversion to lower case.
Manifest sample() {
  Manifest m;
  m.version = "1.2.0";
  m.date = "2025-01-31";
  m.notes = "Sửa lỗi";
  m.files = {{"Talvo Browser.exe", "https://example.com/a", 15251968, std::string(64, 'A')},
             {"LICENSE.txt", "https://example.com/b", 10, kDigest}};
  return m;
}

TEST(UpdateVersion, ParsesAndCompares) {
  // Missing parts count as zero, and anything from the first '-' or '+' is dropped, which leaves
  // "-1" and "+1" with nothing to parse. Surrounding white space, Unicode kinds included, and
  // leading v's of either case are skipped, but a space inside is an error. Each part must fit 64
  // bits: 18446744073709551615 is the largest accepted, one more is refused.
  const std::pair<std::string, std::optional<Version>> cases[] = {
      {"2.0", Version{2, 0, 0}},
      {"v1.2.3-beta.1", Version{1, 2, 3}},
      {"  vV1.2+build.7 ", Version{1, 2, 0}},
      {"\u00a01\u3000", Version{1, 0, 0}},
      {"18446744073709551615.0.1", Version{18446744073709551615ull, 0, 1}},
      {"18446744073709551616", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"1..2", std::nullopt},
      {"1.x", std::nullopt},
      {"-1", std::nullopt},
      {"1.", std::nullopt},
      {"+1", std::nullopt},
      {"", std::nullopt},
      {"v", std::nullopt},
      {"1 .2", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_version(text), want) << text;

  // Parts compare as numbers, so 1.10.0 is newer than 1.9.9. If either side does not parse the
  // answer is false, so an unreadable version never counts as an update.
  const std::tuple<std::string, std::string, bool> newer[] = {
      {"1.10.0", "1.9.9", true}, {"1.2", "1.2.0", false}, {"abc", "1.0", false},
      {"1.0", "abc", false},     {"0.1.30", "0.1.29", true}, {"0.1.28", "0.1.29", false},
  };
  for (const auto& [candidate, reference, want] : newer) {
    EXPECT_EQ(version_is_newer(candidate, reference), want) << candidate << " vs " << reference;
  }
  // The name is built from the parsed version, so "v1.2" and "1.2.0" share one staging name.
  EXPECT_EQ(staging_name("v1.2"), "1.2.0");
  EXPECT_EQ(staging_name("nope"), "unknown");
}

TEST(UpdateFileName, Rule) {
  // Windows reserves device names whatever extension follows, so the part before the first dot is
  // what counts, without regard to case or a trailing space: "NUL.tar.exe" and "con .exe" are
  // refused. COM and LPT are reserved only with a single digit, so COM10 passes. The length limit
  // includes the extension: 60 + 4 = 64 characters pass, 65 do not.
  const std::pair<std::string, bool> cases[] = {
      {"Talvo Browser.exe", true}, {"LICENSE.txt", true},     {"codec-1_2.dll", true},
      {"COM10.dll", true},         {"COM.dll", true},         {"LPTX.exe", true},
      {"a.DLL", true},             {".hidden.exe", false},    {"a..b.exe", false},
      {"app.exe ", false},         {" app.exe", false},       {"app", false},
      {"app.zip", false},          {"dir\\app.exe", false},   {"dir/app.exe", false},
      {"ứng dụng.exe", false},     {"CON.exe", false},        {"con .exe", false},
      {"NUL.tar.exe", false},      {"COM1.dll", false},       {"lpt9.txt", false},
      {"app.exe.", false},         {"", false},               {std::string(60, 'a') + ".exe", true},
      {std::string(61, 'a') + ".exe", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(is_allowed_file_name(name), want) << name;
}

TEST(UpdateSignedMessage, IsTheWorkedExampleAndIgnoresFileOrder) {
  Manifest m = sample();
  m.files.resize(1);
  // After the heading, each value is written as its length, a colon, the value and a line break.
  // Lengths are UTF-8 bytes, not characters: "Sửa lỗi" has 7 characters but 11 bytes. "1:1" is the
  // number of files. The stated lengths keep a value that contains a line break from passing as
  // two fields.
  std::string want = "talvo-update/1\n5:1.2.0\n10:2025-01-31\n11:Sửa lỗi\n1:1\n17:Talvo Browser.exe\n8:15251968\n64:" +
                     std::string(64, 'a') + "\n21:https://example.com/a\n";
  EXPECT_EQ(signed_message(m), want);

  // Byte order of the names, a shorter name first on a common prefix.
  Manifest two;
  two.version = "1";
  two.files = {{"ab.dll", "https://x/2", 2, kDigest}, {"a.dll", "https://x/1", 1, kDigest},
               {"B.dll", "https://x/3", 3, kDigest}};
  // Bytes are compared as they are, so 'B' (0x42) sorts before 'a' (0x61), and "a.dll" before
  // "ab.dll" because '.' (0x2E) is below 'b'.
  std::string message = signed_message(two);
  EXPECT_LT(message.find("5:B.dll"), message.find("5:a.dll"));
  EXPECT_LT(message.find("5:a.dll"), message.find("6:ab.dll"));
  std::swap(two.files[0], two.files[2]);
  EXPECT_EQ(signed_message(two), message);
  EXPECT_EQ(two.files[0].name, "B.dll");  // the manifest itself keeps its order
}

TEST(UpdateManifest, AcceptsASignedManifestAndRefusesEachFaultWithItsText) {
  TestSigner signer;
  const std::string key = signer.public_key();
  Manifest good = signer.signed_copy(sample());
  auto accepted = validate_manifest(manifest_json(good), key);
  ASSERT_TRUE(accepted) << accepted.error().chain_form();
  EXPECT_EQ(*accepted, good);

  // Applies the change before signing, so the signature matches the altered manifest and the
  // refusal has to come from the check on the field itself.
  auto edit = [&](auto change) {
    Manifest m = sample();
    change(m);
    return manifest_json(signer.signed_copy(m));
  };
  std::string files17;
  {
    Manifest m = sample();
    m.files.clear();
    // Every entry is valid and has a name of its own, so the count of 17 is the one thing left to
    // refuse.
    for (int i = 0; i < 17; ++i) m.files.push_back({"f" + std::to_string(i) + ".dll", "https://x/", 1, kDigest});
    files17 = manifest_json(signer.signed_copy(m));
  }
  std::string notes_edited = manifest_json(good);
  // Changes the notes after signing, so the JSON is well formed and only the signature is wrong.
  // The search needs manifest_json() to write the notes unescaped; if the text were not found,
  // replace() would throw.
  notes_edited.replace(notes_edited.find("Sửa lỗi"), std::string("Sửa lỗi").size(), "Sửa lỗi!");
  std::string no_signature = manifest_json(sample());
  std::string sig_text = good.signature;
  // The two characters backslash and n form a JSON escape, so the parsed signature contains a real
  // line break.
  std::string broken_sig = sig_text.substr(0, 40) + "\\n" + sig_text.substr(40);
  Manifest with_short_sig = good;
  // One byte short of the 64 that an Ed25519 signature has; the base64 itself is valid.
  with_short_sig.signature = base64::encode(std::string(63, 'x'));
  std::string short_sig = manifest_json(with_short_sig);

  // Each body is paired with the full error text, so wording and column numbers are part of the
  // contract. The empty file list comes without a signature and still gets the list error, which
  // shows that the list is checked before the signature. Names are compared without regard to case
  // when looking for duplicates, while the address must start with "https" in lower case.
  const std::pair<std::string, std::string> cases[] = {
      {"{", "thông tin bản mới không đúng định dạng: EOF while parsing an object at line 1 column 1"},
      {R"({"version":"1","files":[]})", "danh sách file cập nhật không hợp lệ"},
      {R"({"version":"1"})", "thông tin bản mới không đúng định dạng: missing field `files` at line 1 column 15"},
      {R"({"version":"1","version":"2","files":[]})",
       "thông tin bản mới không đúng định dạng: duplicate field `version` at line 1 column 24"},
      {files17, "danh sách file cập nhật không hợp lệ"},
      {edit([](Manifest& m) { m.version = "1.2.3.4"; }), "số phiên bản không hợp lệ: 1.2.3.4"},
      // Manifest order: the first entry's bad name is reported before the second's size.
      {edit([](Manifest& m) {
         m.files[0].name = "app.zip";
         m.files[1].size = 0;
       }),
       "tên file không được phép: app.zip"},
      {edit([](Manifest& m) { m.files[1].name = "talvo browser.EXE"; }), "file trùng tên: talvo browser.EXE"},
      {edit([](Manifest& m) { m.files[1].size = 0; }), "kích thước file không hợp lệ: LICENSE.txt"},
      {edit([](Manifest& m) { m.files[1].size = 536870913; }), "kích thước file không hợp lệ: LICENSE.txt"},
      {edit([](Manifest& m) { m.files[1].sha256 = std::string(63, 'a'); }), "mã SHA-256 không hợp lệ: LICENSE.txt"},
      {edit([](Manifest& m) { m.files[1].sha256 = std::string(63, 'a') + "g"; }),
       "mã SHA-256 không hợp lệ: LICENSE.txt"},
      {edit([](Manifest& m) { m.files[1].url = "http://example.com/b"; }),
       "địa chỉ tải phải là https: http://example.com/b"},
      {edit([](Manifest& m) { m.files[1].url = "HTTPS://example.com/b"; }),
       "địa chỉ tải phải là https: HTTPS://example.com/b"},
      {no_signature, "bản cập nhật không có chữ ký hợp lệ"},
      {short_sig, "bản cập nhật không có chữ ký hợp lệ"},
      {notes_edited, "chữ ký bản cập nhật không khớp — đã bỏ qua"},
  };
  // A body that is wrongly accepted ends the test here, before error() is called on a result that
  // holds no error.
  for (const auto& [body, want] : cases) {
    auto r = validate_manifest(body, key);
    ASSERT_FALSE(r) << want;
    EXPECT_EQ(r.error().chain_form(), want);
  }
  // Fields the signature does not cover may change (edit() re-signs, so sign by hand).
  std::string with_break = manifest_json(good);
  with_break.replace(with_break.find(sig_text), sig_text.size(), broken_sig);
  EXPECT_EQ(validate_manifest(with_break, key).error().chain_form(), "bản cập nhật không có chữ ký hợp lệ");
  // Even a space in front of the signature is refused; it is not trimmed before decoding.
  std::string with_space = manifest_json(good);
  with_space.replace(with_space.find(sig_text), sig_text.size(), " " + sig_text);
  EXPECT_EQ(validate_manifest(with_space, key).error().chain_form(), "bản cập nhật không có chữ ký hợp lệ");

  // Upper-case digits pass and are signed in lower case; 536,870,912 bytes is allowed.
  Manifest upper = sample();
  upper.files[1].size = 536870912;
  upper.files[1].sha256 = std::string(64, 'F');
  EXPECT_TRUE(validate_manifest(manifest_json(signer.signed_copy(upper)), key));
  // Another key never verifies it.
  TestSigner other;
  // The other key is well formed, so the error is a mismatch and not the one for an invalid key.
  EXPECT_EQ(validate_manifest(manifest_json(good), other.public_key()).error().chain_form(),
            "chữ ký bản cập nhật không khớp — đã bỏ qua");
}

TEST(UpdateManifest, SizeCapIsCheckedBeforeReading) {
  TestSigner signer;
  std::string body = manifest_json(signer.signed_copy(sample()));
  // JSON allows white space after the closing brace, so padding brings the body to exactly the cap
  // without changing its meaning. The body must be shorter than the cap, or the unsigned
  // subtraction would wrap round.
  std::string at_cap = body + std::string(kMaxManifestBytes - body.size(), ' ');
  EXPECT_TRUE(validate_manifest(at_cap, signer.public_key()));
  auto over = validate_manifest(at_cap + " ", signer.public_key());
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "đọc thông tin bản mới");
}

TEST(UpdateManifest, KeyMustBeACanonicalCurvePoint) {
  TestSigner signer;
  std::string body = manifest_json(signer.signed_copy(sample()));
  std::string p_bytes = *hex::decode("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
  // Each key breaks one rule while the body stays valid, so the refusal comes from the key. A
  // 32-byte key takes 43 base64 characters and one '='. Those 43 carry 258 bits for 256 bits of
  // key, so the last two must be zero; 'N' is 13, binary 001101, and leaves 01 there.
  const std::string bad_keys[] = {
      "",
      signer.public_key().substr(0, 43),                    // no padding
      signer.public_key() + "\n",                           // a line break
      base64::encode(std::string(31, 'a')),                 // 31 bytes
      "AgAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",       // y = 2 is not on the curve
      base64::encode(p_bytes),                              // y = p, not below the prime
      "AQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAIA=",       // x = 0 with the sign bit
      std::string(kUpdatePublicKey).substr(0, 42) + "N=",   // bits left over after the padding
  };
  for (const auto& key : bad_keys) {
    auto r = validate_manifest(body, key);
    ASSERT_FALSE(r) << key;
    EXPECT_EQ(r.error().chain_form(), "khoá công khai cập nhật không hợp lệ") << key;
  }
  EXPECT_EQ(kUpdatePublicKey.size(), 44u);
  // Shows that the built-in key passes the checks that refuse the ones above.
  EXPECT_TRUE(is_curve_point(*base64::decode(kUpdatePublicKey)));
}

// The eight points of small order, as libsodium lists their encodings (sign bit clear).
std::vector<std::string> small_order_encodings() {
  // Little-endian y coordinates. The last two are not reduced modulo p and name the same points as
  // y = 0 and y = 1, so comparing only against the reduced forms would miss them.
  const char* hexes[] = {
      "0000000000000000000000000000000000000000000000000000000000000000",  // order 4
      "0100000000000000000000000000000000000000000000000000000000000000",  // identity
      "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",  // order 8
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",  // order 8
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // order 2
      "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // y = p: 0
      "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // y = p + 1: identity
  };
  std::vector<std::string> out;
  for (const char* h : hexes) {
    std::string bytes = *hex::decode(h);
    out.push_back(bytes);
    // The top bit of the last byte holds the sign of x. Adding each y with that bit set turns the
    // 7 entries into 14.
    bytes[31] = static_cast<char>(bytes[31] | 0x80);
    out.push_back(bytes);
  }
  return out;
}

TEST(UpdateSignature, SmallOrderKeysAndRNeverVerify) {
  for (const auto& encoded : small_order_encodings()) EXPECT_TRUE(has_small_order(encoded)) << hex::encode(encoded);
  TestSigner signer;
  std::string key = *base64::decode(signer.public_key());
  EXPECT_FALSE(has_small_order(key));

  // The identity as key with R = identity and S = 0 satisfies the verification equation for
  // every message.
  std::string identity = *hex::decode("0100000000000000000000000000000000000000000000000000000000000000");
  // Layout is 32 bytes of R followed by 32 bytes of S. With S = 0 and both points the identity,
  // each side of the equation is the identity whatever the message hashes to, so only the
  // small-order check can refuse it.
  std::string forged = identity + std::string(32, '\0');
  EXPECT_FALSE(verify_strict(identity, forged, "any message"));
  Manifest m = sample();
  m.signature = base64::encode(forged);
  // The identity is a canonical curve point, so the key check lets it through and the refusal
  // comes at the signature step, as the expected text shows.
  auto r = validate_manifest(manifest_json(m), base64::encode(identity));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().chain_form(), "chữ ký bản cập nhật không khớp — đã bỏ qua");

  // A real signature whose R is replaced by a small-order point fails; the untouched one passes.
  std::string message = signed_message(m);
  std::string sig = *base64::decode(signer.sign(message));
  EXPECT_TRUE(verify_strict(key, sig, message));
  for (const auto& encoded : small_order_encodings()) {
    EXPECT_FALSE(verify_strict(key, encoded + sig.substr(32), message));
  }
  // A scalar half pushed up by the group order is not canonical.
  std::string order = *hex::decode("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
  std::string s = sig.substr(32);
  // Adds the group order to S byte by byte, lowest byte first. If s[0] were 0xFF, 0xFF + 0xED =
  // 0x1EC would store 0xEC and carry 1. The casts matter because char may be signed. The sum stays
  // below 2^254, so no carry is left at the end.
  int carry = 0;
  for (int i = 0; i < 32; ++i) {
    int sum = static_cast<unsigned char>(s[i]) + static_cast<unsigned char>(order[i]) + carry;
    s[i] = static_cast<char>(sum & 0xFF);
    carry = sum >> 8;
  }
  // Adding the group order does not change the point that S stands for, so the equation still
  // holds, and only a check that S is below the order refuses this second form of the same
  // signature.
  EXPECT_FALSE(verify_strict(key, sig.substr(0, 32) + s, message));
}

}  // namespace
}  // namespace talvo_browser::core::update
