/*
 * Checks the exact script text that calls a function in the page with a JSON argument.
 * receive_script wraps its call in a try block that reports a thrown error through the page's
 * report function, while page_call_script writes a bare call and takes its argument type from the
 * PageFunction chosen. Both test that the function exists before calling it, and both turn an
 * argument that cannot be written as JSON into null.
 */
#include "core/ipc/scripts.h"

#include <gtest/gtest.h>

#include <string>

#include "core/json/json.h"

namespace talvo_browser::core::ipc {
namespace {

// The shared end of each receive script. It begins with the bracket that closes the call, so each
// test writes just the part up to the argument.
const std::string kCatch =
    ");}catch(e){window.__talvoReport && window.__talvoReport('receive: '+(e && e.stack || e));}";

TEST(ReceiveScript, GuardedCallWithMembersInKeyOrder) {
  json::Value toast = {{"type", "toast"}, {"text", "Đã xoá"}};
  EXPECT_EQ(receive_script(toast),
            "try{window.__talvoReceive && window.__talvoReceive({\"text\":\"Đã xoá\",\"type\":\"toast\"}" + kCatch);
  EXPECT_EQ(receive_script(json::Value(nullptr)), "try{window.__talvoReceive && window.__talvoReceive(null" + kCatch);
  // A value that cannot be written (a text that is not UTF-8) goes as null.
  EXPECT_EQ(receive_script(json::Value{{"type", "x"}, {"text", "\xFF"}}),
            "try{window.__talvoReceive && window.__talvoReceive(null" + kCatch);
  // A float keeps its fraction, 1.0, while the integers in the array stay bare.
  EXPECT_EQ(receive_script(json::Value{{"n", 1.0}, {"a", json::Value::array({1, -2})}}),
            "try{window.__talvoReceive && window.__talvoReceive({\"a\":[1,-2],\"n\":1.0}" + kCatch);
}

TEST(PageCallScript, TheFourFunctions) {
  EXPECT_EQ(page_call_script<PageFunction::Boost>(""), R"(window.__talvoBoost && window.__talvoBoost("");)");
  EXPECT_EQ(page_call_script<PageFunction::CosmeticGeneric>({}),
            "window.__talvoCosmeticGeneric && window.__talvoCosmeticGeneric([]);");
  EXPECT_EQ(page_call_script<PageFunction::CosmeticGeneric>({".ad", "#x > a[href^=\"/\"]"}),
            R"(window.__talvoCosmeticGeneric && window.__talvoCosmeticGeneric([".ad","#x > a[href^=\"/\"]"]);)");
  // An empty payload still writes its three keys, in declared order, which is not byte order:
  // `hide` comes before `generichide`. The value given to Receive below has its keys sorted
  // instead.
  EXPECT_EQ(page_call_script<PageFunction::Cosmetic>({}),
            R"(window.__talvoCosmetic && window.__talvoCosmetic({"hide":[],"generichide":false,"script":""});)");
  EXPECT_EQ(page_call_script<PageFunction::Receive>(json::Value(nullptr)),
            "window.__talvoReceive && window.__talvoReceive(null);");
  EXPECT_EQ(page_call_script<PageFunction::Receive>(json::Value{{"type", "a"}, {"b", true}}),
            R"(window.__talvoReceive && window.__talvoReceive({"b":true,"type":"a"});)");
  // A lone \xC3 is an unfinished UTF-8 sequence, so the argument becomes null, without quotes.
  EXPECT_EQ(page_call_script<PageFunction::Boost>("\xC3"), "window.__talvoBoost && window.__talvoBoost(null);");
}

TEST(PageCallScript, EscapesOnlyQuoteBackslashAndControls) {
  const std::string text = "a\"b\\c\nd\x01" "e\u2028f</script>\x7F\b\t\f\r\x1F/";
  EXPECT_EQ(page_call_script<PageFunction::Boost>(text),
            "window.__talvoBoost && window.__talvoBoost(\"a\\\"b\\\\c\\nd\\u0001e\u2028f</script>\x7F\\b\\t\\f\\r\\u001f/\");");
}

TEST(CosmeticPayloadJson, DeclaredOrder) {
  CosmeticPayload p{{".a", "div[x=\"1\"]"}, true, "console.log('x')\n"};
  EXPECT_EQ(cosmetic_payload_json(p),
            R"({"hide":[".a","div[x=\"1\"]"],"generichide":true,"script":"console.log('x')\n"})");
  // One selector that is not UTF-8 turns the whole payload into null, not just its own entry.
  EXPECT_EQ(cosmetic_payload_json({{"\xFF"}, false, ""}), "null");
}

}  // namespace
}  // namespace talvo_browser::core::ipc
