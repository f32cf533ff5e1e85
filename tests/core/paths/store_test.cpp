/*
 * Runs the JSON load and save functions on real files in a temporary folder and checks the value
 * returned, what is left on disk and what is logged. The vault key is state shared with the code
 * under test: the fixture installs one before each test, and tests that need plain text or a
 * missing key take it away again. The general load and save come first, with files that are
 * missing, damaged, locked or of the wrong kind. The statistics follow, with their change of day,
 * and then the download list, which has its own rules for failure.
 */
#include "core/paths/store.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/files.h"
#include "core/profiles.h"
#include "core/runstate.h"
#include "core/settings/store.h"
#include "core/tabs/session.h"
#include "core/vault/vault.h"
#include "test_support.h"

namespace talvo_browser::core::paths {
namespace {

using testing::LogCapture;
using testing::TempDir;

// A record as the owners declare theirs.
struct Tree {
  // This differs from the 7 in kDefault, so a test can tell a default passed in from a
  // default-built Tree.
  std::uint64_t next_id = 1;
  std::vector<std::string> items;
  friend bool operator==(const Tree&, const Tree&) = default;
};
// The pointer only selects the overload for the type and is not read. The record is built once, on
// the first call, and shared from then on.
const json::Record<Tree>& json_record(const Tree*) {
  static const json::Record<Tree> record("struct Tree", {json::with_default<&Tree::next_id>("nextId"),
                                                          json::with_default<&Tree::items>("items")});
  return record;
}

struct Stats {
  // The tests fill this struct by position, as in Stats{100, 20, 5, day, 9, 4}, so changing the
  // order of the fields would change their meaning without a compile error.
  std::uint64_t total_blocked = 0, total_cookies_blocked = 0, total_https_upgrades = 0, day = 0,
                today_blocked = 0, today_cookies_blocked = 0;
  friend bool operator==(const Stats&, const Stats&) = default;
};
const json::Record<Stats>& json_record(const Stats*) {
  // Keys are written in the order listed here, which StatsKeysAreWrittenInTheirOrder compares byte
  // for byte.
  static const json::Record<Stats> record(
      "struct PrivacyStats",
      {json::with_default<&Stats::total_blocked>("totalBlocked"),
       json::with_default<&Stats::total_cookies_blocked>("totalCookiesBlocked"),
       json::with_default<&Stats::total_https_upgrades>("totalHttpsUpgrades"), json::with_default<&Stats::day>("day"),
       json::with_default<&Stats::today_blocked>("todayBlocked"),
       json::with_default<&Stats::today_cookies_blocked>("todayCookiesBlocked")});
  return record;
}

// Gives the same key on each call, so a test can seal bytes itself and have load_json open them
// with the key that SetUp installed.
vault::Key test_key() {
  vault::Key k;
  k.fill(0x5A);
  return k;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder and
// with the key set again, even if the test before it removed the key.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { vault::VaultKey::set_for_testing(test_key()); }
  void TearDown() override { vault::VaultKey::unload_for_testing(); }
  fs::path file(const std::string& name) const { return tmp_ / name; }
  std::string read(const std::string& name) const { return testing::read_file(file(name)); }
  void put(const std::string& name, const std::string& bytes) const { testing::write_file(file(name), bytes); }

  TempDir tmp_;
};

// Both fields differ from Tree{}, so a load that ignored the default it was given and returned an
// empty Tree would be noticed.
const Tree kDefault{7, {"default"}};

TEST_F(StoreTest, AMissingFileGivesTheDefaultAndCreatesNothing) {
  LogCapture log;
  EXPECT_EQ(load_json(file("session.json"), kDefault), kDefault);
  // Looking at the whole folder also catches a stray .bad or .tmp file, which a check of
  // session.json alone would miss.
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(StoreTest, AnUnusableFileIsSetAsideWithOneWarning) {
  std::string sealed = vault::encrypt_with(test_key(), "{\"nextId\": 2}");
  std::string bent = sealed;
  // Flips one bit of the last byte. The length and the start stay the same, so the file is still
  // taken as encrypted and must fail when it is decrypted.
  bent.back() = static_cast<char>(bent.back() ^ 0x20);
  struct Case {
    const char* name;
    std::string content;
    std::string warning;  // the start of the message after the path
  };
  // The warning tells the two stages apart. Plain text that does not parse or has the wrong shape
  // gives "không đọc được"; bytes recognised as encrypted that do not open give "không giải mã
  // được". The first 20 bytes of a sealed file are enough for it to count as encrypted.
  const Case cases[] = {
      {"not JSON", "not json", "không đọc được"},
      {"trailing text", "{\"nextId\": 2} x", "không đọc được"},
      {"wrong shape", "{\"nextId\": \"two\"}", "không đọc được"},
      {"changed byte", bent, "không giải mã được"},
      {"cut short", sealed.substr(0, 20), "không giải mã được"},
      {"another key", vault::encrypt_with(vault::Key{}, "{}"), "không giải mã được"},
  };
  for (const auto& c : cases) {
    put("profiles.json", c.content);
    // A new capture for each case, so that the count of exactly one line does not include earlier
    // rounds.
    LogCapture log;
    EXPECT_EQ(load_json(file("profiles.json"), kDefault), kDefault) << c.name;
    ASSERT_EQ(log.lines().size(), 1u) << c.name;
    EXPECT_EQ(log.lines()[0].level, log::Level::Warn);
    EXPECT_EQ(log.lines()[0].target, "talvo_browser::core::paths");
    EXPECT_TRUE(log.lines()[0].message.starts_with(c.warning + " " + file("profiles.json").string() + ": "))
        << c.name << ": " << log.lines()[0].message;
    EXPECT_FALSE(fs::exists(file("profiles.json"))) << c.name;
    // The bytes are kept just as they were, so a damaged file can still be examined or recovered
    // by hand.
    EXPECT_EQ(read("profiles.bad"), c.content) << c.name;
    // Without this the next round would find profiles.bad taken and its copy would go to
    // profiles.2.bad.
    fs::remove(file("profiles.bad"));
  }

  // A read error other than a missing file or refused access.
  fs::create_directories(file("usage.json"));
  LogCapture log;
  EXPECT_EQ(load_json(file("usage.json"), kDefault), kDefault);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].message.starts_with("không giải mã được " + file("usage.json").string() + ": "));
  // The folder itself is moved to the .bad name, the same way a file would be.
  EXPECT_TRUE(fs::is_directory(file("usage.bad")));
}

TEST_F(StoreTest, WhatIsNoStateFileIsSetAsideAtOnce) {
  // Each reader, with what it gives when its file is missing.
  struct Reader {
    const char* file;
    // The path is loaded twice, once as given and once as p / "missing", so the expected value is
    // the reader's own default and need not be spelled out here.
    std::function<bool(const fs::path&)> gives_default;
    bool sets_aside;
  };
  const Reader readers[] = {
      {"settings.json", [](const fs::path& p) { return settings::load_from(p) == settings::load_from(p / "missing"); },
       true},
      {"profiles.json", [](const fs::path& p) { return profiles::load_from(p) == profiles::load_from(p / "missing"); },
       true},
      {"session.json", [](const fs::path& p) { return tabs::load_session(p) == tabs::SavedSession{}; }, true},
      // Run-state is rewritten at once on every start; what stood there is no record to keep.
      {"run-state.json", [](const fs::path& p) { return runstate::load(p) == runstate::RunState{}; }, false},
  };
  for (const Reader& reader : readers) {
    for (const testing::Impostor& impostor : testing::impostors(files::kMaxReadBytes)) {
      SCOPED_TRACE(std::string(reader.file) + " as " + impostor.what);
      // A new folder for each pair, so the plain .bad name is free and no earlier copy can satisfy
      // the checks below.
      TempDir dir;
      fs::path target = dir / reader.file;
      impostor.make(target);
      LogCapture log;
      EXPECT_TRUE(reader.gives_default(target));
      // For run-state the returned default is the whole requirement; whether its file is moved or
      // logged is left open.
      if (!reader.sets_aside) continue;
      // symlink_status looks at the link itself. Plain exists would follow it and report a
      // dangling link as absent, which would hide a link that had not been moved.
      EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
      EXPECT_TRUE(fs::exists(fs::symlink_status(bad_path(target))));
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_EQ(log.lines()[0].level, log::Level::Warn);
      EXPECT_TRUE(log.lines()[0].message.starts_with("không giải mã được " + target.string() + ": "))
          << log.lines()[0].message;
    }
  }
}

// The copy takes the first free name in the row profiles.bad, profiles.2.bad, profiles.3.bad and
// so on. With the first two taken, "third" goes to number 3 and "fourth" to number 4; there is no
// number 1.
TEST_F(StoreTest, EarlierBadCopiesAreNeverReplaced) {
  put("profiles.bad", "first");
  put("profiles.2.bad", "second");
  for (const char* content : {"third", "fourth"}) {
    put("profiles.json", content);
    load_json(file("profiles.json"), kDefault);
  }
  EXPECT_EQ(read("profiles.bad"), "first");
  EXPECT_EQ(read("profiles.2.bad"), "second");
  EXPECT_EQ(read("profiles.3.bad"), "third");
  EXPECT_EQ(read("profiles.4.bad"), "fourth");
}

// A missing key may be temporary, so the file is not treated as damaged. Loading gives the default
// without a log line or a .bad copy, and saving must not put that default over data that the key
// could still open.
TEST_F(StoreTest, WithoutAKeyAnEncryptedFileIsLeftInPlaceAndNotSavedOver) {
  std::string sealed = vault::encrypt_with(test_key(), "{\"nextId\": 9}");
  put("bookmarks.json", sealed);
  vault::VaultKey::set_for_testing(std::nullopt);
  LogCapture log;
  EXPECT_EQ(load_json(file("bookmarks.json"), kDefault), kDefault);
  EXPECT_TRUE(log.lines().empty());
  // The save reports success although nothing is written, so a caller cannot learn from the result
  // that its data was not stored.
  EXPECT_TRUE(save_json(file("bookmarks.json"), Tree{}));
  EXPECT_TRUE(save_json(file("bookmarks.json"), Tree{}));
  EXPECT_EQ(read("bookmarks.json"), sealed);
  // Two saves give one line in total: the second attempt on the same file is not logged again.
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_FALSE(fs::exists(file("bookmarks.bad")));

  // Once the key is back, the file reads again.
  vault::VaultKey::set_for_testing(test_key());
  // The sealed text has no "items" key, which is accepted. The 9 must come from the file, since a
  // default Tree has 1.
  EXPECT_EQ(load_json<Tree>(file("bookmarks.json")).next_id, 9u);
}

TEST_F(StoreTest, SavesArePrettyJsonThroughTheVaultAndATemporaryFile) {
  const Tree tree{3, {"a", "b"}};
  const std::string pretty = "{\n  \"nextId\": 3,\n  \"items\": [\n    \"a\",\n    \"b\"\n  ]\n}";
  // Neither Profiles nor p1 exists yet, so the save also has to create the parent folders.
  fs::path target = tmp_ / "Profiles" / "p1" / "bookmarks.json";
  ASSERT_TRUE(save_json(target, tree));
  // The temporary file takes the name with .tmp in place of .json and must be gone once the save
  // has succeeded.
  EXPECT_FALSE(fs::exists(tmp_ / "Profiles" / "p1" / "bookmarks.tmp"));
  std::string stored = testing::read_file(target);
  EXPECT_EQ(vault::decrypt_with(test_key(), stored).value(), pretty);
  EXPECT_EQ(load_json<Tree>(target), tree);

  // Without a key a new file is written as plain text. That differs from the case of an existing
  // encrypted file, which is left alone.
  vault::VaultKey::set_for_testing(std::nullopt);
  ASSERT_TRUE(save_json(file("plain.json"), tree));
  EXPECT_EQ(read("plain.json"), pretty);
  // White space may surround the value.
  put("spaced.json", "\n " + pretty + "\r\n\t");
  EXPECT_EQ(load_json<Tree>(file("spaced.json")), tree);
}

TEST_F(StoreTest, AFailedSaveLeavesTheOldFileAndSaysWhere) {
  put("session.json", "old");
  // A folder with the temporary file's name makes the first write fail, before session.json is
  // touched.
  fs::create_directories(file("session.tmp"));
  auto saved = save_json(file("session.json"), Tree{});
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().chain_form().starts_with("không ghi được " + file("session.tmp").string() + ": "));
  EXPECT_EQ(read("session.json"), "old");

