/*
 * Checks installing from package bytes and from a folder: what is accepted, which id the record
 * gets and which files end up on disk. Most tests build a package with the fixture helpers,
 * install it into a target folder that does not exist yet, and compare the full error text or the
 * tree written. What remains after a refusal shows when it came: header, signature and entry count
 * are judged before the target folder exists, while bad names and excess bytes are found during
 * unpacking and leave files behind. Tests that install more than once therefore remove the folder
 * in between.
 */
#include "core/extensions/package.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/base64/base64.h"
#include "core/extensions/manifest.h"
#include "fixtures.h"
#include "test_support.h"

namespace talvo_browser::core::extensions {
namespace {

namespace fs = std::filesystem;
using namespace testing::ext;
using testing::read_file;
using testing::TempDir;

// Makes the parent folders first, so a test can name a nested path directly.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  testing::write_file(path, bytes);
}

// Has no "key" member, so an id can come only from the package around it. The size tests also
// count its exact length.
const std::string kManifest = R"({"name": "Ghi chú", "manifest_version": 3, "version": "1.0"})";

// All paths under the folder, relative, sorted (links not followed).
std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  // A missing root gives an empty list instead of an exception.
  if (!fs::exists(root, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    // The trailing slash tells a folder from a file of the same name.
    out.push_back(fs::relative(it->path(), root).generic_string() + (it->is_directory() ? "/" : ""));
  }
  // Directory iteration has no fixed order, so the lists can be compared only after sorting.
  std::ranges::sort(out);
  return out;
}

// An unexpected success becomes a text too, so it shows up as a plain mismatch instead of a read
// of an error that is not there.
std::string error_of(const Result<Extension>& r) { return r ? std::string("(installed)") : r.error().chain_form(); }

class PackageTest : public ::testing::Test {
 protected:
  TempDir tmp;
  // Neither level exists at first, so a test can see whether a refusal came before anything was
  // created.
  fs::path target = tmp / "stage" / "t";
  std::string zip = make_zip({{"manifest.json", kManifest}, {"js/a.js", "alert(1)"}});
};

TEST_F(PackageTest, HeaderRefusalsInOrder) {
  // Both lengths are the largest possible. Summed in 32 bits, 16 + 2 * 0xFFFFFFFF wraps round to
  // 14, which would seem to fit in these 20 bytes, so the lengths must be added in a wider type.
  std::string crx2_long = "Cr24" + u32le(2) + u32le(0xFFFFFFFF) + u32le(0xFFFFFFFF) + "xxxx";
  // Claims a header of 100 bytes when only 4 follow.
  std::string crx3_long = "Cr24" + u32le(3) + u32le(100) + "abcd";
  // The magic is judged first, then the version, then the lengths. The last row has the right
  // first four bytes and so gets as far as libzip, whose own message ends the error.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"PK\x03", "không phải gói tiện ích (.crx hoặc .zip)"},
      {"Cr24\x02\0\0\0\0\0", "không phải gói tiện ích (.crx hoặc .zip)"},
      {"Cr25" + u32le(3) + u32le(0) + "zzzz", "không phải gói tiện ích (.crx hoặc .zip)"},
      {"Cr24" + u32le(4) + u32le(0) + u32le(0), "gói .crx phiên bản 4 không được hỗ trợ"},
      {crx2_long, "gói .crx bị hỏng"},
      {crx3_long, "gói .crx bị hỏng"},
      {"PK\x03\x04garbage", "gói tiện ích không đọc được: Not a zip archive"},
  };
  for (const auto& [bytes, message] : cases) {
    EXPECT_EQ(error_of(install_package(bytes, target)), message) << bytes;
  }
  EXPECT_FALSE(fs::exists(tmp / "stage"));
}

TEST_F(PackageTest, PlainZipKeepsItsManifestAndHasNoId) {
  auto ext = install_package(zip, target);
  ASSERT_TRUE(ext) << ext.error().chain_form();
  EXPECT_EQ(ext->id, "");
  EXPECT_EQ(ext->name, "Ghi chú");
  EXPECT_TRUE(ext->enabled);
  // With no key to add, the manifest must stay as it was, byte for byte.
  EXPECT_EQ(read_file(target / "manifest.json"), kManifest);
  EXPECT_EQ(read_file(target / "js/a.js"), "alert(1)");
}

