/*
 * Drives a DownloadList the way a download engine would: records are added, fed byte counts,
 * states or polled snapshots, and then read back from records(). New records go to the front, so
 * index 0 is the latest one added. Time is handed in as a millisecond argument instead of being
 * read from a clock, which lets the tests hit limits such as 2999 against 3000 ms exactly and
 * without waiting. Reports about progress, state and polls meet in the same record fields, so the
 * order of calls inside a test matters: an earlier call sets the speed base or the last progress
 * time that a later one is measured against.
 */
#include "core/downloads/list.h"

#include <gtest/gtest.h>

#include <string>

#include "core/json/writer.h"

namespace talvo_browser::core::downloads {
namespace {

constexpr std::uint64_t kT0 = 1'700'000'000'000;

// A list with finished records 1..n (n the newest) and whatever the test adds on top.
DownloadList finished_list(std::uint64_t n, std::string_view state = kDone) {
  DownloadList list;
  for (std::uint64_t id = 1; id <= n; ++id) {
    // Ids rise while each add goes to the front, so n ends up first and 1 last. The time rises
    // with the id too, which keeps position and age in agreement for the trimming tests.
    list.add(id, "https://x.example/" + std::to_string(id), "/d/" + std::to_string(id), 10, kT0 + id);
    list.set_state(id, state, 0, {}, kT0 + id);
  }
  return list;
}

TEST(DownloadList, AddBuildsARunningRecordAtTheFront) {
  DownloadList list;
  // With an empty path the file name comes from the address, here a.zip. The last two arguments
  // are the tab id and the private flag.
  list.add(7, "https://x.example/a.zip", "", 500, kT0, 3, true);
  // The path wins over the address for the name, and the speed base and last progress start at the
  // time of adding.
  list.add(8, "https://x.example/b/", "/home/u/b.bin", 0, kT0 + 1);
  ASSERT_EQ(list.records().size(), 2u);
  const Download& b = list.records()[0];
  EXPECT_EQ(b.id, 8u);
  EXPECT_EQ(b.file, "b.bin");
  EXPECT_EQ(b.state, kProgress);
  EXPECT_TRUE(b.recent);
  EXPECT_EQ(b.started, kT0 + 1);
  EXPECT_EQ(b.last_progress, kT0 + 1);
  EXPECT_EQ(b.speed_base_time, kT0 + 1);
  const Download& a = list.records()[1];
  EXPECT_EQ(a.file, "a.zip");
  EXPECT_EQ(a.tab_id, 3u);
  EXPECT_TRUE(a.is_private);
  EXPECT_EQ(a.total, 500);
}

TEST(DownloadList, TrimDropsTheOldestFinishedNeverAnActiveRecord) {
  // 400 finished records fit exactly; the 401st record pushes the count over, and one finished
  // record has to go to bring it back to 400.
  DownloadList all_done = finished_list(400);
  all_done.add(401, "https://x.example/new", "", 0, kT0 + 1000);
  ASSERT_EQ(all_done.records().size(), 400u);
  EXPECT_EQ(all_done.records().front().id, 401u);
  EXPECT_EQ(all_done.records().back().id, 2u);  // 1 was the oldest

  DownloadList all_running;
  for (std::uint64_t id = 1; id <= 400; ++id) all_running.add(id, "https://x.example/r", "", 0, kT0);
  // Half the records become paused through reason 28. Paused counts as active for trimming, so
  // neither half may be dropped and the list is allowed to grow to 401.
  for (std::uint64_t id = 1; id <= 400; id += 2) all_running.set_state(id, kFailed, 28, {}, kT0);  // paused
  all_running.add(401, "https://x.example/new", "", 0, kT0);
  EXPECT_EQ(all_running.records().size(), 401u);

  // 400 finished records and a paused one at the end: finished ones go, oldest first.
  DownloadList mixed = finished_list(400);
  // Put into records() directly, because add would place it at the front. This gives 401 records
  // before the next add and 402 after it, so two finished ones, 1 and 2, must go while the older
  // position at the very end survives.
  Download paused;
  paused.id = 1000;
  paused.url = "https://x.example/p";
  paused.state = kPaused;
  mixed.records().push_back(paused);
  mixed.add(401, "https://x.example/new", "", 0, kT0);
  ASSERT_EQ(mixed.records().size(), 400u);
  EXPECT_EQ(mixed.records().back().id, 1000u);
  EXPECT_EQ(mixed.find(1), nullptr);
  EXPECT_EQ(mixed.find(2), nullptr);
  EXPECT_NE(mixed.find(3), nullptr);
}

TEST(DownloadList, SetStateTable) {
  // Each row gives the reported state and reason, then the stored state, the error text and
  // whether the record counts as ended. Reason 28 turns a failure into a pause without an error
  // text, and a state the list does not know, "odd", is stored as it stands and counts as ended.
  const struct {
    std::string_view state;
    std::uint32_t reason;
    std::string_view stored;
    std::string_view error;
    bool ended;
  } cases[] = {
      {kFailed, 28, kPaused, "", false},
      {kFailed, 13, kFailed, "Lỗi mạng", true},
      {kFailed, 7, kFailed, "Không tải được", true},
      {kFailed, 25, kFailed, "Không tải được", true},
      {kFailed, 0, kFailed, "Không tải được", true},
      {kFailed, 2, kFailed, "Không có quyền ghi vào thư mục", true},
      {kFailed, 9, kFailed, "Windows chặn tệp vì có thể nguy hiểm", true},
      {kFailed, 22, kFailed, "Máy chủ từ chối (cần đăng nhập?)", true},
      {kFailed, 27, kFailed, kClosedWhileLoading, true},
      {kFailed, 29, kFailed, "Trình tải bị dừng đột ngột", true},
      {kFailed, 30, kFailed, "Không tải được", true},
      {kCancelled, 26, kCancelled, "", true},
      {kPaused, 0, kPaused, "", false},
      {"odd", 0, "odd", "", true},
  };
  for (const auto& c : cases) {
    DownloadList list;
    list.add(1, "https://x.example/a", "/d/a", 100, kT0);
    // 50 bytes in 1000 ms give a speed of 50, so the expected 0 below shows that leaving progress
    // resets the speed, for a pause as well as for an end.
    list.set_progress(1, 50, 100, kT0 + 1000);
    list.set_state(1, c.state, c.reason, {}, kT0 + 5000);
    const Download& d = list.records()[0];
    EXPECT_EQ(d.state, c.stored) << c.state << c.reason;
    EXPECT_EQ(d.error, c.error) << c.state << c.reason;
    // A pause leaves the end time at 0, since the transfer may still go on.
    EXPECT_EQ(d.ended, c.ended ? kT0 + 5000 : 0) << c.state << c.reason;
    EXPECT_EQ(d.speed, 0) << c.state << c.reason;
  }
}

TEST(DownloadList, SetStateDoneSettlesTheCountsAndPathRenames) {
  DownloadList list;
  // A total of 0 means the size is unknown. On done the received count, 1000, becomes the total.
  list.add(1, "https://x.example/a", "/d/a.part", 0, kT0);
  list.set_progress(1, 1000, 0, kT0 + 100);
  list.set_state(1, kDone, 0, "/d/final.zip", kT0 + 200);
  const Download& d = list.records()[0];
  EXPECT_EQ(d.total, 1000);
  EXPECT_EQ(d.received, 1000);
  EXPECT_EQ(d.path, "/d/final.zip");
  EXPECT_EQ(d.file, "final.zip");

  list.add(2, "https://x.example/b", "/d/b", 1000, kT0);
  // The opposite case: 900 of 1000 bytes were reported last, and done lifts the received count to
  // the known total. The empty path passed with it leaves the stored path alone.
  list.set_progress(2, 900, 1000, kT0 + 100);
  list.set_state(2, kDone, 0, {}, kT0 + 200);
  EXPECT_EQ(list.find(2)->received, 1000);
  EXPECT_EQ(list.find(2)->path, "/d/b");

  // Back to progress: a new speed base, ended cleared, speed kept.
  list.add(3, "https://x.example/c", "/d/c", 0, kT0);
  list.set_progress(3, 2000, 0, kT0 + 1000);
  list.set_state(3, kPaused, 0, {}, kT0 + 1500);
  // The base moves to the 2000 bytes already received and to the time of resuming, so the 7500 ms
  // spent paused do not drag down the next speed sample.
  list.set_state(3, kProgress, 0, {}, kT0 + 9000);
  const Download& c = *list.find(3);
  EXPECT_EQ(c.speed_base_bytes, 2000);
  EXPECT_EQ(c.speed_base_time, kT0 + 9000);
  EXPECT_EQ(c.last_progress, kT0 + 9000);
  list.set_state(99, kDone, 0, {}, kT0);  // unknown ids are ignored
}

TEST(DownloadList, ProgressSamplesTheSpeedAndResumesAPause) {
  DownloadList list;
  list.add(1, "https://x.example/a", "", 0, kT0);
  EXPECT_TRUE(list.set_progress(1, 1000, 0, kT0 + 500));  // under 900 ms: no sample
  EXPECT_EQ(list.records()[0].speed, 0);
  EXPECT_TRUE(list.set_progress(1, 2000, 0, kT0 + 1000));
  EXPECT_DOUBLE_EQ(list.records()[0].speed, 2000);  // 2000 bytes in 1000 ms, old speed 0
  // The previous sample moved the base to 2000 bytes at 1000 ms. Now 1800 bytes in 1000 ms are
  // blended as 0.4 new and 0.6 old: 720 + 1200 = 1920.
  EXPECT_TRUE(list.set_progress(1, 3800, 0, kT0 + 2000));
  EXPECT_DOUBLE_EQ(list.records()[0].speed, 0.4 * 1800 + 0.6 * 2000);
  // Received falls from 3800 to 3000, so the sample is held at 0 instead of going negative and the
  // speed decays to 0.6 * 1920 = 1152.
  EXPECT_TRUE(list.set_progress(1, 3000, -5, kT0 + 3000));  // fewer bytes: sample at least 0
  EXPECT_DOUBLE_EQ(list.records()[0].speed, 0.6 * (0.4 * 1800 + 0.6 * 2000));
  EXPECT_EQ(list.records()[0].received, 3000);
  EXPECT_EQ(list.records()[0].total, 0);  // a total of 0 or less leaves it
  // The last progress time moves when the count grows, not with each report, so the shrinking
  // count at 3000 ms left it at 2000 ms.
  EXPECT_EQ(list.records()[0].last_progress, kT0 + 2000);

  // A negative count is stored as 0.
  list.set_progress(1, -1, 0, kT0 + 3100);
  EXPECT_EQ(list.records()[0].received, 0);
  // False is the answer for an id that is not in the list.
  EXPECT_FALSE(list.set_progress(2, 1, 1, kT0));

  DownloadList paused;
  paused.add(1, "https://x.example/a", "", 0, kT0);
  paused.set_state(1, kFailed, 28, {}, kT0 + 10);
  // A report without new bytes must not wake a paused record; engines can repeat the old count
  // while nothing moves.
  paused.set_progress(1, 0, 0, kT0 + 20);
  EXPECT_EQ(paused.records()[0].state, kPaused);
  // Growth from 0 to 10 bytes resumes it, and the speed base starts at those 10 bytes and this
  // time.
  paused.set_progress(1, 10, 0, kT0 + 30);
  EXPECT_EQ(paused.records()[0].state, kProgress);
  EXPECT_EQ(paused.records()[0].speed_base_bytes, 10);
  EXPECT_EQ(paused.records()[0].speed_base_time, kT0 + 30);
}

TEST(DownloadList, AClockThatStepsBackFailsNothingAndSamplesNothing) {
  DownloadList list;
  list.add(1, "https://x.example/a", "", 1000, kT0);
  list.set_progress(1, 500, 1000, kT0);
  // One hour before the last report. The times are unsigned, so an unchecked subtraction would
  // wrap to a huge elapsed time and produce a sample or trip a time limit.
  EXPECT_TRUE(list.set_progress(1, 600, 1000, kT0 - 3'600'000));
  EXPECT_EQ(list.records()[0].speed, 0);
  // The snapshot fields are file size, path, state, received, total, reason and the unreadable
  // flag. Polling at time 5, long before the record began, must not count as 20 seconds of
  // silence.
  DownloadSnapshot unreadable{std::nullopt, "", "progress", 0, 0, 0, true};
  EXPECT_EQ(list.poll(1, unreadable, 5), PollResult::Unchanged);
  list.set_progress(1, 1000, 1000, kT0);
  // All bytes are in but there is no file, the setup that fails after 120 seconds; the clock going
  // back must not trigger that either.
  DownloadSnapshot no_file{std::nullopt, "", "progress", 1000, 1000, 0, false};
  EXPECT_EQ(list.poll(1, no_file, 5), PollResult::Unchanged);
  EXPECT_EQ(list.records()[0].state, kProgress);
}

TEST(DownloadList, LooksCompleteEdges) {
  DownloadList list;
  list.add(1, "https://x.example/a", "", 0, kT0);
  list.set_progress(1, 10, 0, kT0 + 100);
  // With an unknown total, completeness is guessed from silence: 3000 ms since the last progress,
  // the limit itself included.
  EXPECT_FALSE(list.records()[0].looks_complete(kT0 + 100 + 2999));
  EXPECT_TRUE(list.records()[0].looks_complete(kT0 + 100 + 3000));
  list.add(2, "https://x.example/b", "", 100, kT0);
  list.set_progress(2, 99, 100, kT0);
  // With a known total the count decides and time plays no part, so 99 of 100 is incomplete and
  // 100 of 100 is complete at once.
  EXPECT_FALSE(list.find(2)->looks_complete(kT0));
  list.set_progress(2, 100, 100, kT0);
  EXPECT_TRUE(list.find(2)->looks_complete(kT0));
  list.add(3, "https://x.example/c", "", 0, kT0);
  EXPECT_FALSE(list.find(3)->looks_complete(kT0 + 100000));  // nothing received
}

DownloadSnapshot running(std::int64_t received, std::int64_t total, std::optional<std::uint64_t> size) {
  // A readable snapshot of a transfer in progress; size is what was found on disk, or nullopt when
  // there is no file.
  return {size, "", "progress", received, total, 0, false};
}

TEST(DownloadList, PollTakesTwoSightingsOfTheWholeFile) {
  DownloadList list;
  list.add(1, "https://x.example/a", "/d/a", 1000, kT0);
  // First sighting of a file with the full 1000 bytes. The result is Counts because the received
  // count moved from 0, not because of the sighting.
  EXPECT_EQ(list.poll(1, running(1000, 1000, 1000), kT0 + 400), PollResult::Counts);
  EXPECT_EQ(list.records()[0].state, kProgress);
  EXPECT_EQ(list.poll(1, running(1000, 1000, std::nullopt), kT0 + 800), PollResult::Unchanged);  // count restarts
  // The missing file in between reset the sightings, so this is the first again. It still reports
  // Counts, as 1200 ms since the speed base is enough for a sample.
  EXPECT_EQ(list.poll(1, running(1000, 1000, 1000), kT0 + 1200), PollResult::Counts);  // a speed sample
  EXPECT_EQ(list.records()[0].state, kProgress);
  // Second sighting in a row, which ends the download and stamps this poll's time as its end.
  EXPECT_EQ(list.poll(1, running(1000, 1000, 1000), kT0 + 1600), PollResult::State);
  EXPECT_EQ(list.records()[0].state, kDone);
  EXPECT_EQ(list.records()[0].ended, kT0 + 1600);
  EXPECT_EQ(list.poll(1, running(1000, 1000, 1000), kT0 + 2000), PollResult::Unchanged);  // finished

  DownloadList empty_file;
  empty_file.add(1, "https://x.example/a", "/d/a", 0, kT0);
  // The 4000 ms steps exceed the 3000 ms of silence, so from the second poll on the download looks
  // complete and the empty file is what holds it back.
  for (int i = 1; i <= 5; ++i) empty_file.poll(1, running(10, 0, 0), kT0 + 4000 * i);
  EXPECT_EQ(empty_file.records()[0].state, kProgress);  // a file of 0 bytes never completes
  EXPECT_EQ(empty_file.poll(2, running(1, 1, 1), kT0), PollResult::Unchanged);
}

TEST(DownloadList, PollFailsAFinishedLookingDownloadWhoseFileStaysAway) {
  DownloadList list;
  list.add(1, "https://x.example/a", "/d/a", 1000, kT0);
  list.add(2, "https://x.example/b", "/d/b", 0, kT0);
  EXPECT_EQ(list.poll(1, running(1000, 1000, std::nullopt), kT0), PollResult::Counts);
  EXPECT_EQ(list.poll(2, running(1000, 0, std::nullopt), kT0), PollResult::Counts);
  // A file of 999 bytes is as good as none when 1000 are expected, and 119,999 ms is one short of
  // the limit.
  EXPECT_NE(list.poll(1, running(1000, 1000, 999), kT0 + 119'999), PollResult::State);
  EXPECT_EQ(list.find(1)->state, kProgress);
  // At 120,000 ms after the last bytes the limit is reached, and the record fails with the
  // file-not-found text.
  EXPECT_EQ(list.poll(1, running(1000, 1000, std::nullopt), kT0 + 120'000), PollResult::State);
  EXPECT_EQ(list.find(1)->state, kFailed);
  EXPECT_EQ(list.find(1)->error, kFileNotFound);
  EXPECT_NE(list.poll(2, running(1000, 0, std::nullopt), kT0 + 500'000), PollResult::State);
  EXPECT_EQ(list.find(2)->state, kProgress);  // with an unknown total it never fails this way
}

TEST(DownloadList, PollOfAnUnreadableTransfer) {
  const DownloadSnapshot unreadable{std::nullopt, "", "progress", 0, 0, 0, true};
  DownloadList list;
  list.add(1, "https://x.example/a", "/d/a", 0, kT0);
  list.add(2, "https://x.example/b", "/d/b", 0, kT0);
  list.set_state(2, kPaused, 0, {}, kT0);
  EXPECT_EQ(list.poll(1, unreadable, kT0 + 19'999), PollResult::Unchanged);
  // A transfer that cannot be read gets 20,000 ms from its last progress before it counts as
  // interrupted. The paused record below is exempt, since silence is normal for it.
  EXPECT_EQ(list.poll(1, unreadable, kT0 + 20'000), PollResult::State);
  EXPECT_EQ(list.find(1)->error, kInterrupted);
  EXPECT_EQ(list.poll(2, unreadable, kT0 + 90'000), PollResult::Unchanged);
  EXPECT_EQ(list.find(2)->state, kPaused);

  list.add(3, "https://x.example/c", "/d/c", 0, kT0);
  list.set_progress(3, 10, 0, kT0);
  DownloadSnapshot with_file = unreadable;
  // An unreadable transfer with a file on disk and no known total is settled by the file: one poll
  // is enough, and both counts take its 4096 bytes.
  with_file.file_size = 4096;
  EXPECT_EQ(list.poll(3, with_file, kT0 + 1), PollResult::State);
  EXPECT_EQ(list.find(3)->state, kDone);
  EXPECT_EQ(list.find(3)->received, 4096);
  EXPECT_EQ(list.find(3)->total, 4096);

  list.add(4, "https://x.example/d", "/d/d", 5000, kT0);
  EXPECT_EQ(list.poll(4, with_file, kT0 + 1), PollResult::Unchanged);  // not the expected size
}

TEST(DownloadList, PollOfAnotherEngineState) {
  DownloadList list;
  list.add(1, "https://x.example/a", "/d/a.part", 0, kT0);
  // State, path and byte count arrive in one snapshot, and all three must reach the record.
  DownloadSnapshot paused{std::nullopt, "/d/a", "failed", 40, 0, 28, false};
  EXPECT_EQ(list.poll(1, paused, kT0 + 10), PollResult::State);
  EXPECT_EQ(list.records()[0].state, kPaused);
  EXPECT_EQ(list.records()[0].received, 40);
  EXPECT_EQ(list.records()[0].path, "/d/a");
  EXPECT_EQ(list.poll(1, paused, kT0 + 20), PollResult::Unchanged);  // "failed" with 28 is "paused"
  DownloadSnapshot done{std::nullopt, "", "done", 100, 100, 0, false};
  // A paused record can go straight to done when the engine says so, without passing through
  // progress.
  EXPECT_EQ(list.poll(1, done, kT0 + 30), PollResult::State);
  EXPECT_EQ(list.records()[0].state, kDone);
  EXPECT_EQ(list.records()[0].received, 100);
}

TEST(DownloadList, RemoveAndClearRecent) {
  DownloadList list = finished_list(3);
  // Id 2 is added a second time. After the removal three records remain, 9, 3 and 1, so no other
  // record with id 2 may be left behind.
  list.add(2, "https://x.example/again", "", 0, kT0);
  list.add(9, "https://x.example/running", "", 0, kT0);
  list.remove(2);
  ASSERT_EQ(list.records().size(), 3u);
  list.remove(77);
  // The running download keeps its recent mark; the finished ones lose it.
  clear_recent(list);
  EXPECT_TRUE(list.find(9)->recent);
  EXPECT_FALSE(list.find(1)->recent);
  EXPECT_FALSE(list.find(3)->recent);
}

}  // namespace
}  // namespace talvo_browser::core::downloads
