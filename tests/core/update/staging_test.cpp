/*
 * Runs the updater from fetching a manifest to clearing up after an install, against loopback
 * servers and temporary folders. The fixtures build on each other: Release serves three files over
 * HTTPS and describes them in a manifest, and Install downloads them into a staging folder and
 * lays an older program beside it. Tests then call apply_update or cleanup and compare folder
 * snapshots, so a stray, lost or altered file fails them as surely as a wrong return value. Error
 * texts are matched too, which ties each refusal to the check that was meant to catch it.
 */
#include "core/update/staging.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/stat.h>

#include <map>

#include "core/hex.h"
#include "loopback_server.h"
#include "signing.h"
#include "test_support.h"

namespace talvo_browser::core::update {
namespace {

using talvo_browser::testing::LoopbackServer;
using Reply = LoopbackServer::Reply;
using talvo_browser::testing::read_file;
using talvo_browser::testing::TempDir;
using talvo_browser::testing::write_file;
using testing::manifest_json;
using testing::TestSigner;

// The digest is raw bytes and may hold zeros, so its length is passed on rather than found from a
// terminator. 32 bytes become 64 hex digits.
std::string sha256_hex(const std::string& bytes) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d);
  return hex::encode(std::string_view(reinterpret_cast<const char*>(d), sizeof d));
}

// Starting from http_agent keeps the headers that the first test checks. Only the certificate
// authority is added, since the loopback server's certificate does not chain to a public one.
http::Client agent() {
  http::Client c = http_agent(30);
  c.options().ca_pem_for_testing = LoopbackServer::ca_pem();
  return c;
}

// lstat reports on a link itself, not on its target. The mask keeps the permission bits with
// setuid, setgid and sticky, and drops the file type. st starts zeroed, so a path that cannot be
// examined gives 0.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Every entry of the folder: a file's content and mode, or "<dir>".
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    // The mode is written in decimal: a file holding "kept" with mode 0600 becomes "kept|384".
    // Folders are not entered, so two equal snapshots say nothing about changes inside a
    // subfolder.
    out[name] = e.is_directory() ? "<dir>" : read_file(e.path()) + "|" + std::to_string(mode_of(e.path()));
  }
  return out;
}

TEST(UpdateCheck, FetchesOverHttpsAndNamesEachFailure) {
  TestSigner signer;
  Manifest m;
  m.version = "0.1.30";
  m.files = {{"Talvo Browser.exe", "https://example.com/t", 3, std::string(64, 'a')}};
  std::string body = manifest_json(signer.signed_copy(m));
  // JSON allows spaces after the value, so the padding brings the body to exactly the limit
  // without changing a signed field. One more space, in "/over-cap.json", must tip it over.
  std::string at_cap = body + std::string(kMaxManifestBytes - body.size(), ' ');
  // Serves the same validly signed body over plain HTTP, so a refusal can only be due to the
  // scheme.
  LoopbackServer plain({{"/latest.json", {"application/json", body}}});
  LoopbackServer server({{"/latest.json", {"application/json", body}},
                         {"/at-cap.json", {"application/json", at_cap}},
                         {"/over-cap.json", {"application/json", at_cap + " "}},
                         {"/broken.json", {"application/json", "", 500}},
                         {"/to-http.json", LoopbackServer::redirect(plain.url("/latest.json"))},
                         {"/moved.json", LoopbackServer::redirect("/latest.json", 301)}},
                        {.tls = true});
  http::Client client = agent();
  // The last path is a 301 that stays on the HTTPS server, which shows that redirects as such are
  // followed.
  for (const char* path : {"/latest.json", "/at-cap.json", "/moved.json"}) {
    auto r = check_manifest(client, server.url(path), signer.public_key());
    ASSERT_TRUE(r) << path << ": " << r.error().chain_form();
    EXPECT_EQ(r->version, "0.1.30");
  }
  // A 404 has its own wording because it is what a project with no release yet gives. Other
  // statuses, here 500, get the general message with the transfer error behind it.
  const std::pair<std::string, std::string> failures[] = {
      {server.url("/missing.json"),
       "máy chủ cập nhật trả về 404 — chưa có bản phát hành, hoặc kho mã đang ở chế độ riêng tư"},
      {server.url("/broken.json"), "không tải được thông tin bản mới: The requested URL returned error: 500"},
      {server.url("/over-cap.json"), "đọc thông tin bản mới: body longer than 262144 bytes"},
  };
  for (const auto& [url, want] : failures) {
    auto r = check_manifest(client, url, signer.public_key());
    ASSERT_FALSE(r) << url;
    EXPECT_EQ(r.error().chain_form(), want);
  }
  // Plain HTTP is tried both directly and as the target of a redirect from HTTPS. Only the start
  // of the message is compared, leaving the transfer error's own wording open.
  for (const std::string& url : {plain.url("/latest.json"), server.url("/to-http.json")}) {
    auto r = check_manifest(client, url, signer.public_key());
    ASSERT_FALSE(r) << url;
    EXPECT_TRUE(r.error().chain_form().starts_with("không tải được thông tin bản mới: ")) << r.error().chain_form();
  }
  // The refusal must come before a request is sent, not after the reply has been read.
  EXPECT_FALSE(plain.saw("/latest.json"));
  // The updater sends its user agent and nothing of its own beyond what HTTP needs.
  auto first = server.requests().front();
  // The whole list is compared, in order and as spelled on the wire, so one extra header such as
  // Accept fails the test.
  std::vector<std::string> names;
  for (const auto& [name, value] : first.header_list) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Host", "User-Agent"}));
  EXPECT_EQ(first.headers["user-agent"], "Talvo/0.1.29 (updater)");
}