TEST_F(PackageTest, SignedCrxGetsItsKeyAddedAndSorted) {
  TestKey rsa = TestKey::rsa_key(), ec = TestKey::ec_key();
  // The comment line and the unsorted members, also in the nested object, make each change of the
  // rewrite visible.
  std::string commented = "// made by hand\n{\"version\": \"2\", \"name\": \"n\", \"manifest_version\": 3, \"a\": {\"z\": 1, \"b\": 2}}";
  std::string inner = make_zip({{"manifest.json", commented}});
  // Both formats must give the same id and the same file. The CRX3 has two proofs, and its id
  // names the first key by default.
  for (const std::string& package : {Crx3{{rsa, ec}}.build(inner), crx2(rsa, inner)}) {
    fs::remove_all(target);
    auto ext = install_package(package, target);
    ASSERT_TRUE(ext) << ext.error().chain_form();
    EXPECT_EQ(ext->id, id_of(rsa.der()));
    // Adding the key rewrites the whole file: the comment is gone, members are sorted at each
    // level and indented by two spaces, and no line break ends it.
    EXPECT_EQ(read_file(target / "manifest.json"),
              "{\n  \"a\": {\n    \"b\": 2,\n    \"z\": 1\n  },\n  \"key\": \"" + base64::encode(rsa.der()) +
                  "\",\n  \"manifest_version\": 3,\n  \"name\": \"n\",\n  \"version\": \"2\"\n}");
  }
}

TEST_F(PackageTest, ManifestKeyWinsOverThePackageKey) {
  TestKey rsa = TestKey::rsa_key(), other = TestKey::rsa_key();
  // The manifest names a different key from the one that signs the package, so the id shows which
  // of them was used.
  std::string manifest = R"({"name": "n", "manifest_version": 2, "key": ")" + base64::encode(other.der()) + "\"}";
  auto ext = install_package(Crx3{{rsa}}.build(make_zip({{"manifest.json", manifest}})), target);
  ASSERT_TRUE(ext) << ext.error().chain_form();
  EXPECT_EQ(ext->id, id_of(other.der()));
  // A manifest that already has a key is not rewritten.
  EXPECT_EQ(read_file(target / "manifest.json"), manifest);
}

TEST_F(PackageTest, Crx3KeyChoice) {
  TestKey a = TestKey::rsa_key(), b = TestKey::ec_key();
  struct Case {
    const char* what;
    Crx3 crx;
    std::string id;
  };
  // In the first row the id must follow the signed header data and not the order of the proofs. In
  // the second, the extra bytes are 12 03 61 62, a field that claims three bytes and has two.
  // Reading stops there, and the fields before it still count.
  std::vector<Case> cases = {
      {"the id names the second key", Crx3{{a, b}, sha256(b.der()).substr(0, 16)}, id_of(b.der())},
      {"a cut field after the header's end", Crx3{{a}, std::nullopt, true, field(2, "abc").substr(0, 4)}, id_of(a.der())},
  };
  for (const Case& c : cases) {
    fs::remove_all(target);
    auto ext = install_package(c.crx.build(zip), target);
    ASSERT_TRUE(ext) << c.what << ": " << ext.error().chain_form();
    EXPECT_EQ(ext->id, c.id) << c.what;
  }
}

