/*
 * Checks how start-up reacts to what an earlier run left behind when it ended badly: the run-state
 * record, the crash log and the set-aside copy of its session. The fixture saves an old run state
 * in a temporary folder and lets begin_recovery read it there; the tests then look at the returned
 * values, the changed settings, the files and the log. The crashed-session file links the message
 * and restore tests: the message counts its web tabs, and restoring opens them and deletes it.
 */
#include "win/app/tabs/recovery.h"

#include <gtest/gtest.h>

#include "app_state_fixture.h"
#include "core/paths/paths.h"
#include "core/runstate.h"
#include "core/settings/store.h"
#include "core/unicode.h"
#include "core/version.h"
#include "test_support.h"

namespace talvo_browser::win::app {
namespace {

namespace fs = std::filesystem;
using core::runstate::RunState;

class RecoveryTest : public ::testing::Test {
 protected:
  fs::path dir() const { return data_.path(); }
  // The old run reaches begin_recovery through the file alone, so the save has to come first.
  // Settings are passed by reference because a switch-off is written into them.
  RecoveryStart begin(const RunState& old, core::settings::Settings& settings) {
    core::runstate::save(dir() / "run-state.json", old);
    return begin_recovery(dir(), settings, platform_.web(), clock_);
  }

  // This fixed time is the start time the new run-state record must carry. platform_ is built from
  // the clock, so the clock has to be declared first.
  core::ManualClock clock_{1700000000000};
  platform::fake::FakePlatform platform_{clock_};
  talvo_browser::testing::TempDir data_;
  talvo_browser::testing::LogCapture logs_;
};

// Without a named risk, an unclean end adds one to the count, and at 2 safe mode comes on: an old
// 0 gives 1 and no notice, an old 1 gives 2, safe mode and a notice. A named risk goes another
// way: "capture" with a count of 5 stays at 5 without safe mode, and switches thumbnails off if
// they are still on.
TEST_F(RecoveryTest, TheCrashLoopRule) {
  struct Case {
    RunState old;
    bool thumbnails_on;
    std::uint32_t unclean;
    bool safe_mode;
    std::vector<std::string> disabled;
    bool notice;
    std::string warn;  // empty: no line
  };
  const std::vector<Case> cases{
      {{}, true, 0, false, {}, false, ""},
      {{true, 5, "0.1.29", "", 0}, true, 1, false, {}, false,
       "lần chạy trước kết thúc bất thường (đang làm: , liên tiếp: 1, có báo cáo lỗi: false); tắt: []; chế độ an "
       "toàn: false"},
      {{true, 5, "0.1.29", "", 1}, true, 2, true, {}, true,
       "lần chạy trước kết thúc bất thường (đang làm: , liên tiếp: 2, có báo cáo lỗi: false); tắt: []; chế độ an "
       "toàn: true"},
      {{true, 5, "0.1.29", "capture", 5}, true, 5, false, {"thumbnails"}, true,
       "lần chạy trước kết thúc bất thường (đang làm: capture, liên tiếp: 5, có báo cáo lỗi: false); tắt: "
       "[\"thumbnails\"]; chế độ an toàn: false"},
      {{true, 5, "0.1.29", "capture", 5}, false, 5, false, {}, false,
       "lần chạy trước kết thúc bất thường (đang làm: capture, liên tiếp: 5, có báo cáo lỗi: false); tắt: []; chế "
       "độ an toàn: false"},
  };
  for (const Case& c : cases) {
    logs_.clear();
    // A file left by the row before would spoil the existence check below: the fourth row writes
    // one, the fifth must not.
    fs::remove(dir() / "settings.json");
    core::settings::Settings settings;
    settings.thumbnails = c.thumbnails_on;
    RecoveryStart r = begin(c.old, settings);
    SCOPED_TRACE(c.old.risk + " " + std::to_string(c.old.unclean) + (c.old.running ? " running" : ""));
    EXPECT_EQ(r.unclean, c.unclean);
    EXPECT_EQ(r.safe_mode, c.safe_mode);
    ASSERT_EQ(r.notice.has_value(), c.notice);
    if (r.notice) {
      EXPECT_EQ(r.notice->disabled, c.disabled);
    }
    // A switch-off is saved at once.
    EXPECT_EQ(fs::exists(dir() / "settings.json"), !c.disabled.empty());
    // begin_recovery has replaced the old record with one for the current run, with no risk named
    // and the new count. The next start builds on that count, as the second and third rows show: 1
    // is stored, then read as the old value and raised to 2.
    RunState now = core::runstate::load(dir() / "run-state.json");
    EXPECT_EQ(now, (RunState{true, 1700000000000, "0.1.29", "", c.unclean}));
    std::vector<std::string> warns;
    for (const auto& l : logs_.lines()) {
      if (l.level == core::log::Level::Warn) warns.push_back(l.message);
    }
    EXPECT_EQ(warns, c.warn.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warn});
  }
}

// A "frames" risk gives a notice even with an old count of 0, where a run without a named risk
// gives none. The setting stores the runtime's version instead of a plain off switch, so it stops
// counting once the version differs.
TEST_F(RecoveryTest, FramesAreOffForTheRuntimeThatWasAtRisk) {
  core::settings::Settings settings;
  RecoveryStart r = begin({true, 5, "0.1.29", "frames", 0}, settings);
  ASSERT_TRUE(r.notice);
  EXPECT_EQ(r.notice->disabled, std::vector<std::string>{"pageFrames"});
  const std::string version = platform_.web().runtime()->engine_version;
  EXPECT_EQ(settings.frames_off_runtime, version);
  EXPECT_EQ(page_frames_switch(settings, platform_.web()), PageFrames::Off);
  settings.frames_off_runtime = "1.0-older";  // the engine was updated since
  EXPECT_EQ(page_frames_switch(settings, platform_.web()), PageFrames::NotYet);
  // From here the runtime query fails. The matching version is put back first, so the missing
  // answer alone explains NotYet: there is nothing to compare the stored version with.
  platform_.recorder().fail("runtime", "không có", 0);
  settings.frames_off_runtime = version;
  EXPECT_EQ(page_frames_switch(settings, platform_.web()), PageFrames::NotYet);
}

// The last header decides alone. Its number must fit an unsigned 64-bit value, may have a leading
// plus, and must be no smaller than since. The report is the text between the marks, then the body
// without trailing spaces and line breaks.
TEST(CrashReport, OnlyTheLastSectionOfThisRun) {
  const std::string old_section = "x\n===== 900 NATIVE CRASH =====\nold body\n";
  struct Case {
    std::string log;
    std::uint64_t since;
    std::optional<std::string> report;
  };
  // In the first row 1000 equals since and passes, and the "a" before the header is left out. The
  // rows with since 0 cannot fail on age, so they fail on form: a plus without digits, a minus
  // sign, a number above 18446744073709551615, a letter in the number, no header, or a byte that
  // UTF-8 does not allow.
  const std::vector<Case> cases{
      {"a\n===== 1000 NATIVE CRASH (Talvo 0.1.29) =====\nline 1\nline 2  \n\n", 1000,
       "1000 NATIVE CRASH (Talvo 0.1.29)\nline 1\nline 2"},
      {"a\n===== +1000 X =====\nbody\n===== 2000 Y", 1000, std::nullopt},  // the last header has no newline after
      {old_section + "===== 999 NEW =====\nb\n", 1000, std::nullopt},          // one ms before the run: no report
      {"a\n===== 1001 A =====\nfirst\n===== 5 B =====\nsecond\n", 1000, std::nullopt},  // no earlier section searched
      {"a\n===== +1000 P =====\nbody\n", 1000, "+1000 P\nbody"},
      {"a\n===== + P =====\nbody\n", 0, std::nullopt},
      {"a\n===== -5 P =====\nbody\n", 0, std::nullopt},
      {"a\n===== 99999999999999999999 P =====\nbody\n", 0, std::nullopt},
      {"a\n===== 12x P =====\nbody\n", 0, std::nullopt},
      {"no section at all", 0, std::nullopt},
      {std::string("a\n===== 1 P =====\n\xff\n"), 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(crash_report_from_log(c.log, c.since), c.report) << c.log;
  }
}

TEST(CrashReport, ALongBodyIsCutOnACharacterBoundary) {
  std::string body;
  while (body.size() < 7000) body += "ă";
  std::optional<std::string> r = crash_report_from_log("\n===== 1 H =====\n" + body, 0);
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->ends_with("\n…"));
  const std::string kept = r->substr(0, r->size() - 4);
  EXPECT_LE(kept.size(), 6000u);
  // One byte below the limit is accepted, because a cut inside a two-byte character has to drop
  // that character's first byte as well.
  EXPECT_GE(kept.size(), 5999u);
  EXPECT_TRUE(core::unicode::is_valid_utf8(kept));
}

core::tabs::SavedSession session_of(std::vector<std::pair<std::string, bool>> tabs) {
  core::tabs::SavedSession s;
  for (auto& [url, pinned] : tabs) s.tabs.push_back({"default", url, "", pinned, std::nullopt, 0});
  return s;
}

TEST(CrashedSession, RestorableTabsAreCounted) {
  // Neither count takes the settings page on the internal origin, the httpx address, whose scheme
  // merely begins like http, the http: address without slashes, or the file address.
  core::tabs::SavedSession s = session_of({{"https://a.example/", false},
                                           {"https://pinned.example/", true},
                                           {"https://talvo.localhost/settings", false},
                                           {"https://talvo.localhost:8080/", false},
                                           {"httpx://look-alike.example/", false},
                                           {"http:talvo.localhost", false},
                                           {"file:///x", false}});
  core::tabs::SavedWindow w;
  w.tabs.push_back({"default", "http://b.example/", "", false, std::nullopt, 0});
  s.windows.push_back(w);
  EXPECT_EQ(count_restorable_tabs(s), 3u);  // a, the internal origin with a port, and b
  EXPECT_EQ(count_saved_web_tabs(s), 4u);   // the pinned one too
}

TEST_F(RecoveryTest, TheRecoveryMessage) {
  testing::AppStateFixture f{dir()};
  EXPECT_EQ(recovery_message(f.state).dump(),
            R"({"crashed":false,"disabled":[],"features":{"pageFrames":true,"tabMemory":true,"tabPreviews":true,)"
            R"("thumbnails":true},"logDir":")" + core::paths::logs_dir(dir()).string() +
                R"(","report":null,"restorable":0,"safeMode":false,"type":"recovery","version":")" +
                std::string(core::kVersion) + R"("})");

  f.state.recovery = RecoveryNotice{{"thumbnails"}, "panic", "capture", true};
  f.state.safe_mode = true;
  f.state.settings.thumbnails = false;
  f.state.settings.frames_off_runtime = "120.0";
  ASSERT_TRUE(core::tabs::save_session(core::tabs::crashed_session_file(dir()),
                                       session_of({{"https://a.example/", true}, {"https://talvo.localhost/", false},
                                                   {"http://b.example/", false}})));
  const core::json::Value m = recovery_message(f.state);
  EXPECT_EQ(m["crashed"], true);
  EXPECT_EQ(m["disabled"], core::json::Value({"thumbnails"}));
  EXPECT_EQ(m["report"], "panic");
  // The pinned tab is included, as in count_saved_web_tabs; count_restorable_tabs would give 1 for
  // this session.
  EXPECT_EQ(m["restorable"], 2);
  EXPECT_EQ(m["safeMode"], true);
  EXPECT_EQ(m["features"]["thumbnails"], false);
  EXPECT_EQ(m["features"]["pageFrames"], false);

  // A damaged copy is set aside by the loader and offers nothing.
  talvo_browser::testing::write_file(core::tabs::crashed_session_file(dir()), "{not json");
  EXPECT_EQ(recovery_message(f.state)["restorable"], 0);
}