// A release of three files served over loopback HTTPS.
class Release : public ::testing::Test {
 protected:
  // The server starts with no routes because the manifest needs its URLs, which exist only once it
  // is running. Paths are the index in the manifest: "/0" is the program, "/1" the licence and
  // "/2" the codec. The version has a leading "v" that the staging folder's name, "0.1.30", must
  // not have.
  Release() : server({}, {.tls = true}) {
    contents = {{"Talvo Browser.exe", "new program"}, {"LICENSE.txt", "new licence text"}, {"codec.dll", "new codec"}};
    manifest.version = "v0.1.30";
    for (const auto& [name, content] : contents) {
      std::string path = "/" + std::to_string(manifest.files.size());
      server.set(path, {"application/octet-stream", content});
      manifest.files.push_back({name, server.url(path), content.size(), sha256_hex(content)});
    }
  }
  fs::path root() const { return tmp.path() / "Updates"; }
  // The callback receives running totals over the whole release, not per file. Tests that don't
  // look at progress pass no vector.
  Result<fs::path> download(std::vector<std::pair<std::uint64_t, std::uint64_t>>* calls = nullptr) {
    return download_files(client, manifest, root(), [&](std::uint64_t got, std::uint64_t total) {
      if (calls != nullptr) calls->emplace_back(got, total);
    });
  }

  TempDir tmp;
  LoopbackServer server;
  http::Client client = agent();
  std::vector<std::pair<std::string, std::string>> contents;
  Manifest manifest;
};

TEST_F(Release, StagesEveryFileThenReusesThem) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  auto staged = download(&calls);
  ASSERT_TRUE(staged) << staged.error().chain_form();
  EXPECT_EQ(*staged, root() / "0.1.30");
  std::map<std::string, std::string> want;
  for (const auto& [name, content] : contents) want[name] = content + "|384";  // 0600
  EXPECT_EQ(snapshot(*staged), want);
  // The lengths of the three contents: "new program", "new licence text" and "new codec", 36 bytes
  // together.
  const std::uint64_t total = 11 + 16 + 9;
  // How many reports a real download makes depends on how the bodies arrive, so only the final one
  // is fixed.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), std::make_pair(total, total));

  // On the second run the staged files already match the manifest, so no request may go out. Each
  // file is then reported once in full: 11, 11 + 16 = 27, 27 + 9 = 36.
  std::size_t asked = server.requests().size();
  calls.clear();
  ASSERT_TRUE(download(&calls));
  EXPECT_EQ(server.requests().size(), asked);
  EXPECT_EQ(calls, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{11, total}, {27, total}, {36, total}}));
}

