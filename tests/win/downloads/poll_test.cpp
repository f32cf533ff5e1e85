/*
 * Checks how poll_downloads brings a download's record in app.downloads in line with the operation
 * kept for it and with the file on disk. A test gives both sides id 7, then changes only the
 * operation or the disk, polls and reads the record. Time comes from the fixture's clock, while
 * files are real ones in a temporary folder, so waiting is exact and disk lookups are genuine.
 */
#include "win/downloads/poll.h"

#include <gtest/gtest.h>

#include "app_state_fixture.h"
#include "platform/fake/fake_web.h"
#include "test_support.h"
#include "win/content/downloads.h"

namespace talvo_browser::win::downloads {
namespace {

namespace fs = std::filesystem;
using platform::DownloadInterruptReason;
using platform::DownloadState;
using platform::fake::FakeDownload;

// One record and its kept operation, the engine played by hand; every call of poll_downloads
// comes 400 ms after the one before.
struct Poll : ::testing::Test {
  // Declared first because members are built in this order and both f and file take their paths
  // from it.
  talvo_browser::testing::TempDir dir;
  testing::AppStateFixture f{(dir / "data")};
  app::AppState& app = f.state;
  platform::fake::FakeRecorder recorder;
  std::shared_ptr<FakeDownload> op;
  fs::path file = dir / "f.bin";

  // The kept operations are reached through a function and are not part of app, so without this an
  // entry would live on into the next test.
  ~Poll() override { content::kept_download_ops().clear(); }