TEST_F(RecoveryTest, RestoringReopensTheWebTabsInTheBackgroundAndForgetsTheCopy) {
  testing::AppStateFixture f{dir()};
  f.state.profiles = core::profiles::ProfileStore::make_default();
  ASSERT_TRUE(core::tabs::save_session(core::tabs::crashed_session_file(dir()),
                                       session_of({{"https://a.example/", true}, {"https://talvo.localhost/", false},
                                                   {"http://b.example/", false}})));
  EXPECT_EQ(restore_crashed_session(f.state), 2u);
  std::vector<std::string> urls;
  for (const core::tabs::Tab& t : f.state.window.tabs.tabs()) urls.push_back(t.url);
  EXPECT_EQ(urls, (std::vector<std::string>{"https://a.example/", "http://b.example/"}));
  // With the copy gone the message offers nothing more, so the same tabs cannot be reopened a
  // second time.
  EXPECT_FALSE(fs::exists(core::tabs::crashed_session_file(dir())));
  EXPECT_EQ(recovery_message(f.state)["restorable"], 0);
  bool logged = false;
  for (const auto& line : logs_.lines()) logged |= line.message == "khôi phục 2 tab sau sự cố";
  EXPECT_TRUE(logged);
}

// The calls on one file build on each other, so their order matters: the first fills it, the
// second must leave it alone and the third merges into it.
TEST(CrashedSession, ACopyWithTabsIsNeverLost) {
  talvo_browser::testing::TempDir data;
  const fs::path file = data.path() / "session.crashed.json";
  const auto first = session_of({{"https://first.example/", false}});
  const auto pinned = session_of({{"https://pinned.example/", true}});
  const auto second = session_of({{"https://second.example/", false}});

  ASSERT_TRUE(set_crashed_session_aside(first, file));
  EXPECT_EQ(core::tabs::load_session(file), first);
  // The crash loop: a pinned-only run's session does not replace the first run's tabs.
  ASSERT_TRUE(set_crashed_session_aside(pinned, file));
  EXPECT_EQ(core::tabs::load_session(file), first);
  // Both hold tabs: both are kept, the newer first.
  ASSERT_TRUE(set_crashed_session_aside(second, file));
  core::tabs::SavedSession both = core::tabs::load_session(file);
  EXPECT_EQ(both.tabs, second.tabs);
  ASSERT_EQ(both.windows.size(), 1u);
  // The older session has moved down from the root into a further window to make room for the
  // newer one.
  EXPECT_EQ(both.windows[0].tabs, first.tabs);

  talvo_browser::testing::write_file(data.path() / "plain", "x");  // a file where a folder must be
  EXPECT_FALSE(set_crashed_session_aside(second, data.path() / "plain" / "session.crashed.json"));
}

}  // namespace
}  // namespace talvo_browser::win::app
