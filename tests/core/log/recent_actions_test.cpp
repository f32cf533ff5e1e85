/*
 * Checks the ring that keeps the latest user actions for crash reports. Notes go in through record
 * and come out in two forms: try_visit hands over each stored line with its time, while text joins
 * the last few without times. The ring never waits for itself, so calls made during a visit give
 * up at once.
 */
#include "core/log/recent_actions.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace talvo_browser::core::ipc {
namespace {

std::vector<std::string> notes(RecentActions& ring) {
  std::vector<std::string> out;
  ring.try_visit([&](std::string_view note) { out.emplace_back(note); });
  return out;
}

TEST(RecentActions, KeepsTheLastFortyOldestFirst) {
  ManualClock clock(1000);
  RecentActions ring(clock);
  EXPECT_EQ(ring.text(4), "");
  // Note i is recorded at 999 + i. After 45 notes the first five are gone, so the oldest is note 6
  // at 1005 and the newest note 45 at 1044.
  for (int i = 1; i <= 45; ++i) {
    ring.record(fmt::format("note {}", i));
    clock.advance(1);
  }
  auto held = notes(ring);
  ASSERT_EQ(held.size(), 40u);
  EXPECT_EQ(held.front(), "1005 note 6");
  EXPECT_EQ(held.back(), "1044 note 45");
  EXPECT_EQ(ring.text(4), "note 42 \u203A note 43 \u203A note 44 \u203A note 45");
  EXPECT_EQ(ring.text(1), "note 45");
  EXPECT_EQ(ring.text(0), "");
  EXPECT_TRUE(ring.text(100).starts_with("note 6 \u203A note 7 "));
}

TEST(RecentActions, NotesAreCutByCharactersAndStayOneLine) {
  ManualClock clock(7);
  RecentActions ring(clock);
  std::string vietnamese;
  for (int i = 0; i < 200; ++i) vietnamese += "\xE1\xBB\x87";  // ệ, three bytes
  ring.record(vietnamese);
  ring.record("navigate\n===== 1 PANIC (forged)\r");
  ring.record("");
  auto held = notes(ring);
  ASSERT_EQ(held.size(), 3u);
  // 200 letters are cut to 160 characters, which is 480 bytes here, and the time in front is not
  // counted.
  EXPECT_EQ(held[0], "7 " + vietnamese.substr(0, 160 * 3));
  EXPECT_EQ(held[1], "7 navigate\\n===== 1 PANIC (forged)\\r");
  EXPECT_EQ(held[2], "7 ");
}

TEST(RecentActions, ABusyRingDropsTheNoteAndGivesNoText) {
  RecentActions ring;
  ring.record("first");
  std::string text_while_busy = "unset";
  // The ring is held during the visit, so the nested record, text and try_visit all fail instead
  // of blocking. The dropped note does not appear later either.
  bool visited = ring.try_visit([&](std::string_view) {
    ring.record("dropped");
    text_while_busy = ring.text(4);
    EXPECT_FALSE(ring.try_visit([](std::string_view) {}));
  });
  EXPECT_TRUE(visited);
  EXPECT_EQ(text_while_busy, "");
  EXPECT_EQ(ring.text(4), "first");
}

TEST(RecentActions, TheProcessRingTakesOwnedAndBorrowedText) {
  record_action(std::string("owned"));
  record_action_str("borrowed");
  EXPECT_EQ(recent_actions_text(2), "owned \u203A borrowed");
}

}  // namespace
}  // namespace talvo_browser::core::ipc
