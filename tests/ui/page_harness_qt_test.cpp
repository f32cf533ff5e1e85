// The page harness on a page of its own: the start-up script and the fake clock are in place
// before the page's scripts, time moves only when the test moves it, messages go both ways,
// and what the page reports as an error reaches the test.
#include <gtest/gtest.h>

#include <algorithm>

#include "harness_pages_assets.h"
#include "page_harness.h"

namespace talvo_browser::testing::ui {
namespace {

// The environment name is none of the chrome views' own, so the page runs as a content page,
// served from the test's table instead of the program's. ready_command keeps its default, so
// construction returns only once the page has posted "ready"; that command stays recorded until a
// test takes it.
PageOptions harness_page() {
  PageOptions o;
  o.url = "talvo://localhost/ui/harness.html";
  o.environment = "talvo-harness";
  o.assets = &assets::harness_pages();
  o.width = 400;
  o.height = 300;
  return o;
}

TEST(PageHarness, ThePageStartsOnTheFakeClockWithTheStartUpScript) {
  PageHarness page(harness_page());
  const auto started = page.value("window.__started");
  EXPECT_EQ(started["now"], kClockStartMs);
  EXPECT_EQ(started["date"], kClockStartMs);
  EXPECT_EQ(started["os"], "win10");
  EXPECT_EQ(started["report"], "function");
  const auto ready = page.take_commands();
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0]["cmd"], "ready");
}

// Each step moves the clock by its own ms, while `fired` is the whole log so far. The running
// totals are 15, 16, 99, 100, 600 and 1600 ms: the frame is due at 16, so 15 leaves the log empty
// and one more fills it, and t100 is missing at 99 and there at 100.
TEST(PageHarness, TimersAndFramesRunOnlyAsTheClockAdvances) {
  PageHarness page(harness_page());
  page.settle(200);  // real time passes; the page's does not
  // eval gives JSON text, so a string comes back with its quotes; value, used below, parses it and
  // compares plain.
  EXPECT_EQ(page.eval("JSON.stringify(window.__fired)"), "\"[]\"");
  struct Step {
    int ms;
    const char* fired;
  } steps[] = {
      {15, R"([])"},
      {1, R"([["frame",true]])"},
      {83, R"([["frame",true]])"},
      {1, R"([["frame",true],["t100",100]])"},
      {500, R"([["frame",true],["t100",100],["i",1],["i",2],["t500",500],["i",3]])"},
      {1000, R"([["frame",true],["t100",100],["i",1],["i",2],["t500",500],["i",3]])"},
  };
  for (const auto& s : steps) {
    page.advance(s.ms);
    EXPECT_EQ(page.value("JSON.stringify(window.__fired)"), s.fired) << s.ms;
  }
  // 15 + 1 + 83 + 1 + 500 + 1000 = 1600; the 200 ms of real time in settle add nothing.
  EXPECT_EQ(page.value("Date.now() - window.__started.now"), 1600);
}

TEST(PageHarness, MessagesGoBothWaysAndAnswersComeAsTheCommandArrives) {
  PageHarness page(harness_page());
  // Drops the "ready" left from construction, so that the count of two below holds only what this
  // test causes.
  page.take_commands();
  page.deliver(R"({"type":"echo","value":[1,"hai"]})");
  page.deliver(R"({"type":"say","text":"<b>xin chào</b>"})");
  // The tags come back as part of textContent, so the page set the message as text and did not
  // parse it.
  EXPECT_EQ(page.text("#said"), "<b>xin chào</b>");
  // Runs while the command is arriving, when deliver can only send and not wait; the result is
  // read after click has returned.
  page.answer("go", [&](const core::json::Value& c) {
    page.deliver(core::json::Value{{"type", "say"}, {"text", "đã bấm " + c["at"].dump()}});
  });
  // Moves the clock off its start, so that the time in the command shows when the click came and
  // not when the page loaded.
  page.advance(1000);
  page.click("#go");
  const auto commands = page.take_commands();
  // The echo and the click's "go": answering a command does not take it from the list.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].dump(), R"({"cmd":"echoed","value":[1,"hai"]})");
  EXPECT_EQ(commands[1]["at"], kClockStartMs + 1000);
  EXPECT_EQ(page.text("#said"), "đã bấm " + std::to_string(kClockStartMs + 1000));
}

TEST(PageHarness, ErrorsOfThePageReachTheTest) {
  PageHarness page(harness_page());
  page.deliver(R"({"type":"throw"})");
  page.eval("console.error('hỏng'); true");
  page.deliver(R"({"type":"throwLater"})");
  // The late throw waits on a page timer, which runs only when the fake clock moves.
  page.advance(10);
  const auto errors = page.take_errors();
  auto has = [&](const std::string& part) {
    return std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.starts_with(part); });
  };
  // One report for the throw while receiving, one for console.error, and two for the late throw,
  // which reaches both the uiError report and the console. Taking them also keeps them from
  // failing this test.
  EXPECT_EQ(errors.size(), 4u) << ::testing::PrintToString(errors);
  EXPECT_TRUE(has("uiError: receive: Error: asked to")) << ::testing::PrintToString(errors);
  EXPECT_TRUE(has("console: hỏng")) << ::testing::PrintToString(errors);
  EXPECT_TRUE(has("uiError: Uncaught TypeError")) << ::testing::PrintToString(errors);
  EXPECT_TRUE(has("console: Uncaught TypeError")) << ::testing::PrintToString(errors);
  EXPECT_TRUE(page.take_errors().empty());
}

}  // namespace
}  // namespace talvo_browser::testing::ui