TEST_F(Release, RefusesABodyThatIsNotTheSignedFileAndKeepsWhatWasStaged) {
  LoopbackServer plain({{"/x", {"application/octet-stream", "new licence text"}}});
  const std::string& licence = contents[1].second;
  std::string other(licence.size(), 'x');
  // The end of this body is marked by closing the connection, so no length is announced and the
  // excess shows only while reading.
  Reply endless{"application/octet-stream", "0123456789", 200, {}, LoopbackServer::Framing::Close, 100000};
  // The signed size is 16 bytes. The first reply has 17, the third 15, and the fourth has exactly
  // 16, so that it passes the size check and fails on the hash. The redirect leads to the right
  // content over plain HTTP, so only the scheme can be at fault.
  const std::pair<Reply, std::string> cases[] = {
      {{"", licence + "!"}, "LICENSE.txt lớn hơn kích thước đã ký"},
      {endless, "LICENSE.txt lớn hơn kích thước đã ký"},
      {{"", licence.substr(1)}, "LICENSE.txt tải thiếu (15/16 byte)"},
      {{"", other}, "LICENSE.txt sai mã kiểm tra SHA-256"},
      {{"", "", 404}, "không tải được LICENSE.txt: The requested URL returned error: 404"},
      {LoopbackServer::redirect(plain.url("/x")), "không tải được LICENSE.txt: "},
  };
  // The rounds share one staging folder. The program stays from the first round, the licence fails
  // in each, and the codec is never reached because the download stops at the first failure.
  for (const auto& [reply, want] : cases) {
    server.set("/1", reply);
    auto r = download();
    ASSERT_FALSE(r) << want;
    EXPECT_TRUE(r.error().chain_form().starts_with(want)) << r.error().chain_form();
    auto left = snapshot(root() / "0.1.30");
    EXPECT_EQ(left.size(), 1u) << want;  // the first file only: no ".part", nothing after
    EXPECT_TRUE(left.contains("Talvo Browser.exe"));
  }
  EXPECT_FALSE(plain.saw("/x"));
}

class Install : public Release {
 protected:
  // The old install covers the situations a swap can meet: two files to replace, with different
  // modes, one file the manifest doesn't name, and no codec.dll, so that one is new. Modes are set
  // explicitly because the snapshots compare them.
  void SetUp() override {
    staging = root() / "0.1.30";
    ASSERT_TRUE(download());
    install = tmp.path() / "Talvo Browser";
    fs::create_directories(install);
    write_file(install / "Talvo Browser.exe", "old program");
    fs::permissions(install / "Talvo Browser.exe", fs::perms(0755));
    write_file(install / "LICENSE.txt", "old licence");
    fs::permissions(install / "LICENSE.txt", fs::perms(0644));
    write_file(install / "notes.txt", "kept");
    fs::permissions(install / "notes.txt", fs::perms(0600));
    before = snapshot(install);
  }
  // The hook lets a test step in during the swap; by default it is empty.
  Result<void> apply(const SwapHook& hook = {}) {
    return apply_update(staging, manifest, install, kMs, "0.1.29", hook);
  }

  // Fixed so that the names of the kept files are known: the stamp becomes the middle part of
  // "LICENSE.txt.1712345678901.old".
  static constexpr std::int64_t kMs = 1712345678901;
  fs::path staging;
  fs::path install;
  std::map<std::string, std::string> before;
};

TEST_F(Install, SwapsEveryFileKeepingTheOldOnesAndTheirModes) {
  // The second apply() is evaluated only when the assertion fails, so a passing test applies the
  // release once.
  ASSERT_TRUE(apply()) << apply().error().chain_form();
  std::map<std::string, std::string> want = {
      {"Talvo Browser.exe", "new program|493"},  // 0755, as the file it replaced
      {"Talvo Browser.exe.1712345678901.old", "old program|493"},
      {"LICENSE.txt", "new licence text|420"},
      {"LICENSE.txt.1712345678901.old", "old licence|420"},
      {"codec.dll", "new codec|420"},  // new: 0644, and no ".old"
      {"notes.txt", "kept|384"},
  };
  EXPECT_EQ(snapshot(install), want);
  // The staged files stay until the next clean-up, and this run's clean-up leaves the ".old"
  // files that the apply made.
  EXPECT_EQ(snapshot(staging).size(), 3u);
  cleanup(install, root(), "0.1.29");
  EXPECT_EQ(snapshot(install), want);
}