  // "file" is a regular file, so it cannot serve as the parent folder of x.json.
  put("file", "");
  EXPECT_FALSE(save_json(file("file") / "x.json", Tree{}));
  // A writer's error ends the save before anything is written.
  auto refused = save_json(file("w.json"), Tree{}, [](json::Writer& w, const Tree&) -> Result<void> {
    // The invalid UTF-8 is put in on purpose: the error the callback returns must be the one
    // reported, not the one about the bad string.
    w.string("\xFF");
    return fail("refused by the writer");
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "refused by the writer");
  EXPECT_FALSE(fs::exists(file("w.json")));
  // A callback may also return nothing. The bad string then has to fail the save by itself, again
  // before w.json exists.
  EXPECT_FALSE(save_json(file("w.json"), Tree{}, [](json::Writer& w, const Tree&) { w.string("\xFF"); }));
  EXPECT_FALSE(fs::exists(file("w.json")));
}

TEST_F(StoreTest, StatsStartANewDayOnLoad) {
  // A day has 86,400,000 ms, and 1,750,000,000,000 / 86,400,000 is about 20254.6, so the time lies
  // inside day 20254.
  const std::int64_t now = 1'750'000'000'000;  // day 20254
  const std::uint64_t today = 20254;
  ManualClock clock(now);
  struct Case {
    const char* name;
    std::uint64_t stored_day;
    bool reset;
  };
  // The rule is "not today" and not "before today": a stored day in the future, as after the clock
  // was set back, also resets.
  const Case cases[] = {{"yesterday", today - 1, true}, {"today", today, false}, {"a later day", today + 3, true}};
  for (const auto& c : cases) {
    Stats stored{100, 20, 5, c.stored_day, 9, 4};
    ASSERT_TRUE(save_stats(tmp_.path(), stored));
    Stats loaded = load_stats<Stats>(tmp_.path(), clock);
    // Only the day's counters restart. {100, 20, 5, 20253, 9, 4} loads as {100, 20, 5, 20254, 0,
    // 0}, with the totals kept.
    Stats expected = c.reset ? Stats{100, 20, 5, today, 0, 0} : stored;
    EXPECT_EQ(loaded, expected) << c.name;
  }

  put("stats.json", "{not json");
  LogCapture log;
  // Even the default after an unreadable file carries today's day and not 0.
  EXPECT_EQ(load_stats<Stats>(tmp_.path(), clock), (Stats{0, 0, 0, today, 0, 0}));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].message.starts_with("không đọc được "));
  EXPECT_TRUE(fs::exists(file("stats.bad")));
  // A time just before the epoch counts as day 0. Rounding down would give -1, which is a huge
  // number as an unsigned day.
  EXPECT_EQ(day_of(-5), 0u);
}

