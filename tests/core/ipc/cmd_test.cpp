/*
 * Pins down how command messages are read: which texts are accepted, which error wins when several
 * apply, and the exact wording of each. Most tests send JSON text through decode_cmd() by way of
 * outcome(); others hand an already parsed value to cmd_from_value(), whose errors carry no line
 * or column. The rest cover the debug text, the breadcrumbs and the warning that parse_cmd() logs
 * for a message it cannot read. Many expectations hold full error texts, so a change of wording in
 * the readers shows up here.
 */
#include "core/ipc/cmd.h"

#include <gtest/gtest.h>

#include <string>

#include "cmd_cases.h"
#include "core/ipc/message_reader.h"
#include "core/log/log_file.h"
#include "core/json/json.h"
#include "test_support.h"

namespace talvo_browser::core::ipc {
namespace {

using namespace testing_cases;

// In the object form the tag may stand anywhere and unknown members are skipped. In the array form
// the tag comes first and the number of fields must match exactly. Errors about the envelope or
// the syntax end with a position, while errors about a command's fields do not.
TEST(CmdEnvelope, FormsTagAndErrorOrder) {
  // Columns count from 1 and point at the last character read: in {"cmd":6} the 6 is column 8. A
  // length error counts the fields without the tag, so ["closeTab"] has length 0 and ["closeTab",
  // 7, 8] has length 2. 18446744073709551615 is the largest u64; one more is read as a floating
  // point number and refused, as are 7.0 and -0.
  check({
      {R"({"cmd":"reload","foo":[1,2,3]})", "Reload"},
      {R"(["reload"])", "Reload"},
      {R"(["reload", 1])", length(1, "0 elements in sequence")},
      {R"({"x":1,"cmd":"ready","y":[1,{"z":null}]})", "Ready"},
      {R"({"id":7,"cmd":"closeTab"})", "CloseTab { id: 7 }"},
      {R"(["closeTab", 7])", "CloseTab { id: 7 }"},
      {R"({"id":5,"pinned":true,"cmd":"pinTab"})", "PinTab { id: 5, pinned: true }"},
      {R"({"cmd":"re\u0061dy"})", "Ready"},
      {R"({"cmd":"closeTab","id":7,"id":8})", duplicate("id")},
      {R"({"cmd":"closeTab","id":"x","id":8})", wrong_type("string \"x\"", "u64")},
      {R"({"cmd":"closeTab"})", missing("id")},
      {R"({"cmd":"closeTab","id":null})", wrong_type("unit value", "u64")},
      {R"({"cmd":"closeTab","id":-1})", wrong_value("integer `-1`", "u64")},
      {R"({"cmd":"closeTab","id":7.0})", wrong_type("floating point `7.0`", "u64")},
      {R"({"cmd":"closeTab","id":-0})", wrong_type("floating point `-0.0`", "u64")},
      {R"({"cmd":"closeTab","id":18446744073709551615})", "CloseTab { id: 18446744073709551615 }"},
      {R"({"cmd":"closeTab","id":18446744073709551616})", wrong_type("floating point `18446744073709552000.0`", "u64")},
      {R"({"cmd":6})", "error: invalid type: integer `6`, expected variant identifier at line 1 column 8"},
      {R"({"Cmd":"closeTab","id":7})", "error: missing field `cmd` at line 1 column 25"},
      {R"({"cmd":"closeTab","cmd":"closeTab","id":1})", "error: duplicate field `cmd` at line 1 column 23"},
      {R"({"cmd":"ready","cmd":"ready"})", "error: duplicate field `cmd` at line 1 column 20"},
      {"{}", "error: missing field `cmd` at line 1 column 2"},
      {"[]", "error: missing field `cmd` at line 1 column 2"},
      {"[1]", "error: invalid type: integer `1`, expected variant identifier at line 1 column 2"},
      {R"(["closeTab"])", length(0, short_of("CloseTab", 1))},
      {R"(["closeTab", 7, 8])", length(2, "1 element in sequence")},
      {"{\"cmd\":\"reload\"} \t\r\n", "Reload"},
      {R"({"cmd":"ready"} x)", "error: trailing characters at line 1 column 17"},
      {R"({"cmd":"ready"}{})", "error: trailing characters at line 1 column 16"},
      {"{\"cmd\":\"ready\"}\f", "error: trailing characters at line 1 column 16"},
      // The fields are read before what follows the message is looked at, and only after
      // the whole text was read.
      {R"({"cmd":"closeTab"} x)", missing("id")},
      {R"({"cmd":"closeTab","id":"x")", "error: EOF while parsing an object at line 1 column 26"},
      {R"({"cmd":"zoom","delta":1.)", "error: invalid number at line 1 column 24"},
      {"", "error: EOF while parsing a value at line 1 column 0"},
      {"  \n ", "error: EOF while parsing a value at line 2 column 1"},
      {"x", "error: expected value at line 1 column 1"},
      {"\xEF\xBB\xBF{\"cmd\":\"ready\"}", "error: expected value at line 1 column 1"},
      {"null", "error: invalid type: unit value, expected internally tagged enum Cmd at line 1 column 4"},
      {"true", "error: invalid type: boolean `true`, expected internally tagged enum Cmd at line 1 column 4"},
      {"5", "error: invalid type: integer `5`, expected internally tagged enum Cmd at line 1 column 1"},
      {R"("reload")",
       "error: invalid type: string \"reload\", expected internally tagged enum Cmd at line 1 column 8"},
  });
}

TEST(CmdEnvelope, UnknownTagListsEveryTagInIndexOrder) {
  // The position in this list is the variant's index, and the same order appears in the error for
  // an unknown tag. A new command has to be added here at its own index.
  const std::vector<std::string_view> tags = {
      "ready", "contentInsets", "window", "shortcut", "split", "newTab", "closeTab", "closeOtherTabs",
      "closeTabsToRight", "activateTab", "overview", "focusContent", "navigate", "openUrl", "back", "forward",
      "reload", "stop", "home", "pinTab", "muteTab", "duplicateTab", "reloadTab", "sleepTab", "moveTab",
      "moveGroup", "moveTabToProfile", "detachTab", "moveTabToNewWindow", "newWindow", "createGroup",
      "updateGroup", "setTabGroup", "ungroup", "closeGroup", "toggleProfileCollapsed", "popup", "popupUpdate",
      "popupClose", "popupKey", "popupReady", "popupSize", "popupAction", "toShell", "hoverTab", "hoverEnd",
      "omniboxInput", "toggleBookmark", "media", "miniPlayer", "sidePanel", "sideAppAdd", "sideAppRemove",
      "sideAppMove", "zoom", "devTools", "print", "find", "findText", "findClose", "downloads", "toggleShield",
      "clearSiteData", "setSetting", "createProfile", "updateProfile", "deleteProfile", "pageReady",
      "historyQuery", "historyDelete", "historyClear", "bookmarksQuery", "bookmarkAdd", "bookmarkRemove",
      "bookmarkRename", "importScan", "importRun", "updateFilters", "toggleReader", "zapStart", "zapReset",
      "setBoost", "removeBoost", "openBoost", "toMainWindow", "spaceGo", "spaceNew", "spaceEdit", "spaceUpdate",
      "spaceDelete", "tabToSpace", "downloadMedia", "httpFallback", "downloadAction", "downloadsRequest",
      "downloadsMenu", "newsRequest", "newtabUpload", "switchProfile", "switchSpace", "pickDownloadDir",
      "openBlockedPopup", "allowPopups", "restart", "checkUpdate", "limitAction", "limitSet", "limitRemove",
      "usageRequest", "uiError", "uiSlow", "contextAction", "updateSnooze", "updateDownloadPage",
      "extInstallStore", "extInstallFile", "extInstallFolder", "extSetEnabled", "extRemove", "extOpen",
      "tasksRequest", "taskEndProcess", "stopTab", "restoreCrashedSession", "openLogs", "reenableFeature",
      "clearBrowsingData"};
  // Stops the test before the loop if the list and the command type have drifted apart, since the
  // loop uses each position as a variant index.
  ASSERT_EQ(tags.size(), kCmdVariantCount);
  std::string list;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    // Builds the list as the error prints it, with a comma before each entry but the first:
    // `ready`, `contentInsets` and so on.
    list += (i ? ", `" : "`") + std::string(tags[i]) + "`";
    EXPECT_EQ(cmd_variant_tag(i), tags[i]);
    // Looking up a tag must lead back to the index that gave it, which also rules out two variants
    // sharing a tag.
    EXPECT_EQ(cmd_variant_from_name(tags[i]).value(), i);
  }
  const std::string want = "unknown variant `CloseTab`, expected one of " + list;
  // Tags are matched with their case, so the variant's own name, CloseTab, is not accepted. Column
  // 17 is the closing quote of that word: the value starts at column 8 and is ten characters long
  // with its quotes.
  EXPECT_EQ(outcome(R"({"cmd":"CloseTab","id":7})"), "error: " + want + " at line 1 column 17");
  EXPECT_EQ(cmd_variant_from_name("PinTab").error().text(), "unknown variant `PinTab`, expected one of " + list);
  // A bad tag is reported as soon as it is met, before a later syntax error.
  EXPECT_TRUE(outcome(R"({"cmd":"nope","id":)").starts_with("error: unknown variant `nope`, expected one of `ready`"));
  // Spaces are not trimmed from a tag. The 25 characters reach just past the comma after the
  // quoted word, which leaves the long list out of the comparison.
  EXPECT_EQ(cmd_variant_from_name(" ready").error().message().substr(0, 25), "unknown variant ` ready`,");
  // The same error from a parsed value has no position at its end.
  EXPECT_EQ(cmd_from_value(json::parse(R"({"cmd":"Ready"})").value()).error().text(),
            "unknown variant `Ready`, expected one of " + list);
}

// No page can send a variant's body as a scalar, but a caller in code can hand one over.
TEST(CmdEnvelope, BodyOfNeitherFormNamesTheKindOfVariant) {
  // The indices below follow the order of the tags: 16 is reload, which has no fields, and 19 is
  // pinTab, which has some. A command inserted before them shifts both numbers.
  const json::Content five(json::Number::of_unsigned(5));
  EXPECT_EQ(message_from_content<Cmd>(16, five).error().text(), "invalid type: integer `5`, expected unit variant Cmd::Reload");
  EXPECT_EQ(message_from_content<Cmd>(19, five).error().text(), "invalid type: integer `5`, expected struct variant Cmd::PinTab");
}

TEST(CmdEnvelope, NestingLimitCountsIgnoredMembersToo) {
  // Gives that many arrays inside one another, the innermost one empty.
  auto nested = [](int arrays) { return std::string(arrays, '[') + std::string(arrays, ']'); };
  // The message's own object is the first level.
  EXPECT_EQ(outcome(R"({"cmd":"reload","deep":)" + nested(126) + "}"), "Reload");
  // With the message's own object, 126 arrays make 127 levels, which still pass; 127 arrays make
  // 128 and are refused, although the member itself would be ignored.
  EXPECT_EQ(outcome(R"({"cmd":"reload","deep":)" + nested(127) + "}").substr(0, 31), "error: recursion limit exceeded");
  // The limit is the same for a member that the command does use.
  EXPECT_EQ(outcome(R"({"cmd":"setSetting","key":"k","value":)" + nested(126) + "}").substr(0, 10), "SetSetting");
  // In the array form the outer array takes the place of the object as the first level, so 127
  // more arrays are again one too many.
  EXPECT_EQ(outcome(R"(["reload",)" + nested(127) + "]").substr(0, 31), "error: recursion limit exceeded");
}

TEST(CmdFromValue, SameReadersNoPositions) {
  // Like outcome(), but the text is parsed into a value first, so the expected errors are the same
  // ones without line and column.
  auto from = [](std::string_view text) {
    auto cmd = cmd_from_value(json::parse(text).value());
    return cmd ? cmd_debug_text(*cmd) : "error: " + cmd.error().text();
  };
  // A parsed object kept the last of repeated keys, so a nested command sees no duplicate.
  EXPECT_EQ(from(R"({"cmd":"closeTab","id":7,"id":8})"), "CloseTab { id: 8 }");
  EXPECT_EQ(from(R"(["pinTab",3,false])"), "PinTab { id: 3, pinned: false }");
  EXPECT_EQ(from(R"({"cmd":"reload","a":1})"), "Reload");
  // Field errors read the same on both ways in, so the helpers of the text tests serve here
  // unchanged.
  EXPECT_EQ(from(R"(["reload",1])"), length(1, "0 elements in sequence"));
  EXPECT_EQ(from(R"({"cmd":"zoom"})"), missing("delta"));
  EXPECT_EQ(from(R"({"Cmd":"zoom"})"), missing("cmd"));
  EXPECT_EQ(from("[]"), missing("cmd"));
  EXPECT_EQ(from(R"({"cmd":6})"), wrong_type("integer `6`", "variant identifier"));
  EXPECT_EQ(from("null"), wrong_type("unit value", "internally tagged enum Cmd"));
  EXPECT_EQ(from("5"), wrong_type("integer `5`", "internally tagged enum Cmd"));
  EXPECT_EQ(from(R"("reload")"), wrong_type("string \"reload\"", "internally tagged enum Cmd"));
  // The anchor's members come in mixed order and under their short names; the debug text prints
  // them in the order of the fields and under the long names.
  EXPECT_EQ(from(R"({"cmd":"hoverTab","id":1,"anchor":{"w":3,"h":4,"x":1,"y":2}})"),
            "HoverTab { id: 1, anchor: Rect { x: 1.0, y: 2.0, width: 3.0, height: 4.0 } }");
  // A value built in code reads like a parsed one (a non-negative int is unsigned).
  EXPECT_EQ(from(R"({"cmd":"spaceGo","profile":"p","id":2})"), "SpaceGo { profile: \"p\", id: 2 }");
  // Shows that a negative integer built in code reaches a signed field as it is.
  EXPECT_EQ(cmd_from_value(json::Value{{"cmd", "sideAppMove"}, {"id", "a"}, {"delta", -1}}).value(),
            Cmd(Cmd::SideAppMove{"a", -1}));
}

// Rect, through the two commands that carry one.
TEST(CmdRect, AliasesOrderAndErrors) {
  const std::string rect = "Rect { x: 1.0, y: 2.0, width: 30.0, height: 40.0 }";
  // Wraps an anchor in a hoverTab message, so that each row below varies only the rectangle.
  auto hover = [](const std::string& anchor) { return R"({"cmd":"hoverTab","id":1,"anchor":)" + anchor + "}"; };
  auto ok = "HoverTab { id: 1, anchor: " + rect + " }";
  // w and width are one field, as are h and height. Giving both is a duplicate, and the error uses
  // the long name whichever came first. The array form takes x, y, width and height in that order,
  // with exactly four numbers; too few and too many are worded differently. Whole numbers are
  // accepted for f64, so 1e3 prints as 1000.0, but a string or null is not.
  check({
      {hover(R"({"x":1,"y":2,"w":30,"h":40})"), ok},
      {hover(R"({"x":1,"y":2,"width":30,"height":40})"), ok},
      {hover(R"({"h":40,"x":1,"width":30,"y":2})"), ok},
      {hover("[1,2,30,40]"), ok},
      {hover(R"({"x":1,"y":2,"w":30,"h":40,"top":9})"), ok},
      {hover(R"({"x":1,"y":2,"w":30,"width":31,"h":40})"), duplicate("width")},
      {hover(R"({"x":1,"y":2,"w":3,"h":4,"height":5})"), duplicate("height")},
      {hover(R"({"x":1,"y":2,"w":30})"), missing("height")},
      {hover(R"({"y":2,"w":30,"h":40})"), missing("x")},
      {hover(R"({"x":"1","y":2,"w":30,"h":40})"), wrong_type("string \"1\"", "f64")},
      {hover(R"({"x":null,"y":2,"w":30,"h":40})"), wrong_type("unit value", "f64")},
      {hover(R"({"x":1.5,"y":-2,"w":0,"h":1e3})"),
       "HoverTab { id: 1, anchor: Rect { x: 1.5, y: -2.0, width: 0.0, height: 1000.0 } }"},
      {hover("[1,2,30]"), length(3, "struct Rect with 4 elements")},
      {hover("[1,2,30,40,50]"), length(5, "4 elements in sequence")},
      {hover("5"), wrong_type("integer `5`", "struct Rect")},
      {R"({"cmd":"hoverTab","id":5})", missing("anchor")},
      {R"({"cmd":"hoverTab","anchor":{"x":0,"y":0,"w":1,"h":1}})", missing("id")},
  });
}

TEST(CmdDebugText, NamesBreadcrumbsAndValues) {
  EXPECT_EQ(cmd_debug_text(Cmd::Ready{}), "Ready");
  // The debug text uses the field's own name, replace_blank, and writes an empty optional as None.
  EXPECT_EQ(cmd_debug_text(Cmd::ActivateTab{4, std::nullopt}), "ActivateTab { id: 4, replace_blank: None }");
  // An optional that holds false prints as Some(false), which keeps it apart from one that is not
  // set. The JSON null of data prints as null, not as None.
  EXPECT_EQ(cmd_debug_text(Cmd::Popup{"menu", Rect{0, 0, 120, 32}, nullptr, false, std::nullopt}),
            R"(Popup { kind: "menu", anchor: Rect { x: 0.0, y: 0.0, width: 120.0, height: 32.0 }, data: null, )"
            R"(focus: Some(false), placement: None })");
  // Quotes, backslashes and newlines are escaped, and other control characters are written by code
  // point, so the text stays on one line.
  EXPECT_EQ(cmd_debug_text(Cmd::UiError{"a\"\\\n\x01"}), R"(UiError { message: "a\"\\\n\u{1}" })");
  EXPECT_EQ(cmd_breadcrumb("Shell", Cmd::ReloadTab{3}), "Shell ReloadTab");
  // A breadcrumb holds the source and the variant's name only, so the search text "secret" does
  // not appear in it.
  EXPECT_EQ(cmd_breadcrumb("Page(12)", Cmd::HistoryQuery{"secret", 0}), "Page(12) HistoryQuery");
  // For some commands there is no breadcrumb at all; ContentInsets and PopupKey are two of them.
  EXPECT_EQ(cmd_breadcrumb("Shell", Cmd::ContentInsets{}), std::nullopt);
  EXPECT_EQ(cmd_breadcrumb("Popup", Cmd::PopupKey{"Enter"}), std::nullopt);
}