TEST_F(PackageTest, BadSignaturesAreRefused) {
  TestKey rsa = TestKey::rsa_key(), ec = TestKey::ec_key(), rsa_as_ec = rsa;
  // The copy still signs with the RSA key, but its proof now goes into field 3, where an EC key
  // belongs.
  rsa_as_ec.rsa = false;
  std::string crx3 = Crx3{{rsa, ec}}.build(zip);
  std::string crx3_archive = crx3;
  // This byte lies in the archive, not in the header, so the package still parses and only the
  // signature check can refuse it.
  crx3_archive[crx3_archive.size() - 30] ^= 1;
  std::string crx2_archive = crx2(rsa, zip);
  crx2_archive.back() ^= 1;
  Crx3 spoiled{{rsa, ec}};
  spoiled.tamper_signature_of = ec.der();
  Crx3 unsigned_proof{{rsa}};
  // This proof has a key but no signature. It is added outside the signed data, so the RSA proof
  // beside it stays valid, and one good proof must not be enough.
  unsigned_proof.extra = field(3, field(1, ec.der()));
  std::string crx2_empty_key = "Cr24" + u32le(2) + u32le(0) + u32le(0) + zip;
  // Each proof has to verify, and one of the keys has to hash to the id in the signed data. The
  // last row passes the first rule and fails the second.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"archive changed after signing (CRX3)", crx3_archive},
      {"archive changed after signing (CRX2)", crx2_archive},
      {"one of two proofs spoiled", spoiled.build(zip)},
      {"a proof without a signature", unsigned_proof.build(zip)},
      {"an RSA key given as an ECDSA proof", Crx3{{rsa_as_ec}}.build(zip)},
      {"CRX2 without a key", crx2_empty_key},
      // A CRX3 that proves no key is refused as a CRX2 is, never installed as unsigned.
      {"no signed header data", Crx3{{rsa}, std::nullopt, false}.build(zip)},
      {"the id names none of its keys", Crx3{{rsa}, std::string(16, 'q')}.build(zip)},
      {"no proof at all", Crx3{{}, sha256(rsa.der()).substr(0, 16)}.build(zip)},
      {"a valid proof by a key of another id", Crx3{{ec}, sha256(rsa.der()).substr(0, 16)}.build(zip)},
  };
  for (const auto& [what, bytes] : cases) {
    EXPECT_EQ(error_of(install_package(bytes, target)), "chữ ký gói .crx không hợp lệ") << what;
    // Nothing may be unpacked before the signatures are accepted.
    EXPECT_FALSE(fs::exists(target)) << what;
  }
}

TEST_F(PackageTest, StorePackagesMustBeSignedByTheRequestedExtension) {
  TestKey rsa = TestKey::rsa_key(), other = TestKey::rsa_key();
  std::string id = id_of(rsa.der());
  auto ok = install_store_package(Crx3{{rsa}}.build(zip), target, id);
  ASSERT_TRUE(ok) << ok.error().chain_form();
  EXPECT_EQ(ok->id, id);
  // The signature is by the requested key, but the manifest's own key decides the id, so the
  // installed extension would be a different one.
  std::string own_key = make_zip({{"manifest.json", R"({"name":"n","manifest_version":3,"key":")" +
                                                        base64::encode(other.der()) + "\"}"}});
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"signed by another extension", Crx3{{other}}.build(zip)},
      {"plain ZIP", zip},
      {"manifest names another key", Crx3{{rsa}}.build(own_key)},
  };
  for (const auto& [what, bytes] : refused) {
    // The accepted install above has already filled the target.
    fs::remove_all(target);
    EXPECT_EQ(error_of(install_store_package(bytes, target, id)), "gói tải về không khớp với tiện ích đã yêu cầu") << what;
  }
}

TEST_F(PackageTest, UnsafeEntryNamesAreRefusedQuotingTheName) {
  // "a/../../x" goes down one level and up two, so it ends above the root. The forms with "\" show
  // that a backslash separates folders too.
  for (std::string name : {"../x", "/x", "\\x", "C:x", "a/../../x", "a\\..\\..\\x", "bad\xff.js"}) {
    fs::remove_all(tmp / "stage");
    std::string bytes = make_zip({{"manifest.json", kManifest}, {name, "boom"}});
    // The byte FF is not valid UTF-8, so the message shows U+FFFD in its place.
    std::string shown = name == "bad\xff.js" ? "bad\xEF\xBF\xBD.js" : name;
    EXPECT_EQ(error_of(install_package(bytes, target)), "gói tiện ích chứa đường dẫn không hợp lệ: " + shown);
    // The manifest comes first in the archive and is already written when the bad name is met.
    // Listing the whole temporary folder would also reveal a file that climbed out of the target.
    EXPECT_EQ(tree(tmp.path()), (std::vector<std::string>{"stage/", "stage/t/", "stage/t/manifest.json"})) << name;
  }
}

