/*
 * Checks how the updater decides whether a copy may update itself, cleans up leftovers, and
 * carries an update from the feed to the installed program. The thread functions are called
 * directly on the test's own thread, so everything they post, log or write is complete when they
 * return. Time comes from manual clocks and fake sleepers, which makes waits instant and time
 * stamps exact. Downloads go through real HTTPS to loopback servers, with a manifest signed by a
 * key made for the test and handed to the job.
 */
#include "win/updater/updater.h"

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include "../../core/update/signing.h"
#include "core/clock.h"
#include "core/hex.h"
#include "loopback_server.h"
#include "platform/fake/fake_system.h"
#include "test_support.h"

namespace talvo_browser::win::updater {
namespace {

using talvo_browser::testing::LogCapture;
using talvo_browser::testing::TempDir;
using talvo_browser::testing::read_file;
using talvo_browser::testing::write_file;

// The file name is compared without regard to case, after a leftover ending is taken off: ".new",
// ".part", or digits followed by ".old". So "Talvo Browser.exe.1712345678901.old" still counts as
// the installed program. A bare name has no parent folder and gives its own error, and any other
// name is quoted in the refusal.
TEST(UpdaterInstallDir, OnlyTheInstallersProgramNameUpdatesItself) {
  const std::pair<std::string, InstallDir> cases[] = {
      {"/opt/Talvo Browser/Talvo Browser.exe", fs::path("/opt/Talvo Browser")},
      {"/opt/x/talvo browser.EXE", fs::path("/opt/x")},
      {"/opt/x/Talvo Browser.exe.1712345678901.old", fs::path("/opt/x")},
      {"/opt/x/Talvo Browser.exe.new", fs::path("/opt/x")},
      {"/opt/x/Talvo Browser.exe.part", fs::path("/opt/x")},
      {"Talvo Browser.exe", std::unexpected(std::string("không xác định được thư mục cài đặt"))},
      {"/opt/x/Talvo Browser (1).exe",
       std::unexpected(std::string("Chỉ bản cài từ Talvo Browser Setup mới tự cập nhật (đang chạy “Talvo Browser (1).exe”)."))},
      // ".old" without the digits is no leftover, so the name stays as it is.
      {"/opt/x/Talvo Browser.exe.old",
       std::unexpected(std::string("Chỉ bản cài từ Talvo Browser Setup mới tự cập nhật (đang chạy “Talvo Browser.exe.old”)."))},
      {"/usr/bin/talvo-browser",
       std::unexpected(std::string("Chỉ bản cài từ Talvo Browser Setup mới tự cập nhật (đang chạy “talvo-browser”)."))},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(install_dir(fs::path(path)), want) << path;
  // When the running file cannot be found at all, the system's error text is kept behind the
  // updater's own wording.
  EXPECT_EQ(install_dir(std::unexpected(Error("No such file or directory (os error 2)"))),
            InstallDir(std::unexpected(std::string(
                "không xác định được file đang chạy: No such file or directory (os error 2)"))));
}

TEST(UpdaterWriteProbe, WritesAndRemovesItsFile) {
  TempDir tmp;
  EXPECT_TRUE(can_write_install_dir(tmp.path(), 4242));
  EXPECT_TRUE(fs::is_empty(tmp.path()));
  // A missing folder counts as not writable, and the probe reports that instead of failing the
  // caller.
  EXPECT_FALSE(can_write_install_dir(tmp / "missing", 4242));
}

TEST(UpdaterCleanupThread, WaitsThenCleansAnInstalledCopyOnly) {
  TempDir tmp;
  fs::path install = tmp / "Talvo Browser";
  fs::create_directories(install);
  fs::create_directories(tmp / "Updates" / "0.1.28");
  write_file(install / "Talvo Browser.exe", "program");
  write_file(install / "Talvo Browser.exe.1712345678901.old", "old program");

  // The copy with the foreign name has to go first: it must leave the leftovers alone, and the
  // second pass needs them to still be there.
  for (const char* program : {"Talvo Browser (1).exe", "Talvo Browser.exe"}) {
    core::ManualClock clock;
    platform::fake::FakeSleeper sleeper(clock);
    LogCapture log;
    cleanup_thread({sleeper, [&] { return Result<fs::path>(install / program); }, tmp / "Updates", "0.1.29"});
    // One wait of 20 seconds in both passes, so the wait does not depend on whether there is
    // anything to clean.
    EXPECT_EQ(sleeper.slept, std::vector<std::int64_t>{20000});
    bool installed = std::string(program) == "Talvo Browser.exe";
    EXPECT_EQ(fs::exists(install / "Talvo Browser.exe.1712345678901.old"), !installed) << program;
    EXPECT_EQ(fs::exists(tmp / "Updates" / "0.1.28"), !installed) << program;
    auto lines = log.lines();
    if (!installed) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, core::log::Level::Info);
    EXPECT_EQ(lines[0].target, kLogTarget);
    // The two are the old program file and the folder staged for 0.1.28, which is behind the
    // running 0.1.29.
    EXPECT_EQ(lines[0].message, "cập nhật: đã dọn 2 file/thư mục cũ");
  }
  EXPECT_TRUE(fs::exists(install / "Talvo Browser.exe"));
}

using talvo_browser::testing::LoopbackServer;

std::string sha256_hex(const std::string& bytes) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d);
  return core::hex::encode(std::string_view(reinterpret_cast<const char*>(d), sizeof d));
}