  // A running download of `total` bytes (0: unknown) that got `received` of them.
  void add(std::int64_t received, std::int64_t total) {
    app.downloads.add(7, "https://a.example/f.bin", file.string(), total, now_ms());
    op = std::make_shared<FakeDownload>(recorder, file.string(), nullptr, std::make_shared<platform::fake::DownloadOutcome>());
    // Operation and record start from the same numbers, so a later difference comes from the test
    // itself.
    op->fire_progress(received, total);
    app.downloads.set_progress(7, received, total, now_ms());
    content::kept_download_ops()[7] = op;
  }
  std::uint64_t now_ms() const { return static_cast<std::uint64_t>(f.clock.now_ms()); }
  const std::string& state() { return app.downloads.find(7)->state; }
  void poll() {
    f.clock.advance(400);
    poll_downloads(app);
  }
};

TEST_F(Poll, AllBytesInButNoFileLooksAtTheDiskOnEveryPoll) {
  add(5, 5);
  poll();
  poll();
  EXPECT_EQ(state(), "progress");
  talvo_browser::testing::write_file(file, "12345");
  // The two polls before the file existed must not have given up on it: once it appears, two more
  // are enough.
  poll();
  poll();
  EXPECT_EQ(state(), "done");
  EXPECT_FALSE(content::kept_download_ops().contains(7));
}

TEST_F(Poll, WithoutATotalOnlyThreeSecondsOfSilenceAfterSomeBytesSendsItToTheDisk) {
  struct Case {
    std::int64_t received;
    int polls;
    std::string expected;
  };
  // Ten polls span 4000 ms: the eighth, at 3200 ms, is the first past 2999 and the ninth is the
  // second, so the file can be found twice.
  const std::vector<Case> cases{
      {5, 2, "progress"},   // 800 ms of silence
      {5, 10, "done"},      // past 2999 ms, the file found twice
      {0, 10, "progress"},  // nothing received: never
  };
  for (const Case& c : cases) {
    talvo_browser::testing::write_file(file, "12345");
    add(c.received, 0);
    for (int i = 0; i < c.polls; ++i) poll();
    EXPECT_EQ(state(), c.expected) << c.received << " " << c.polls;
    // Frees id 7 for the next row's add.
    app.downloads.remove(7);
    content::kept_download_ops().clear();
  }
}

TEST_F(Poll, TheDiskSettlesAnOperationThatCannotBeRead) {
  struct Case {
    bool paused;
    bool file_there;
    std::string expected;
  };
  const std::vector<Case> cases{
      {false, true, "done"},
      {false, false, "progress"},
      // Paused and readable: passed on as it is, the disk not looked at.
      {true, true, "paused"},
  };
  for (const Case& c : cases) {
    // A file left by the row before would make the "not there" row find one.
    fs::remove(file);
    if (c.file_there) talvo_browser::testing::write_file(file, "12345");
    add(3, 5);
    if (c.paused) {
      op->fire_state(DownloadState::Interrupted, DownloadInterruptReason::UserPaused);
      // The record is set to paused by hand too, so the poll has nothing to carry over and must
      // leave it alone.
      app.downloads.set_state(7, "paused", 28, "", now_ms());
    } else {
      // The operation reported 3 of 5 bytes, but once it can't be read the file alone decides
      // between done and progress.
      op->unreadable = true;
    }
    poll();
    EXPECT_EQ(state(), c.expected) << c.paused << c.file_there;
    app.downloads.remove(7);
    content::kept_download_ops().clear();
  }
}

TEST_F(Poll, AnOperationWhoseRecordIsGoneIsReleasedAndAFinishedOneStaysKept) {
  add(1, 5);
  // Id 8 has an operation and no record, the opposite of id 9 below.
  content::kept_download_ops()[8] = std::make_shared<FakeDownload>(recorder, "/x", nullptr,
                                                                  std::make_shared<platform::fake::DownloadOutcome>());
  app.downloads.set_state(7, "failed", 12, "", now_ms());
  app.downloads.add(9, "https://a.example/g", "/g", 0, now_ms());  // keeps the poll running
  poll();
  EXPECT_FALSE(content::kept_download_ops().contains(8));
  EXPECT_TRUE(content::kept_download_ops().contains(7));
}

TEST_F(Poll, ThePollIsPacedAndWakesTheLoopOnlyWhileSomethingRuns) {
  add(1, 10);
  // The operation is now at 4 while the record still says 1, so received shows whether a poll has
  // read it.
  op->fire_progress(4, 10);
  f.clock.advance(399);
  poll_downloads(app);
  EXPECT_EQ(app.downloads.find(7)->received, 1);  // not yet
  // A call that comes too early must still ask for a wake-up, or the loop could sleep past the
  // next poll.
  EXPECT_EQ(app.window.wake_at, app.downloads_polled_at + std::chrono::milliseconds(400));
  f.clock.advance(1);
  // Cleared so that only the poll below can have set them.
  app.downloads_changed = app.window.ui_dirty = false;
  poll_downloads(app);
  EXPECT_EQ(app.downloads.find(7)->received, 4);
  EXPECT_TRUE(app.downloads_changed);
  EXPECT_TRUE(app.window.ui_dirty);

  op->fire_state(DownloadState::Completed, DownloadInterruptReason::None);
  poll();
  EXPECT_EQ(state(), "done");
  // With nothing running, a further poll must leave this time as it is; pushing it on by 400 ms
  // would keep waking an idle loop.
  const app::Instant wake = app.window.wake_at;
  poll();
  EXPECT_EQ(app.window.wake_at, wake);
}

TEST(FileProbe, OnlyARegularFileIsFound) {
  talvo_browser::testing::TempDir dir;
  talvo_browser::testing::write_file(dir / "f", "123");
  fs::create_directory(dir / "d");
  // The link points at a regular file, so the probe has to judge the link itself and not follow
  // it.
  fs::create_symlink(dir / "f", dir / "link");
  EXPECT_TRUE(probe_file(dir / "f").found);
  EXPECT_EQ(probe_file(dir / "f").size, 3u);
  for (const char* name : {"d", "link", "missing"}) EXPECT_FALSE(probe_file(dir / name).found) << name;
}

}  // namespace
}  // namespace talvo_browser::win::downloads
