/*
 * Feeds texts to decode_cmd and checks which of them become a command. A decoded command is turned
 * back into a value and compared as compact text, so a field that is wrong, extra or absent shows
 * up in the comparison.
 */
#include "setup/ui/cmd.h"

#include <gtest/gtest.h>

namespace talvo_browser::setup::ui {
namespace {

// The text, and the command as an object with all its fields (empty: dropped).
struct Case {
  const char* text;
  const char* decoded;
};

TEST(SetupCmd, DecodesStrictly) {
  // Unknown members are ignored, nested ones too, and spaces around the object are allowed. The
  // type of a flag counts only where the command has that flag: `launch` 5 passes beside
  // defaultDir, while `launch` 1 drops a finish.
  const Case cases[] = {
      {R"({"cmd":"ready"})", R"({"cmd":"ready"})"},
      {R"({"cmd":"drag"})", R"({"cmd":"drag"})"},
      {R"({"cmd":"minimize"})", R"({"cmd":"minimize"})"},
      {R"({"cmd":"close"})", R"({"cmd":"close"})"},
      {R"( {"x":[1,{"y":2}],"cmd":"install"} )", R"({"cmd":"install"})"},
      {R"({"cmd":"pickDir"})", R"({"cmd":"pickDir"})"},
      {R"({"cmd":"defaultDir","launch":5})", R"({"cmd":"defaultDir"})"},
      {R"({"cmd":"finish"})", R"({"cmd":"finish","defaultBrowser":false,"launch":false})"},
      {R"({"launch":true,"cmd":"finish","other":1})", R"({"cmd":"finish","defaultBrowser":false,"launch":true})"},
      {R"({"cmd":"finish","launch":false,"defaultBrowser":true})",
       R"({"cmd":"finish","defaultBrowser":true,"launch":false})"},
      // Invalid: dropped.
      {R"({"cmd":"Install"})", ""},
      {R"({"cmd":"install "})", ""},
      {R"({"cmd":"finish","launch":1})", ""},
      {R"({"cmd":"finish","defaultBrowser":"true"})", ""},
      {R"({"cmd":"finish","launch":null})", ""},
      {R"({"cmd":"finish","launch":true,"launch":true})", ""},
      {R"({"cmd":"ready","cmd":"ready"})", ""},
      {R"({"cmd":"ready"} x)", ""},
      {R"({"cmd":"ready"}{})", ""},
      {R"({"cmd":1})", ""},
      {R"({"command":"ready"})", ""},
      {R"(["ready"])", ""},
      {R"("ready")", ""},
      {"ready", ""},
      {"", ""},
      {R"({"cmd":"ready")", ""},
  };
  for (const Case& c : cases) {
    auto cmd = decode_cmd(c.text);
    if (*c.decoded == '\0') {
      EXPECT_FALSE(cmd.has_value()) << c.text;
    } else {
      // Must stop here on a failure, as the next line dereferences the optional.
      ASSERT_TRUE(cmd.has_value()) << c.text;
      EXPECT_EQ(core::json::to_compact(cmd_to_value(*cmd)).value(), c.decoded) << c.text;
    }
  }
}

}  // namespace
}  // namespace talvo_browser::setup::ui