TEST_F(PackageTest, EntriesAreWrittenOnlyAsPlainFilesAndFolders) {
  std::string bytes = make_zip({
      {"manifest.json", kManifest, EntryKind::File, S_IFREG | 0777},
      {"a/../b.js", "b"},
      {"dir\\sub\\c.js", "c"},
      {"./d.js", "d"},
      {"_metadata/verified_contents.json", "skip"},
      {"lib/_metadata/kept.json", "kept"},
      {"empty/", "", EntryKind::Folder},
      {"link", "/etc/passwd", EntryKind::Link},
  });
  ASSERT_TRUE(install_package(bytes, target));
  // "a/../b.js" stays inside the root, so it is accepted as b.js and no folder "a" is made. Only
  // the _metadata folder at the top is skipped, the one under lib is kept, and the link is dropped
  // without an error.
  EXPECT_EQ(tree(target), (std::vector<std::string>{"b.js", "d.js", "dir/", "dir/sub/", "dir/sub/c.js", "empty/", "lib/",
                                                   "lib/_metadata/", "lib/_metadata/kept.json", "manifest.json"}));
  struct stat st {};
  ASSERT_EQ(::stat((target / "manifest.json").c_str(), &st), 0);
  // The stored mode was 0777, so the archive's permission bits are not carried over.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(::stat((target / "empty").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(PackageTest, TopManifestAndKeyRewriteRefusals) {
  TestKey rsa = TestKey::rsa_key();
  // A manifest in a subfolder does not count, even when it is the only one.
  EXPECT_EQ(error_of(install_package(make_zip({{"sub/manifest.json", kManifest}}), target)),
            "gói không có manifest.json ở thư mục gốc — đây không phải tiện ích Chrome");
  fs::remove_all(target);
  // The text is valid JSON but has no members to add the key to, so a signed package fails at the
  // rewrite. The plain ZIP below has no rewrite and fails only when the name is read.
  EXPECT_EQ(error_of(install_package(Crx3{{rsa}}.build(make_zip({{"manifest.json", "[1]"}})), target)),
            "manifest.json không hợp lệ");
  fs::remove_all(target);
  EXPECT_EQ(error_of(install_package(make_zip({{"manifest.json", R"({"manifest_version": 3})"}}), target)),
            "manifest.json thiếu tên tiện ích");
}

TEST_F(PackageTest, EntryCountIsCheckedBeforeWriting) {
  // The manifest counts as an entry as well, so the first round is exactly at the limit and the
  // second is one over.
  for (std::size_t folders : {kMaxEntries - 1, kMaxEntries}) {
    std::vector<Entry> entries = {{"manifest.json", kManifest}};
    for (std::size_t i = 0; i < folders; ++i) entries.push_back({"d" + std::to_string(i) + "/", "", EntryKind::Folder});
    fs::remove_all(tmp / "stage");
    auto ext = install_package(make_zip(entries), target);
    if (folders == kMaxEntries - 1) {
      EXPECT_TRUE(ext) << ext.error().chain_form();
    } else {
      EXPECT_EQ(error_of(ext), "gói tiện ích có quá nhiều file");
      EXPECT_FALSE(fs::exists(tmp / "stage"));
    }
  }
}

// Every header of the entry claims 10 bytes.
void claim_ten_bytes(std::string& zip, std::string_view entry) {
  // Looks for each record signature and changes the size only where the entry's name follows at
  // the given distance. Four bytes replace four, so the offsets stored elsewhere in the archive
  // stay right.
  auto patch = [&](std::string_view sig, std::size_t name_at, std::size_t size_at) {
    for (std::size_t at = zip.find(sig); at != std::string::npos; at = zip.find(sig, at + 1)) {
      if (zip.compare(at + name_at, entry.size(), entry) == 0) zip.replace(at + size_at, 4, u32le(10));
    }
  };
  // The size is stored twice, in the central directory and in the local header, and both must tell
  // the same lie.
  patch("PK\x01\x02", 46, 24);
  patch("PK\x03\x04", 30, 22);
}

TEST_F(PackageTest, UnpackedBytesAreCountedAsTheyAreWritten) {
  std::string zeros(kMaxUnpackedBytes, '\0');
  // The manifest and the zeros together come to exactly kMaxUnpackedBytes, which is still allowed.
  std::string exact = make_zip({{"manifest.json", kManifest}, {"big.bin", zeros.substr(kManifest.size())}});
  EXPECT_TRUE(install_package(exact, target));
  fs::remove_all(target);
  // Starting one byte earlier makes the file one byte longer, so the total is one over the limit.
  std::string over = make_zip({{"manifest.json", kManifest}, {"big.bin", zeros.substr(kManifest.size() - 1)}});
  EXPECT_EQ(error_of(install_package(over, target)), "gói tiện ích quá lớn");
  // A bomb that claims to be small is stopped by what it writes, not by what it says.
  fs::remove_all(target);
  claim_ten_bytes(over, "big.bin");
  EXPECT_EQ(error_of(install_package(over, target)), "gói tiện ích quá lớn");
  // The partly written file stays behind, but it must not have grown past the limit.
  EXPECT_LE(fs::file_size(target / "big.bin"), kMaxUnpackedBytes);
}