TEST_F(StoreTest, StatsKeysAreWrittenInTheirOrder) {
  // Without a key the file holds the JSON itself, so its text can be compared directly.
  vault::VaultKey::set_for_testing(std::nullopt);
  ASSERT_TRUE(save_stats(tmp_.path(), Stats{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(read("stats.json"),
            "{\n  \"totalBlocked\": 1,\n  \"totalCookiesBlocked\": 2,\n  \"totalHttpsUpgrades\": 3,\n"
            "  \"day\": 4,\n  \"todayBlocked\": 5,\n  \"todayCookiesBlocked\": 6\n}");
  EXPECT_FALSE(fs::exists(file("stats.tmp")));
}

// The download list as its owner would hand it over: the ids of what the text held.
// The ids of a list, or none for text that is not one.
std::optional<std::vector<std::uint64_t>> ids_from(std::string_view text, std::string* seen) {
  *seen = std::string(text);
  if (!text.starts_with('[')) return std::nullopt;
  std::vector<std::uint64_t> ids;
  for (std::size_t pos = 0; (pos = text.find("\"id\":", pos)) != std::string_view::npos;) {
    // Steps over the five characters of "id": to the number. stoull stops at the first character
    // that is not a digit, so {"id":7} gives 7, and the next search starts after the key just
    // found.
    pos += 5;
    ids.push_back(std::stoull(std::string(text.substr(pos))));
  }
  return ids;
}

// The counter ends as the larger of its old value and the largest id plus one. With 41 in the
// list, 1 becomes 42, while 50 stays 50. An empty list counts as largest id 0, which lifts a
// counter of 0 to 1.
TEST_F(StoreTest, DownloadsRaiseTheIdCounterAndFailQuietly) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: no file
    bool encrypted;
    std::uint64_t counter_before, counter_after;
    std::size_t ids;
    bool copied_aside;
  };
  const Case cases[] = {
      {"largest id 41", "[{\"id\":7},{\"id\":41},{\"id\":3}]", true, 1, 42, 3, false},
      {"42 already taken", "[{\"id\":41}]", false, 50, 50, 1, false},
      {"empty list", "[]", true, 1, 1, 0, false},
      {"counter at 0 and an empty list", "[]", false, 0, 1, 0, false},
      {"missing file", std::nullopt, false, 5, 5, 0, false},
      {"cannot be decrypted", "QVRENC1 cut short", false, 5, 5, 0, true},
      {"not a list", "{}", true, 5, 5, 0, true},
  };
  for (const auto& c : cases) {
    // A failed load leaves downloads.json in place, so both names have to be cleared before the
    // next case.
    fs::remove(downloads_file(tmp_.path()));
    fs::remove(file("downloads.bad"));
    if (c.content) put("downloads.json", c.encrypted ? vault::encrypt_with(test_key(), *c.content) : *c.content);
    std::atomic<std::uint64_t> next_id{c.counter_before};
    std::string seen;
    LogCapture log;
    auto list = load_downloads(tmp_.path(), [&](std::string_view text) { return ids_from(text, &seen); },
                               [](const std::vector<std::uint64_t>& ids) {
                                 // max_element on an empty list returns the end, which must not be
                                 // dereferenced.
                                 return ids.empty() ? 0 : *std::ranges::max_element(ids);
                               },
                               next_id);
    EXPECT_EQ(list.size(), c.ids) << c.name;
    EXPECT_EQ(next_id.load(), c.counter_after) << c.name;
    // Unlike load_json, this loader writes no warning, even for the two files it cannot use.
    EXPECT_TRUE(log.lines().empty()) << c.name;
    EXPECT_EQ(fs::exists(downloads_file(tmp_.path())), c.content.has_value()) << c.name;
    // The next save replaces a file that cannot be read: a copy keeps what it held.
    EXPECT_EQ(fs::exists(file("downloads.bad")), c.copied_aside) << c.name;
    if (c.copied_aside) {
      EXPECT_EQ(read("downloads.bad"), read("downloads.json")) << c.name;
    }
  }

  // The byte 0xFF is not valid UTF-8. The reader gets the text with U+FFFD (EF BF BD) in its
  // place, so one bad byte in a name does not lose the list. The literal is split because b is a
  // hex digit.
  put("downloads.json", "[{\"id\":1,\"name\":\"a\xFF" "b\"}]");
  std::atomic<std::uint64_t> next_id{1};
  std::string seen;
  load_downloads(tmp_.path(), [&](std::string_view text) { return ids_from(text, &seen); },
                 [](const std::vector<std::uint64_t>&) { return 1; }, next_id);
  EXPECT_EQ(seen, "[{\"id\":1,\"name\":\"a\xEF\xBF\xBD" "b\"}]");
}

}  // namespace
}  // namespace talvo_browser::core::paths