TEST(ParseCmd, WarnLineHoldsTheErrorAndTheFirst200Characters) {
  // Has to exist before the first parse_cmd() call, because the checks below read the lines it
  // collected.
  testing::LogCapture log;
  EXPECT_TRUE(parse_cmd(R"({"cmd":"reload"})"));
  // A message that can be read leaves no line in the log.
  EXPECT_TRUE(log.lines().empty());

  EXPECT_FALSE(parse_cmd("{\"cmd\":\"nope\"}\n"));
  // Valid JSON of 323 characters whose only fault is the missing delta, so the logged text has to
  // be cut.
  std::string long_text = R"({"cmd":"zoom","pad":")" + std::string(300, 'x') + "\"}";
  EXPECT_FALSE(parse_cmd(long_text));
  // 199 one-byte characters, then a three-byte one: the 200th stays whole.
  std::string wide = "[\"zoom\"," + std::string(190, ' ') + "\"\xE1\xBA\xA1\xE1\xBA\xA1\"]";
  EXPECT_FALSE(parse_cmd(wide));

  auto lines = log.lines();
  // One line for each of the three failed calls, in the order of the calls. The check comes first
  // because the lines are then read by index.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, log::Level::Warn);
  EXPECT_EQ(lines[0].target, "talvo_browser::core::ipc");
  EXPECT_TRUE(lines[0].message.starts_with("IPC không hợp lệ (unknown variant `nope`, expected one of `ready`"));
  // The text is handed to the logger as sent; the file logger escapes control characters.
  EXPECT_TRUE(lines[0].message.ends_with("`clearBrowsingData` at line 1 column 13): {\"cmd\":\"nope\"}\n"));
  const std::string written = FileLogger::format_line(0, lines[0].level, lines[0].target, lines[0].message);
  // The only newline in the written line is its last character; the one inside the message must
  // not start a second line in the log file.
  EXPECT_EQ(written.find('\n'), written.size() - 1);
  // The message's own newline appears as a backslash and an n, followed by the real end of the
  // line.
  EXPECT_TRUE(written.ends_with("{\"cmd\":\"nope\"}\\n\n"));
  // This text is all one-byte characters, so 200 characters are also 200 bytes.
  EXPECT_EQ(lines[1].message, "IPC không hợp lệ (missing field `delta`): " + long_text.substr(0, 200));
  // The cut counts characters, not bytes: 199 of one byte and one of three make 202 bytes. Cutting
  // at byte 200 would split the last character.
  EXPECT_EQ(lines[2].message,
            "IPC không hợp lệ (invalid type: string \"\xE1\xBA\xA1\xE1\xBA\xA1\", expected f64): " + wide.substr(0, 202));
}

}  // namespace
}  // namespace talvo_browser::core::ipc