TEST_F(Install, RefusesAReleaseThatIsNotNewer) {
  // The same version, a higher one written with two parts, and text that is no version at all. A
  // reference that can't be compared must refuse the install, not let it through.
  for (const char* reference : {"0.1.30", "0.2", "not a version"}) {
    auto r = apply_update(staging, manifest, install, kMs, reference);
    ASSERT_FALSE(r) << reference;
    EXPECT_EQ(r.error().chain_form(), std::string("không cài bản v0.1.30: không mới hơn bản ") + reference);
  }
  EXPECT_EQ(snapshot(install), before);
}

TEST_F(Install, ChecksEveryStagedFileBeforeTouchingTheFolder) {
  // Nine bytes, like "new codec", so the size still fits and only the hash can tell.
  write_file(staging / "codec.dll", "changed!!");
  auto changed = apply();
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().chain_form(), "file đã tải bị thay đổi: codec.dll");
  fs::remove(staging / "codec.dll");
  auto missing = apply();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "thiếu file đã tải: codec.dll");
  EXPECT_EQ(missing.error().causes().at(0), "No such file or directory (os error 2)");
  // A staged file is never read through a link.
  write_file(tmp.path() / "elsewhere", "new codec");
  // The link's target has exactly the signed content, so hashing through the link would succeed.
  // The refusal must come from the link itself.
  fs::create_symlink(tmp.path() / "elsewhere", staging / "codec.dll");
  EXPECT_EQ(apply().error().message(), "thiếu file đã tải: codec.dll");
  // codec.dll is last in the manifest and the two files before it were good. An untouched folder
  // therefore shows that the checks all finish before the first swap.
  EXPECT_EQ(snapshot(install), before);
}

TEST_F(Install, AFailureAtTheThirdFileRollsEverythingBack) {
  // Each way the third file can fail: its copy cannot be written, its ".old" name is taken (a
  // second apply in the same millisecond), its copy cannot take the name, or the staged file
  // changes between the check and the copy.
  struct Case {
    const char* what;
    std::function<void()> prepare;
    SwapHook hook;
    std::string want;
  };
  // The cases run in order on one folder, and each prepare clears the obstacle of the case before
  // it. It then takes a new snapshot, so what it set up must survive the rollback as well.
  const std::vector<Case> cases = {
      {"copy",
       [&] {
         // The folder takes the name the copy is first written under. It isn't empty, so a simple
         // remove cannot clear it out of the way.
         fs::create_directories(install / "codec.dll.new" / "inside");
         before = snapshot(install);
       },
       {}, "không ghi được vào thư mục cài đặt: Is a directory (os error 21)"},
      {"old name taken",
       [&] {
         // codec.dll now exists, so it has to be moved aside before the new one goes in. A plain
         // POSIX rename would silently replace the earlier ".old" file; the expected error demands
         // a move that refuses to.
         fs::remove_all(install / "codec.dll.new");
         write_file(install / "codec.dll", "old codec");
         write_file(install / "codec.dll.1712345678901.old", "an earlier apply's");
         before = snapshot(install);
       },
       {}, "không đổi tên được codec.dll: File exists (os error 17)"},
      {"rename into place",
       [&] {
         fs::remove(install / "codec.dll.1712345678901.old");
         before = snapshot(install);
       },
       [](const fs::path& target) {
         // The hook runs after the old file is moved aside and before the new one takes its name,
         // so this file lands in that gap. The rollback must still bring back "old codec" in its
         // place.
         if (target.filename() == "codec.dll") write_file(target, "appeared meanwhile");
       },
       "không thay được codec.dll: File exists (os error 17)"},
      {"staged file changed",
       [&] { before = snapshot(install); },
       [&](const fs::path& target) {
         // Changes the third file while the second is being swapped, after the check up front has
         // passed, so the copy must be verified again. The length stays nine bytes. This case
         // comes last because the staged file remains changed and would fail that first check in a
         // later round.
         if (target.filename() == "LICENSE.txt") write_file(staging / "codec.dll", "new codeX");
       },
       "file đã tải bị thay đổi: codec.dll"},
  };
  for (const auto& c : cases) {
    c.prepare();
    // Two files have been swapped by the time the third fails. Each round uses the same stamp, so
    // an ".old" file left by one rollback would also block the next round.
    auto r = apply(c.hook);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().chain_form(), c.want) << c.what;
    EXPECT_EQ(snapshot(install), before) << c.what;
  }
}

