/*
 * Checks the record that tells one run how the last one ended. Starting a run reads the old
 * record, derives the crash count and safe mode from it, and writes a new one marked as running; a
 * clean exit clears that mark, so a mark still set at the next start means a crash. The tests
 * cover the pure decision first, then text shortening, the timed risk words and the text format,
 * and last the file itself, including unreadable content and failed writes.
 */
#include "core/runstate.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <limits>
#include <optional>

#include "test_support.h"

namespace talvo_browser::core::runstate {
namespace {

// The old version differs from the 0.1.29 expected of a new record, so a version copied over from
// the previous run would show.
RunState rec(bool running, std::string risk, std::uint32_t unclean) {
  return RunState{running, 5, "0.1.28", std::move(risk), unclean};
}

// A previous record still marked running is an unclean exit. Without a risk word the count goes up
// by one, and at 2 safe mode starts. With a risk word the crash is reported, but the count stays
// and safe mode is off, even at 3. A clean exit drops the count to 0.
TEST(RunState, StartUpCountsUncleanExitsAndFindsCrashLoops) {
  struct Case {
    const char* what;
    RunState previous;
    std::uint32_t unclean;
    bool unclean_exit, safe_mode;
  };
  const std::vector<Case> cases = {
      {"no file", RunState{}, 0, false, false},
      {"clean exit", rec(false, "", 5), 0, false, false},
      {"first crash", rec(true, "", 0), 1, true, false},
      {"second crash in a row", rec(true, "", 1), 2, true, true},
      {"crash with a risk word keeps the count", rec(true, "preview", 3), 3, true, false},
      {"counter saturates", rec(true, "", std::numeric_limits<std::uint32_t>::max()),
       std::numeric_limits<std::uint32_t>::max(), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunStart start = assess(c.previous, 1234);
    EXPECT_EQ(start.current, (RunState{true, 1234, "0.1.29", "", c.unclean}));
    EXPECT_EQ(start.unclean_exit, c.unclean_exit);
    EXPECT_EQ(start.safe_mode, c.safe_mode);
    EXPECT_EQ(start.previous, c.previous);
  }
}

TEST(RunState, TruncateAndShortenOnCharacterBoundaries) {
  std::string text = "aé";  // 'é' is two bytes
  // A limit beyond the three bytes of the text changes nothing.
  truncate_to_char_boundary(text, 9);
  EXPECT_EQ(text, "aé");
  truncate_to_char_boundary(text, 2);  // inside 'é': down to its start
  EXPECT_EQ(text, "a");

  // A report of exactly 6000 bytes is kept whole, without the ellipsis line.
  EXPECT_EQ(shorten_crash_report(std::string(6000, 'x')), std::string(6000, 'x'));
  // The euro sign takes bytes 6000 to 6002, so a cut after 6000 bytes would split it. The cut
  // moves back to 5999, and the sign goes completely.
  std::string report = std::string(5999, 'x') + "€" + std::string(998, 'y');  // 7000 bytes
  ASSERT_EQ(report.size(), 7000u);
  EXPECT_EQ(shorten_crash_report(report), std::string(5999, 'x') + "\n…");
  EXPECT_EQ(shorten_crash_report(std::string(7000, 'z')), std::string(6000, 'z') + "\n…");
}

// The callback stands for the write to disk, so the stored list shows which calls cause one.
// Expiry happens in tick, not by itself when the time passes.
TEST(RunState, RiskMarkerLifetimes) {
  ManualClock clock;
  std::vector<std::string> stored;
  RiskMarker marker(clock, [&](std::string_view word) { stored.emplace_back(word); });

  marker.mark("capture");
  clock.advance(2000);
  marker.mark("capture");  // renews the deadline, writes nothing
  clock.advance(2000);
  // 4000 ms after the first mark but 2000 after the renewal, so the word is still held; 500 ms
  // later it has run out.
  marker.tick();
  EXPECT_EQ(marker.current(), "capture");
  clock.advance(500);
  marker.tick();
  EXPECT_EQ(marker.current(), "");
  marker.tick();  // nothing more to clear

  marker.mark("preview");
  clock.advance(2900);
  marker.mark("capture");  // ignored while preview is current, deadline included
  marker.mark("memory");
  // This makes 3000 ms since preview was marked. Had the ignored capture renewed the deadline, the
  // word would still be current here.
  clock.advance(100);
  marker.tick();
  EXPECT_EQ(marker.current(), "");
  marker.mark("memory");
  // Preview replaces memory at once, though memory could not replace preview above.
  marker.mark("preview");
  EXPECT_EQ(stored, (std::vector<std::string>{"capture", "", "preview", "", "memory", "preview"}));
}

TEST(RunStateFile, CompactTextInKeyOrder) {
  EXPECT_EQ(serialize(RunState{true, 1700000000123, "0.1.29", "", 1}),
            R"({"running":true,"started":1700000000123,"version":"0.1.29","risk":"","unclean":1})");
  EXPECT_EQ(serialize(RunState{}), R"({"running":false,"started":0,"version":"","risk":"","unclean":0})");
}

// Objects may leave out fields and carry unknown ones, and arrays fill the fields in written
// order. Wrong types, numbers out of range, repeated fields, a sixth array element and text after
// the value make the record unreadable.
TEST(RunStateFile, ReadingRules) {
  struct Case {
    const char* text;
    std::optional<RunState> want;  // none: unreadable
  };
  // A bare {} in the second place is an empty optional, meaning the read must fail; RunState{} is
  // a successful read with default values.
  const std::vector<Case> cases = {
      {R"({"running":true,"started":5,"version":"0.1.29","risk":"","unclean":1})", RunState{true, 5, "0.1.29", "", 1}},
      {R"( {"unclean":4294967295,"zz":[{}],"risk":"memory","running":true} )", RunState{true, 0, "", "memory", 4294967295u}},
      {R"([true,18446744073709551615])", RunState{true, 18446744073709551615u, "", "", 0}},
      {"[]", RunState{}},
      {"{}", RunState{}},
      {R"({"unclean":4294967296})", {}},
      {R"({"running":"yes"})", {}},
      {R"({"running":true,"running":false})", {}},
      {R"([true,1,"v","r",2,3])", {}},
      {R"({"started":-1})", {}},
      {R"({"version":null})", {}},
      {"", {}},
      {"{} {}", {}},
      {"\"running\"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = parse(c.text);
    if (c.want) {
      ASSERT_TRUE(read) << read.error().text();
      EXPECT_EQ(*read, *c.want);
    } else {
      EXPECT_FALSE(read);
    }
  }
  EXPECT_EQ(parse("5").error().text(), "invalid type: integer `5`, expected struct RunState at line 1 column 1");
}

class RunStateFileTest : public ::testing::Test {
 protected:
  // Must stay declared before file, whose initialiser uses it.
  talvo_browser::testing::TempDir dir;
  std::filesystem::path file = dir / "data" / "run-state.json";
  std::string text() const { return talvo_browser::testing::read_file(file); }
};

// The count in the file goes 0, 1, 2 over three starts, because no run in between marks a clean
// exit.
TEST_F(RunStateFileTest, ThroughARunAndTwoCrashes) {
  ManualClock clock(1000);
  RunStart first = begin_run(file, clock);  // the folder is made
  EXPECT_FALSE(first.unclean_exit);
  EXPECT_EQ(text(), R"({"running":true,"started":1000,"version":"0.1.29","risk":"","unclean":0})");

  clock.set(2000);  // the run died without its clean-exit write
  RunStart second = begin_run(file, clock);
  EXPECT_TRUE(second.unclean_exit);
  EXPECT_FALSE(second.safe_mode);
  EXPECT_EQ(second.previous.started, 1000u);
  clock.set(3000);
  RunStart third = begin_run(file, clock);
  EXPECT_TRUE(third.safe_mode);
  EXPECT_EQ(load(file).unclean, 2u);

  reset_unclean_count(file);  // lived past a minute
  EXPECT_EQ(load(file), (RunState{true, 3000, "0.1.29", "", 0}));
  set_risk(file, "memory");
  // Clears both the running mark and the risk word but keeps the start time and version.
  mark_clean_exit(file);
  EXPECT_EQ(text(), R"({"running":false,"started":3000,"version":"0.1.29","risk":"","unclean":0})");
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "run-state.tmp"));
}

TEST_F(RunStateFileTest, SetRiskWritesOnlyAChange) {
  std::filesystem::create_directories(file.parent_path());
  // The unknown key and unusual order would be lost in any rewrite, so unchanged text proves that
  // nothing was written. The reset further down does rewrite it, in the standard form.
  const std::string odd = R"({"zz":1,"risk":"preview","running":true,"unclean":3})";
  talvo_browser::testing::write_file(file, odd);
  set_risk(file, "preview");
  EXPECT_EQ(text(), odd);
  reset_unclean_count(file);
  EXPECT_EQ(text(), R"({"running":true,"started":0,"version":"","risk":"preview","unclean":0})");
  set_risk(file, "");
  EXPECT_EQ(load(file).risk, "");
}

TEST_F(RunStateFileTest, AnUnreadableFileIsTheEmptyRecordAndStays) {
  std::filesystem::create_directories(file.parent_path());
  talvo_browser::testing::write_file(file, R"({"unclean":4294967296})");
  // Reading does not repair or replace the bad file, as the next check shows.
  EXPECT_EQ(load(file), RunState{});
  EXPECT_EQ(text(), R"({"unclean":4294967296})");
  EXPECT_EQ(load(dir / "missing.json"), RunState{});
}

TEST_F(RunStateFileTest, SomethingUnreadableInItsPlaceIsSetAsideAndCrashesAreSeenAgain) {
  namespace fs = std::filesystem;
  // The folder is not empty, so a plain remove would fail on it. A FIFO without a writer would
  // block an ordinary open for reading, so begin_run must get past it without waiting.
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"folder", [&] { fs::create_directories(file / "inside"); }},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
  };
  for (const auto& [what, make] : cases) {
    SCOPED_TRACE(what);
    // Also removes the run-state.bad left by the case before.
    fs::remove_all(dir / "data");
    fs::create_directories(file.parent_path());
    make();
    talvo_browser::testing::LogCapture logs;
    ManualClock clock(1000);
    EXPECT_FALSE(begin_run(file, clock).unclean_exit);
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(logs.lines()[0].level, log::Level::Warn);
    EXPECT_TRUE(logs.lines()[0].message.starts_with("không giải mã được " + file.string() + ": "))
        << logs.lines()[0].message;
    // symlink_status looks at the entry itself and does not open it, which matters for the FIFO.
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "data" / "run-state.bad")));
    // The record is written again, so the crash of this run is seen by the next one.
    clock.set(2000);
    EXPECT_TRUE(begin_run(file, clock).unclean_exit);
  }
}

TEST_F(RunStateFileTest, AWriteThatFailsLeavesThePreviousRecordWhole) {
  // The good record must be in place before the temporary path is blocked, since saving goes
  // through that path.
  save(file, RunState{true, 7, "0.1.29", "", 1});
  std::filesystem::create_directory(dir / "data" / "run-state.tmp");  // the temporary file cannot be made
  save(file, RunState{});
  EXPECT_EQ(load(file), (RunState{true, 7, "0.1.29", "", 1}));
}

}  // namespace
}  // namespace talvo_browser::core::runstate