// Indexes by the enum's numeric value, so this list must keep the order of UpdatePhase. A phase
// inserted in the enum needs its name at the same place here, or the rows below compare against
// the wrong words.
std::string_view phase_name(UpdatePhase p) {
  constexpr std::string_view names[] = {"idle", "checking", "available", "downloading", "ready", "upToDate", "error",
                                        "unsupported"};
  return names[static_cast<int>(p)];
}

// The thread against an HTTPS loopback server signed with a test key: one row per way a run
// can end, each with the phases it posts.
TEST(UpdaterThread, EveryEndOfARun) {
  const std::string program = "new program";
  core::update::testing::TestSigner signer;
  // This server has to exist before the manifest, which carries its address. The feed comes last,
  // because it serves the manifest already signed.
  LoopbackServer server({{"/files/t", {"application/octet-stream", program}}}, {.tls = true});
  core::update::Manifest m;
  m.version = "0.1.30";
  m.notes = "<b>ghi chú</b>";
  // Size and hash are taken from the very bytes the server hands out, so the download matches what
  // the manifest promises.
  m.files = {{"Talvo Browser.exe", server.url("/files/t"), program.size(), sha256_hex(program)}};
  LoopbackServer feed({{"/latest.json", {"application/json", core::update::testing::manifest_json(signer.signed_copy(m))}}},
                      {.tls = true});

  struct Row {
    const char* name;
    const char* feed_path;
    const char* program;  // the running file's name; "" : its install folder is missing
    std::string reference;
    bool install;
    std::vector<std::string> phases;
    std::string last_message;
  };
  const std::string refused = "Chỉ bản cài từ Talvo Browser Setup mới tự cập nhật (đang chạy “Talvo Browser (1).exe”).";
  // The feed offers 0.1.30, so a reference of 0.1.29 has an update and 0.1.30 has none. A copy
  // that may not update itself ends in "available" when there is something newer and in
  // "unsupported" when there is not, with the same refusal text in both.
  const Row rows[] = {
      {"installs", "/latest.json", "Talvo Browser.exe", "0.1.29", true,
       {"checking", "downloading", "downloading", "ready"}, ""},
      {"asks first", "/latest.json", "Talvo Browser.exe", "0.1.29", false, {"checking", "available"}, ""},
      {"cannot install", "/latest.json", "Talvo Browser (1).exe", "0.1.29", true, {"checking", "available"}, refused},
      {"nothing newer", "/latest.json", "Talvo Browser.exe", "0.1.30", true, {"checking", "upToDate"}, ""},
      {"nothing newer here", "/latest.json", "Talvo Browser (1).exe", "0.1.30", true, {"checking", "unsupported"},
       refused},
      {"no feed", "/missing.json", "Talvo Browser.exe", "0.1.29", true, {"checking", "error"},
       "máy chủ cập nhật trả về 404 — chưa có bản phát hành, hoặc kho mã đang ở chế độ riêng tư"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir tmp;
    const fs::path install = tmp.path() / "Talvo Browser";
    fs::create_directories(install);
    write_file(install / "Talvo Browser.exe", "old program");
    // A fixed start lets the test compare checked_at to the millisecond.
    core::ManualClock clock(1'700'000'000'000);
    std::vector<std::pair<UpdateStatus, std::optional<std::string>>> posted;
    std::vector<std::string> recorded;
    UpdateThreadJob job;
    job.manifest = feed.url(row.feed_path);
    job.reference = row.reference;
    job.install = row.install;
    // Keeps every status with its path, so the whole sequence can be checked and not just the end.
    job.post = [&](UpdateStatus s, std::optional<std::string> path) { posted.emplace_back(std::move(s), std::move(path)); };
    job.install_dir = install_dir(Result<fs::path>(install / row.program));
    job.staging_root = tmp.path() / "Updates";
    job.clock = &clock;
    // The job makes its own clients, so the test's certificate authority has to be added inside
    // this factory. Without it the loopback server's certificate would not be accepted.
    job.client = [](std::uint64_t seconds) {
      core::http::Client c = core::update::http_agent(seconds);
      c.options().ca_pem_for_testing = LoopbackServer::ca_pem();
      return c;
    };
    job.public_key = signer.public_key();
    job.record_update = [&](const fs::path& folder, std::string_view version, const std::vector<std::string>& names) {
      recorded.push_back(folder.string() + " " + std::string(version) + " " + names.at(0));
    };
    LogCapture log;
    update_thread(std::move(job));

    std::vector<std::string> phases;
    for (const auto& [s, path] : posted) phases.emplace_back(phase_name(s.phase));
    EXPECT_EQ(phases, row.phases);
    const UpdateStatus& last = posted.back().first;
    EXPECT_EQ(last.message, row.last_message);
    // manual marks an update that exists but that this copy may not install. The "unsupported" row
    // carries the same message and still must not set it, as there is nothing to install by hand.
    EXPECT_EQ(last.manual, row.last_message == refused && row.phases.back() == "available");
    // A run without a feed has no version or notes to compare, so this row checks the logged line
    // and stops here.
    if (row.phases.back() == "error") {
      EXPECT_EQ(log.lines().back().message, "cập nhật: " + row.last_message);
      continue;
    }
    EXPECT_EQ(last.version, "0.1.30");
    EXPECT_EQ(last.notes, "<b>ghi chú</b>");
    EXPECT_EQ(last.checked_at, 1'700'000'000'000u);
    // Any end other than "ready" must hand over no path and leave the program file exactly as it
    // was.
    if (row.phases.back() != "ready") {
      EXPECT_FALSE(posted.back().second);
      EXPECT_EQ(read_file(install / "Talvo Browser.exe"), "old program");
      continue;
    }
    // All at once on a clock that does not move: one progress equal to the total, then ready.
    EXPECT_EQ(posted[1].first.total, program.size());
    // Index 1 is the first "downloading", which already knows the total; index 2 is the progress
    // post for the complete file.
    EXPECT_EQ(posted[2].first.received, program.size());
    EXPECT_EQ(last.received, last.total);
    EXPECT_EQ(posted.back().second, (install / "Talvo Browser.exe").string());
    // The file in the install folder itself has been replaced, and record_update was then told the
    // folder, the new version and the file's name.
    EXPECT_EQ(read_file(install / "Talvo Browser.exe"), program);
    EXPECT_EQ(recorded, std::vector<std::string>{install.string() + " 0.1.30 Talvo Browser.exe"});
    EXPECT_EQ(log.lines().back().message, "cập nhật: đã cài Talvo 0.1.30 — có hiệu lực ở lần mở tiếp theo");
  }
}

TEST(UpdaterThread, AFolderThatCannotBeWrittenEndsInError) {
  core::update::testing::TestSigner signer;
  core::update::Manifest m;
  m.version = "0.1.30";
  // Neither the address nor the hash leads to a real file. The run is expected to stop before any
  // download, so they are never put to use.
  m.files = {{"Talvo Browser.exe", "https://127.0.0.1:9/t", 1, std::string(64, 'a')}};
  LoopbackServer feed({{"/latest.json", {"application/json", core::update::testing::manifest_json(signer.signed_copy(m))}}},
                      {.tls = true});
  TempDir tmp;
  std::vector<UpdateStatus> posted;
  UpdateThreadJob job;
  job.manifest = feed.url("/latest.json");
  job.reference = "0.1.29";
  job.install = true;
  job.post = [&](UpdateStatus s, std::optional<std::string>) { posted.push_back(std::move(s)); };
  // The path is a valid install folder as far as the name check goes; it just does not exist, so
  // the write check is what fails.
  job.install_dir = tmp.path() / "gone";  // no folder to write into
  job.client = [](std::uint64_t seconds) {
    core::http::Client c = core::update::http_agent(seconds);
    c.options().ca_pem_for_testing = LoopbackServer::ca_pem();
    return c;
  };
  job.public_key = signer.public_key();
  update_thread(std::move(job));
  // Only "checking" and "error": no "downloading" was posted, so the folder is tested before the
  // download begins.
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[1].phase, UpdatePhase::Error);
  EXPECT_EQ(posted[1].message, "Không ghi được vào thư mục cài đặt " + (tmp.path() / "gone").string());
}

TEST(UpdaterProgress, AtMostAboutEveryFourHundredMillisecondsAndAlwaysTheLast) {
  core::ManualClock clock;
  std::vector<std::uint64_t> received;
  UpdateStatus s;
  s.phase = UpdatePhase::Downloading;
  // The interval is counted from here, with the clock at 0, which is why the very first report at
  // 0 ms is dropped.
  ProgressPoster progress(clock, [&](UpdateStatus st, std::optional<std::string>) { received.push_back(st.received); }, s);
  progress.post_progress(1, 10);  // at once: dropped
  clock.advance(399);
  progress.post_progress(2, 10);  // 399 ms: dropped
  clock.advance(1);
  // Exactly 400 ms is enough, and sending this one starts a new interval. The report of 4 comes
  // only 100 ms later and is dropped.
  progress.post_progress(3, 10);  // 400 ms
  clock.advance(100);
  progress.post_progress(4, 10);
  // Received equals the total, so this goes out although the interval has not passed. Otherwise
  // the page could stay short of the full size.
  progress.post_progress(10, 10);  // the last always goes
  EXPECT_EQ(received, (std::vector<std::uint64_t>{3, 10}));
}

}  // namespace
}  // namespace talvo_browser::win::updater