TEST(UpdateLeftover, Names) {
  // The ending must be ".new", ".part" or a dot, digits and ".old", in lower case, and what
  // precedes it must be a name a release file could have. So "notes.md.new" fails on its
  // extension, "con.dll.new" on a reserved Windows device name, and "a.dll.1.old.old" because no
  // digits stand before the last ".old".
  const std::pair<std::string, bool> cases[] = {
      {"Talvo Browser.exe.1712345678901.old", true},
      {"LICENSE.txt.new", true},
      {"a.dll.part", true},
      {"a.dll.0.old", true},
      {"LICENSE.txt.old", false},
      {"x.exe..old", false},
      {"x.exe.12a.old", false},
      {"notes.md.new", false},
      {"a.dll.NEW", false},
      {".new", false},
      {"new", false},
      {"con.dll.new", false},
      {"a.dll.1.old.old", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(is_leftover_name(name), want) << name;
}

TEST(UpdateCleanup, RemovesLeftoversAndOldStagingFolders) {
  TempDir tmp;
  fs::path install = tmp / "install";
  fs::path staging = tmp / "Updates";
  // The name is that of a leftover, but it is a folder, so clean-up must leave it.
  fs::create_directories(install / "x.exe.new");
  fs::create_directories(staging);
  for (const char* name : {"Talvo Browser.exe.1712345678901.old", "LICENSE.txt.new", "a.dll.part", "LICENSE.txt.old",
                           "notes.md.new", "Talvo Browser.exe", "target.dll"}) {
    write_file(install / name, "x");
  }
  // Another fitting name that must stay, this time because it is a link.
  fs::create_symlink(install / "target.dll", install / "link.dll.new");
  // With 0.1.29 running, the older folder, the equal one and the one that is no version go; 0.1.30
  // and v1.0 are newer and stay. The nested file makes the removal recursive.
  for (const char* version : {"0.1.28", "0.1.29", "unknown", "0.1.30", "v1.0"}) {
    fs::create_directories(staging / version / "inner");
    write_file(staging / version / "inner" / "f", "x");
  }
  // The name is old enough to remove, but following the link would empty the newer folder that has
  // to be kept.
  fs::create_directory_symlink(staging / "0.1.30", staging / "0.0.1");
  write_file(staging / "0.0.2", "a file, not a folder");

  // Three files from the install folder and three folders from staging.
  EXPECT_EQ(cleanup(install, staging, "0.1.29"), 6u);
  std::set<std::string> left_install, left_staging;
  for (const auto& e : fs::directory_iterator(install)) left_install.insert(e.path().filename().string());
  for (const auto& e : fs::directory_iterator(staging)) left_staging.insert(e.path().filename().string());
  EXPECT_EQ(left_install, (std::set<std::string>{"LICENSE.txt.old", "notes.md.new", "Talvo Browser.exe", "target.dll",
                                                 "x.exe.new", "link.dll.new"}));
  EXPECT_EQ(left_staging, (std::set<std::string>{"0.1.30", "v1.0", "0.0.1", "0.0.2"}));
  // Nothing to list is nothing removed.
  EXPECT_EQ(cleanup(tmp / "none", tmp / "none either", "0.1.29"), 0u);
}

TEST(UpdateFileSha256, HashesInPiecesAndRefusesLinks) {
  TempDir tmp;
  std::string big(200000, 'q');
  write_file(tmp / "f", big);
  // Compares the file reader with a hash of the whole string in one call, so a piece lost or
  // repeated between reads would show.
  EXPECT_EQ(file_sha256(tmp / "f"), sha256_hex(big));
  write_file(tmp / "empty", "");
  // An empty file has a digest of its own and is not an error.
  EXPECT_EQ(file_sha256(tmp / "empty"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  fs::create_symlink(tmp / "f", tmp / "link");
  // The link leads to the file that was hashed above, so only being a link can make it fail.
  EXPECT_FALSE(file_sha256(tmp / "link"));
  EXPECT_FALSE(file_sha256(tmp / "missing"));
}

}  // namespace
}  // namespace talvo_browser::core::update