TEST(ProtoField, ReadingEndsOnAnythingMalformed) {
  struct Case {
    std::string bytes;
    std::vector<std::pair<std::uint64_t, std::string>> fields;
  };
  // Fields of wire types 0, 1 and 5 are stepped over and not returned, so the second row gives
  // only field 5. Type 3 ends the reading, and so does a length of 5 with three bytes left. Ten
  // bytes of 80 make a varint that is too long. Nine of them and 01 make 2^63, a tag of type 0
  // with no value after it. The last row has seven of the eight bytes that type 1 needs.
  const std::vector<Case> cases = {
      {field(2, "ab") + field(10000, "c"), {{2, "ab"}, {10000, "c"}}},
      {varint(1 << 3 | 0) + varint(300) + "\x09" + std::string(8, 'x') + "\x0d" + "abcd" + field(5, "z"), {{5, "z"}}},
      {field(1, "ok") + varint(3 << 3 | 3) + field(2, "never"), {{1, "ok"}}},
      {field(1, "ok") + varint(2 << 3 | 2) + varint(5) + "abc", {{1, "ok"}}},
      {std::string(10, '\x80') + "\x01" + field(1, "x"), {}},
      {std::string(9, '\x80') + "\x01", {}},
      {"\x09" "1234567", {}},
  };
  for (const Case& c : cases) {
    // next_proto_field shortens this view as it reads, which is what lets the loop below reach an
    // end.
    std::string_view range = c.bytes;
    std::vector<std::pair<std::uint64_t, std::string>> got;
    while (auto f = next_proto_field(range)) got.emplace_back(f->number, std::string(f->bytes));
    EXPECT_EQ(got, c.fields);
  }
}

class FolderTest : public ::testing::Test {
 protected:
  TempDir tmp;
  fs::path source = tmp / "src";
  fs::path target = tmp / "stage" / "t";
  // Two files of kManifest.size() and 1 bytes; the counts in the last test rest on this.
  void SetUp() override {
    write_file(source / "manifest.json", kManifest);
    write_file(source / "js" / "a.js", "a");
  }
};

TEST_F(FolderTest, CopiesOnlyFilesAndFolders) {
  for (int i = 0; i < 30; ++i) write_file(source / ".git" / "objects" / std::to_string(i), "x");
  write_file(source / "_metadata" / "m.json", "{}");
  // Unlike in an archive, where lib/_metadata is kept, a _metadata folder below the top is left
  // out here as well.
  write_file(source / "js" / "_metadata" / "kept", "k");
  write_file(tmp / "secret", "secret");
  fs::create_symlink(tmp / "secret", source / "link");
  // This link leads back to a folder that holds both source and target, so following it would copy
  // the tree into itself.
  fs::create_directory_symlink(tmp.path(), source / "dirlink");
  // Opening a fifo for reading waits for a writer, so it has to be skipped by its type or the test
  // would hang.
  ASSERT_EQ(::mkfifo((source / "fifo").c_str(), 0600), 0);
  auto ext = install_folder(source, target);
  ASSERT_TRUE(ext) << ext.error().chain_form();
  EXPECT_EQ(ext->id, "");
  EXPECT_EQ(tree(target), (std::vector<std::string>{"js/", "js/a.js", "manifest.json"}));
}

TEST_F(FolderTest, Refusals) {
  std::size_t count = 0;
  std::uint64_t total = 0;
  EXPECT_EQ(error_of(install_folder(source / "js", target)),
            "thư mục này không có manifest.json — hãy chọn thư mục gốc của tiện ích");
  // copy_folder adds to the count and total it is given, so starting just below a limit lets two
  // small files cross it. Here they would make kMaxFolderFiles + 1.
  count = kMaxFolderFiles - 1;
  EXPECT_EQ(copy_folder(source, target, count, total).error().message(), "thư mục tiện ích quá lớn");
  count = 0;
  // Only two bytes are left, fewer than the manifest needs.
  total = kMaxUnpackedBytes - 2;
  EXPECT_EQ(copy_folder(source, target, count, total).error().message(), "thư mục tiện ích quá lớn");
  count = 0;
  total = 0;
  EXPECT_TRUE(copy_folder(source, target, count, total));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(total, kManifest.size() + 1);
}

}  // namespace
}  // namespace talvo_browser::core::extensions
