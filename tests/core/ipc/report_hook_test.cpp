// The UI error hook runs in a real JavaScript engine (node): each scenario is a fresh
// document (a new context) with a stand-in window whose ipc.postMessage records the texts.

#include "core/ipc/report_hook.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ipc/scripts.h"
#include "core/json/json.h"
#include "test_support.h"

namespace talvo_browser::core::ipc {
namespace {

// Takes the paths of the hook and the receive script as arguments and prints one JSON object with
// the posted texts of each scenario. Every page() call builds a new context, so counts and
// listeners do not carry over. `w.window = w` is needed because the scripts reach their globals
// through `window`. Setting failPost makes postMessage throw, which plays a closed channel.
constexpr const char* kHarness = R"JS(
const vm = require('vm');
const fs = require('fs');
const hook = fs.readFileSync(process.argv[2], 'utf8');
const receive = fs.readFileSync(process.argv[3], 'utf8');

function page() {
  const posted = [];
  const listeners = {};
  const w = {
    failPost: false,
    ipc: { postMessage(text) { if (w.failPost) throw new Error('channel closed'); posted.push(text); } },
    addEventListener(type, fn) { (listeners[type] = listeners[type] || []).push(fn); },
  };
  w.window = w;
  const ctx = vm.createContext(w);
  vm.runInContext(hook, ctx);
  return {
    w, posted,
    run(code) { vm.runInContext(code, ctx); },
    fire(type, event) { for (const fn of listeners[type] || []) fn(event); },
  };
}

const out = {};
let p = page();
for (let i = 0; i < 10; i++) p.w.__talvoReport('r' + i);
out.limit = p.posted;

p = page();
p.w.__talvoReport('a'.repeat(1000));
p.w.__talvoReport('a'.repeat(899) + '\u{1F600}b');
p.w.__talvoReport('a'.repeat(898) + '\u{1F600}bbbbb');
p.w.__talvoReport('a'.repeat(900));
out.cut = p.posted;

p = page();
p.w.__talvoReport(5);
p.w.__talvoReport(null);
p.w.__talvoReport({ toString() { return 'obj'; } });
p.w.__talvoReport({ toString() { throw new Error('no'); } });
p.w.__talvoReport('after');
out.kinds = p.posted;

p = page();
p.fire('error', { message: 'boom', filename: 'https://talvo.localhost/js/app.js?v=2#x', lineno: 3, colno: 7 });
p.fire('error', { message: '', filename: '', lineno: 0, colno: 0 });
p.fire('unhandledrejection', { reason: { stack: 'S', message: 'M' } });
p.fire('unhandledrejection', { reason: { message: 'M' } });
p.fire('unhandledrejection', { reason: 'plain' });
p.fire('unhandledrejection', { reason: undefined });
out.events = p.posted;

p = page();
p.w.failPost = true;
p.w.__talvoReport('lost');
p.w.failPost = false;
p.w.__talvoReport('kept');
out.failed = p.posted;

p = page();
p.w.__talvoReceive = function () { throw new Error('boom'); };
p.run(receive);
p.w.__talvoReceive = function () { throw 'thrown text'; };
p.run(receive);
out.receive = p.posted;

process.stdout.write(JSON.stringify(out));
)JS";

std::string run_node(const testing::TempDir& dir) {
  // Standard error is joined to the output, so when node fails, its message ends up in the text
  // that the test prints. The single quotes keep spaces in the paths from splitting an argument.
  const std::string command = "node '" + (dir / "harness.js").string() + "' '" + (dir / "hook.js").string() + "' '" +
                              (dir / "receive.js").string() + "' 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  // The empty text is not valid JSON, so a pipe that could not be opened still fails the test at
  // its parse step.
  if (!pipe) return output;
  char buf[4096];
  // Reads until fread returns 0, and appends exactly n bytes because the buffer is not
  // null-terminated.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, n);
  ::pclose(pipe);
  return output;
}

// The message of each posted text, which must be exactly {"cmd":"uiError","message":...}.
std::vector<std::string> messages(const json::Value& posted) {
  std::vector<std::string> out;
  for (const auto& text : posted) {
    auto value = json::parse(text.get<std::string>());
    // The streamed part is evaluated only when the check fails, so error() is not called on a good
    // value. ASSERT cannot be used in a function that returns a value; the `continue` below takes
    // its place.
    EXPECT_TRUE(value) << text.get<std::string>() << ": " << value.error().text();
    if (!value) continue;
    // Exactly two members, so an extra key beside cmd and message fails the test.
    EXPECT_EQ(value->size(), 2u);
    EXPECT_EQ(value->value("cmd", ""), "uiError");
    out.push_back(value->value("message", "<none>"));
  }
  return out;
}

TEST(UiErrorHook, InARealScriptEngine) {
  // A missing engine skips the test instead of failing it.
  if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not on PATH";
  ASSERT_TRUE(ui_error_hook_script().starts_with(";window.__talvoReport="));
  testing::TempDir dir;
  testing::write_file(dir / "harness.js", kHarness);
  testing::write_file(dir / "hook.js", std::string(ui_error_hook_script()));
  // The harness runs this script twice, against a receiver that throws an Error and one that
  // throws a plain string.
  testing::write_file(dir / "receive.js", receive_script(json::Value{{"type", "x"}}));
  const std::string output = run_node(dir);
  auto result = json::parse(output);
  ASSERT_TRUE(result) << output;

  // Ten reports were sent and eight arrived: r8 and r9 are over the limit of a document.
  EXPECT_EQ(messages((*result)["limit"]), (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"}));

  // Texts are cut at 900 UTF-16 units, and the emoji takes two. After 899 letters it would end at
  // unit 901, so it is dropped whole and not split, leaving 899. After 898 letters it ends exactly
  // at 900 and stays.
  const std::string a899(899, 'a');
  EXPECT_EQ(messages((*result)["cut"]),
            (std::vector<std::string>{std::string(900, 'a'), a899, std::string(898, 'a') + "\U0001F600",
                                      std::string(900, 'a')}));

  // A text that cannot be made a string is dropped, and still counts.
  EXPECT_EQ(messages((*result)["kinds"]), (std::vector<std::string>{"5", "null", "obj", "after"}));

  // The file address is cut down to its last path part without query or fragment, and an empty
  // message becomes "error". For a rejected promise the stack is preferred, then the message, then
  // the reason itself as text.
  EXPECT_EQ(messages((*result)["events"]),
            (std::vector<std::string>{"boom @ app.js:3:7", "error @ :0:0", "promise: S", "promise: M", "promise: plain",
                                      "promise: undefined"}));

  // The failed post throws nothing back into the page, and the lost text is not sent again later.
  EXPECT_EQ(messages((*result)["failed"]), (std::vector<std::string>{"kept"}));

  auto received = messages((*result)["receive"]);
  ASSERT_EQ(received.size(), 2u);
  // Only the start is compared, since the stack frames after it depend on where the script ran.
  // The thrown string has no stack and is reported as it is.
  EXPECT_TRUE(received[0].starts_with("receive: Error: boom\n    at ")) << received[0];
  EXPECT_EQ(received[1], "receive: thrown text");
}

}  // namespace
}  // namespace talvo_browser::core::ipc
