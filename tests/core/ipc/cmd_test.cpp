#include "core/ipc/cmd.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/log/log_file.h"
#include "core/ipc/message_reader.h"
#include "core/json/json.h"
#include "test_support.h"

namespace talvo_browser::core::ipc {

void PrintTo(const Cmd& cmd, std::ostream* os) { *os << cmd_debug_text(cmd); }

namespace {

// What a text reads as: the command's debug text, or "error: " and the error's text.
std::string outcome(std::string_view text) {
  auto cmd = decode_cmd(text);
  return cmd ? cmd_debug_text(*cmd) : "error: " + cmd.error().text();
}

std::string missing(std::string_view key) { return "error: missing field `" + std::string(key) + "`"; }
std::string duplicate(std::string_view key) { return "error: duplicate field `" + std::string(key) + "`"; }
std::string wrong_type(std::string_view found, std::string_view want) {
  return "error: invalid type: " + std::string(found) + ", expected " + std::string(want);
}
std::string wrong_value(std::string_view found, std::string_view want) {
  return "error: invalid value: " + std::string(found) + ", expected " + std::string(want);
}
std::string length(std::size_t n, std::string_view want) {
  return "error: invalid length " + std::to_string(n) + ", expected " + std::string(want);
}
std::string short_of(std::string_view name, int fields) {
  return "struct variant Cmd::" + std::string(name) + " with " + std::to_string(fields) +
         (fields == 1 ? " element" : " elements");
}

using Table = std::vector<std::pair<std::string, std::string>>;

void check(const Table& table) {
  for (const auto& [input, want] : table) EXPECT_EQ(outcome(input), want) << input;
}

// The envelope: the two forms, the tag, what may follow, and the order of errors.
TEST(CmdEnvelope, FormsTagAndErrorOrder) {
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
  ASSERT_EQ(tags.size(), kCmdVariantCount);
  std::string list;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    list += (i ? ", `" : "`") + std::string(tags[i]) + "`";
    EXPECT_EQ(cmd_variant_tag(i), tags[i]);
    EXPECT_EQ(cmd_variant_from_name(tags[i]).value(), i);
  }
  const std::string want = "unknown variant `CloseTab`, expected one of " + list;
  EXPECT_EQ(outcome(R"({"cmd":"CloseTab","id":7})"), "error: " + want + " at line 1 column 17");
  EXPECT_EQ(cmd_variant_from_name("PinTab").error().text(), "unknown variant `PinTab`, expected one of " + list);
  // A bad tag is reported as soon as it is met, before a later syntax error.
  EXPECT_TRUE(outcome(R"({"cmd":"nope","id":)").starts_with("error: unknown variant `nope`, expected one of `ready`"));
  EXPECT_EQ(cmd_variant_from_name(" ready").error().message().substr(0, 25), "unknown variant ` ready`,");
  EXPECT_EQ(cmd_from_value(json::parse(R"({"cmd":"Ready"})").value()).error().text(),
            "unknown variant `Ready`, expected one of " + list);
}

// No page can send a variant's body as a scalar, but a caller in code can hand one over.
TEST(CmdEnvelope, BodyOfNeitherFormNamesTheKindOfVariant) {
  const json::Content five(json::Number::of_unsigned(5));
  EXPECT_EQ(message_from_content<Cmd>(16, five).error().text(), "invalid type: integer `5`, expected unit variant Cmd::Reload");
  EXPECT_EQ(message_from_content<Cmd>(19, five).error().text(), "invalid type: integer `5`, expected struct variant Cmd::PinTab");
}

TEST(CmdEnvelope, NestingLimitCountsIgnoredMembersToo) {
  auto nested = [](int arrays) { return std::string(arrays, '[') + std::string(arrays, ']'); };
  // The message's own object is the first level.
  EXPECT_EQ(outcome(R"({"cmd":"reload","deep":)" + nested(126) + "}"), "Reload");
  EXPECT_EQ(outcome(R"({"cmd":"reload","deep":)" + nested(127) + "}").substr(0, 31), "error: recursion limit exceeded");
  EXPECT_EQ(outcome(R"({"cmd":"setSetting","key":"k","value":)" + nested(126) + "}").substr(0, 10), "SetSetting");
  EXPECT_EQ(outcome(R"(["reload",)" + nested(127) + "]").substr(0, 31), "error: recursion limit exceeded");
}

TEST(CmdFromValue, SameReadersNoPositions) {
  auto from = [](std::string_view text) {
    auto cmd = cmd_from_value(json::parse(text).value());
    return cmd ? cmd_debug_text(*cmd) : "error: " + cmd.error().text();
  };
  // A parsed object kept the last of repeated keys, so a nested command sees no duplicate.
  EXPECT_EQ(from(R"({"cmd":"closeTab","id":7,"id":8})"), "CloseTab { id: 8 }");
  EXPECT_EQ(from(R"(["pinTab",3,false])"), "PinTab { id: 3, pinned: false }");
  EXPECT_EQ(from(R"({"cmd":"reload","a":1})"), "Reload");
  EXPECT_EQ(from(R"(["reload",1])"), length(1, "0 elements in sequence"));
  EXPECT_EQ(from(R"({"cmd":"zoom"})"), missing("delta"));
  EXPECT_EQ(from(R"({"Cmd":"zoom"})"), missing("cmd"));
  EXPECT_EQ(from("[]"), missing("cmd"));
  EXPECT_EQ(from(R"({"cmd":6})"), wrong_type("integer `6`", "variant identifier"));
  EXPECT_EQ(from("null"), wrong_type("unit value", "internally tagged enum Cmd"));
  EXPECT_EQ(from("5"), wrong_type("integer `5`", "internally tagged enum Cmd"));
  EXPECT_EQ(from(R"("reload")"), wrong_type("string \"reload\"", "internally tagged enum Cmd"));
  EXPECT_EQ(from(R"({"cmd":"hoverTab","id":1,"anchor":{"w":3,"h":4,"x":1,"y":2}})"),
            "HoverTab { id: 1, anchor: Rect { x: 1.0, y: 2.0, width: 3.0, height: 4.0 } }");
  // A value built in code reads like a parsed one (a non-negative int is unsigned).
  EXPECT_EQ(from(R"({"cmd":"spaceGo","profile":"p","id":2})"), "SpaceGo { profile: \"p\", id: 2 }");
  EXPECT_EQ(cmd_from_value(json::Value{{"cmd", "sideAppMove"}, {"id", "a"}, {"delta", -1}})->value,
            Cmd::Variant(Cmd::SideAppMove{"a", -1}));
}

// Rect, through the two commands that carry one.
TEST(CmdRect, AliasesOrderAndErrors) {
  const std::string rect = "Rect { x: 1.0, y: 2.0, width: 30.0, height: 40.0 }";
  auto hover = [](const std::string& anchor) { return R"({"cmd":"hoverTab","id":1,"anchor":)" + anchor + "}"; };
  auto ok = "HoverTab { id: 1, anchor: " + rect + " }";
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

TEST(CmdTabNavigationChrome, Fields) {
  check({
      {R"({"cmd":"contentInsets","left":0,"top":72,"right":0,"bottom":0})",
       "ContentInsets { left: 0.0, top: 72.0, right: 0.0, bottom: 0.0, dpr: None, vw: None }"},
      {R"(["contentInsets",0,72,0,0])", length(4, short_of("ContentInsets", 6))},
      {R"(["contentInsets",0,72,0,0,null,1280])",
       "ContentInsets { left: 0.0, top: 72.0, right: 0.0, bottom: 0.0, dpr: None, vw: Some(1280.0) }"},
      {R"({"cmd":"contentInsets","left":"0","top":72,"right":0,"bottom":0})", wrong_type("string \"0\"", "f64")},
      {R"({"cmd":"contentInsets"})", missing("left")},
      {R"({"cmd":"contentInsets","left":0})", missing("top")},
      {R"({"cmd":"shortcut","name":"tab3"})", R"(Shortcut { name: "tab3" })"},
      {R"({"cmd":"split","action":"divider"})",
       R"(Split { action: "divider", id: None, x: None, side: None, done: None })"},
      {R"({"cmd":"split"})", missing("action")},
      {R"(["split","off"])", length(1, short_of("Split", 5))},
      {R"(["split","drag",4,null,"left",null])",
       R"(Split { action: "drag", id: Some(4), x: None, side: Some("left"), done: None })"},
      {R"({"cmd":"newTab"})", "NewTab { url: None, profile: None, incognito: None, background: None }"},
      {R"({"cmd":"newTab","incognito":null})", "NewTab { url: None, profile: None, incognito: None, background: None }"},
      {R"({"cmd":"newTab","incognito":1})", wrong_type("integer `1`", "a boolean")},
      {R"({"cmd":"activateTab","id":4})", "ActivateTab { id: 4, replace_blank: None }"},
      {R"({"cmd":"activateTab","id":4,"replaceBlank":true})", "ActivateTab { id: 4, replace_blank: Some(true) }"},
      {R"({"cmd":"overview","activate":3})", missing("open")},
      {R"({"cmd":"openUrl"})", missing("url")},
      {R"({"cmd":"openUrl","url":"a","newTab":true})", R"(OpenUrl { url: "a", new_tab: Some(true), profile: None })"},
      {R"({"cmd":"httpFallback"})", missing("tab")},
      {R"({"cmd":"closeTab","id":5.0})", wrong_type("floating point `5.0`", "u64")},
      {R"({"cmd":"stopTab","id":5,"reload":null})", "StopTab { id: 5, reload: None }"},
  });
}

TEST(CmdSpacesProfiles, Fields) {
  check({
      {R"({"cmd":"spaceEdit","profile":"p1","id":0})", R"(SpaceEdit { profile: "p1", id: 0 })"},
      {R"({"cmd":"spaceEdit","profile":"p1","id":-1})", wrong_value("integer `-1`", "u32")},
      {R"({"cmd":"spaceEdit","profile":"p1","id":4294967296})", wrong_value("integer `4294967296`", "u32")},
      {R"({"cmd":"spaceEdit","profile":"p1","id":4294967295})", R"(SpaceEdit { profile: "p1", id: 4294967295 })"},
      {R"({"cmd":"spaceEdit","id":2})", missing("profile")},
      {R"({"cmd":"spaceEdit","profile":"p1"})", missing("id")},
      {R"({"cmd":"spaceEdit"})", missing("profile")},
      {R"({"cmd":"spaceUpdate","profile":"p1","id":2})", R"(SpaceUpdate { profile: "p1", id: 2, name: None, color: None })"},
      {R"({"cmd":"spaceUpdate","profile":"p1","id":2,"name":null,"color":"#5291DE"})",
       R"(SpaceUpdate { profile: "p1", id: 2, name: None, color: Some("#5291DE") })"},
      {R"(["spaceUpdate","p1",2,"Work"])", length(3, short_of("SpaceUpdate", 4))},
      {R"(["spaceUpdate","p1",2,"Work",null])", R"(SpaceUpdate { profile: "p1", id: 2, name: Some("Work"), color: None })"},
      {R"({"cmd":"tabToSpace","id":5,"space":1})", "TabToSpace { id: 5, space: 1 }"},
      {R"({"cmd":"tabToSpace","id":"5","space":1})", wrong_type("string \"5\"", "u64")},
      {R"({"cmd":"switchSpace"})", "SwitchSpace { profile: None, incognito: None }"},
      {R"({"cmd":"switchSpace","profile":null,"incognito":null})", "SwitchSpace { profile: None, incognito: None }"},
      {R"({"cmd":"switchSpace","incognito":"yes"})", wrong_type("string \"yes\"", "a boolean")},
      {R"({"cmd":"switchProfile"})", missing("profile")},
      {R"({"cmd":"switchProfile","profile":""})", R"(SwitchProfile { profile: "" })"},
      {R"({"cmd":"clearBrowsingData"})", "ClearBrowsingData { profile: None }"},
      {R"(["clearBrowsingData", null])", "ClearBrowsingData { profile: None }"},
      {R"(["clearBrowsingData"])", length(0, short_of("ClearBrowsingData", 1))},
  });
}

TEST(CmdDownloadsMediaSideLimits, Fields) {
  check({
      {R"({"cmd":"miniPlayer","action":"open"})", R"(MiniPlayer { action: "open" })"},
      {R"({"cmd":"miniPlayer"})", missing("action")},
      {R"(["miniPlayer","toggle"])", R"(MiniPlayer { action: "toggle" })"},
      {R"({"cmd":"miniPlayer","action":"Open"})", R"(MiniPlayer { action: "Open" })"},
      {R"({"cmd":"sidePanel","action":"toggle"})", R"(SidePanel { action: "toggle", app: None, value: None })"},
      {R"(["sidePanel","toggle"])", length(1, short_of("SidePanel", 3))},
      {R"(["sidePanel","toggle",null,null])", R"(SidePanel { action: "toggle", app: None, value: None })"},
      {R"({"cmd":"sidePanel","action":"resize","value":"300"})", wrong_type("string \"300\"", "f64")},
      {R"({"cmd":"sidePanel","action":"resize","value":300})",
       R"(SidePanel { action: "resize", app: None, value: Some(300.0) })"},
      {R"({"cmd":"downloadMedia"})", missing("tab")},
      {R"({"cmd":"downloadMedia","url":"u"})", missing("tab")},
      {R"({"cmd":"downloadMedia","tab":1})", missing("url")},
      {R"({"cmd":"downloadMedia","tab":-1,"url":"u"})", wrong_value("integer `-1`", "u64")},
      {R"({"cmd":"downloadAction","id":3,"action":"pause"})", R"(DownloadAction { id: 3, action: "pause" })"},
      {R"({"cmd":"pickDownloadDir"})", "PickDownloadDir { reset: None }"},
      {R"({"cmd":"pickDownloadDir","reset":null})", "PickDownloadDir { reset: None }"},
      {R"({"cmd":"pickDownloadDir","reset":false})", "PickDownloadDir { reset: Some(false) }"},
      {R"({"cmd":"pickDownloadDir","reset":1})", wrong_type("integer `1`", "a boolean")},
      {R"(["pickDownloadDir"])", length(0, short_of("PickDownloadDir", 1))},
      {R"({"cmd":"limitSet","host":"h","minutes":4294967295})", R"(LimitSet { host: "h", minutes: 4294967295 })"},
      {R"({"cmd":"limitSet","host":"h","minutes":4294967296})", wrong_value("integer `4294967296`", "u32")},
      {R"({"cmd":"limitSet","host":"h","minutes":30.0})", wrong_type("floating point `30.0`", "u32")},
      {R"(["limitAction","skip","h"])", R"(LimitAction { action: "skip", host: "h" })"},
  });
}

TEST(CmdPagesExtensionsTasks, Fields) {
  check({
      {R"({"cmd":"newsRequest"})", "NewsRequest { force: None }"},
      {R"({"cmd":"newsRequest","force":null})", "NewsRequest { force: None }"},
      {R"(["newsRequest"])", length(0, short_of("NewsRequest", 1))},
      {R"(["newsRequest",null])", "NewsRequest { force: None }"},
      {R"({"cmd":"newsRequest","force":1})", wrong_type("integer `1`", "a boolean")},
      {R"({"cmd":"newtabUpload","data":"not a picture"})", R"(NewtabUpload { data: "not a picture" })"},
      {R"({"cmd":"allowPopups","host":"a.b"})", missing("allow")},
      {R"({"cmd":"allowPopups","host":"a.b","allow":"true"})", wrong_type("string \"true\"", "a boolean")},
      {R"({"cmd":"uiSlow","ms":-5})", wrong_value("integer `-5`", "u64")},
      {R"({"cmd":"uiError","message":"x\ny"})", R"(UiError { message: "x\ny" })"},
      {R"({"cmd":"contextAction","index":-1})", wrong_value("integer `-1`", "usize")},
      {R"({"cmd":"contextAction","index":1.5})", wrong_type("floating point `1.5`", "usize")},
      {R"({"cmd":"contextAction","index":3})", "ContextAction { index: 3 }"},
      {R"({"cmd":"taskEndProcess","pid":4294967296})", wrong_value("integer `4294967296`", "u32")},
      {R"({"cmd":"extOpen","dir":"x"})", missing("page")},
      {R"(["extOpen","x"])", length(1, short_of("ExtOpen", 2))},
      {R"({"cmd":"extSetEnabled","dir":"x","enabled":false})", R"(ExtSetEnabled { dir: "x", enabled: false })"},
      {R"({"cmd":"reenableFeature","name":"TabMemory"})", R"(ReenableFeature { name: "TabMemory" })"},
  });
}

TEST(CmdWindowAndTab, Fields) {
  check({
      {R"({"cmd":"window","action":"resize","dir":"ne"})", R"(Window { action: "resize", dir: Some("ne") })"},
      {R"({"cmd":"window","action":"close"})", R"(Window { action: "close", dir: None })"},
      {R"({"cmd":"window","action":"close","dir":null})", R"(Window { action: "close", dir: None })"},
      {R"({"cmd":"window"})", missing("action")},
      {R"(["window","minimize"])", length(1, short_of("Window", 2))},
      {R"(["window","minimize",null])", R"(Window { action: "minimize", dir: None })"},
      {R"({"cmd":"window","action":"resize","dir":null,"dir":"n"})", duplicate("dir")},
      {R"(["reloadTab",7,8])", length(2, "1 element in sequence")},
      {R"(["moveTab",3,5,true,1])", length(4, "3 elements in sequence")},
      {R"(["moveTab","3",5,true,1])", wrong_type("string \"3\"", "u64")},
      {R"({"cmd":"moveTab","id":3,"target":5})", missing("after")},
      {R"({"cmd":"moveTab","id":3})", missing("target")},
      {R"({"cmd":"pinTab"})", missing("id")},
      {R"({"cmd":"pinTab","ID":3,"pinned":true})", missing("id")},
      {R"(["pinTab",7])", length(1, short_of("PinTab", 2))},
      {R"(["pinTab",7,true,0])", length(3, "2 elements in sequence")},
      {R"({"cmd":"moveTab","id":3,"target":5,"after":1})", wrong_type("integer `1`", "a boolean")},
      {R"({"cmd":"duplicateTab","id":2.0})", wrong_type("floating point `2.0`", "u64")},
      {R"({"cmd":"duplicateTab","id":1e3})", wrong_type("floating point `1000.0`", "u64")},
      {R"({"cmd":"duplicateTab","id":"7"})", wrong_type("string \"7\"", "u64")},
      {R"({"cmd":"duplicateTab","id":0})", "DuplicateTab { id: 0 }"},
      {R"({"cmd":"muteTab","id":4,"muted":false,"id":4})", duplicate("id")},
      {R"({"cmd":"moveTabToProfile","id":1,"profile":7})", wrong_type("integer `7`", "a string")},
      {R"({"cmd":"moveTabToProfile","id":1,"profile":""})", R"(MoveTabToProfile { id: 1, profile: "" })"},
      {R"({"cmd":"sleepTab","id":4,"extra":[1,{}]})", "SleepTab { id: 4 }"},
  });
}

TEST(CmdTabWindowGroups, Fields) {
  check({
      {R"({"cmd":"setTabGroup","id":1,"group":null})", "SetTabGroup { id: 1, group: None }"},
      {R"({"cmd":"setTabGroup","id":1})", "SetTabGroup { id: 1, group: None }"},
      {R"({"cmd":"setTabGroup","id":1,"group":-1})", wrong_value("integer `-1`", "u64")},
      {R"({"cmd":"setTabGroup","id":1,"group":2.5})", wrong_type("floating point `2.5`", "u64")},
      {R"({"cmd":"newWindow"})", "NewWindow { incognito: None }"},
      {R"({"cmd":"newWindow","incognito":true})", "NewWindow { incognito: Some(true) }"},
      {R"({"cmd":"newWindow","incognito":"x"})", wrong_type("string \"x\"", "a boolean")},
      {R"({"cmd":"createGroup","tabIds":[],"name":""})", R"(CreateGroup { tab_ids: [], name: "", color: None })"},
      {R"({"cmd":"createGroup","tabIds":[3,3,1],"name":""})", R"(CreateGroup { tab_ids: [3, 3, 1], name: "", color: None })"},
      {R"({"cmd":"createGroup","tabIds":[1,"2"],"name":""})", wrong_type("string \"2\"", "u64")},
      {R"({"cmd":"createGroup","tabIds":[4.0],"name":""})", wrong_type("floating point `4.0`", "u64")},
      {R"({"cmd":"createGroup","tabIds":[-4],"name":""})", wrong_value("integer `-4`", "u64")},
      {R"({"cmd":"createGroup","tabIds":5,"name":""})", wrong_type("integer `5`", "a sequence")},
      {R"({"cmd":"createGroup","tabIds":null,"name":""})", wrong_type("unit value", "a sequence")},
      {R"({"cmd":"createGroup","tabIds":[],"name":null})", wrong_type("unit value", "a string")},
      {R"({"cmd":"createGroup","tabIds":[]})", missing("name")},
      {R"({"cmd":"createGroup","name":""})", missing("tabIds")},
      {R"({"cmd":"createGroup"})", missing("tabIds")},
      {R"({"cmd":"createGroup","tabIds":[],"tabIds":[1],"name":""})", duplicate("tabIds")},
      {R"({"cmd":"ungroup","id":1,"id":1})", duplicate("id")},
      {R"({"cmd":"updateGroup","id":1})", "UpdateGroup { id: 1, name: None, color: None, collapsed: None }"},
      {R"({"cmd":"updateGroup","id":1,"name":"","color":"no"})",
       R"(UpdateGroup { id: 1, name: Some(""), color: Some("no"), collapsed: None })"},
      {R"({"cmd":"updateGroup","name":"a"})", missing("id")},
      {R"({"cmd":"updateGroup","id":1,"collapsed":"true"})", wrong_type("string \"true\"", "a boolean")},
      {R"({"cmd":"closeGroup","id":2,"x":{"y":[null]}})", "CloseGroup { id: 2 }"},
      {R"({"cmd":"toggleProfileCollapsed","profile":5})", wrong_type("integer `5`", "a string")},
      {R"({"cmd":"toggleProfileCollapsed","profile":"incognito"})", R"(ToggleProfileCollapsed { profile: "incognito" })"},
      {R"(["createGroup",[1,2],"",null])", R"(CreateGroup { tab_ids: [1, 2], name: "", color: None })"},
      {R"(["createGroup",[1,2],""])", length(2, short_of("CreateGroup", 3))},
      {R"(["detachTab",1,2])", length(2, "1 element in sequence")},
      {R"(["setTabGroup",1])", length(1, short_of("SetTabGroup", 2))},
      {R"(["newWindow"])", length(0, short_of("NewWindow", 1))},
  });
}

TEST(CmdPopupHoverOmniboxMedia, Fields) {
  const std::string anchor = R"({"x":0,"y":0,"w":1,"h":1})";
  const std::string rect = "Rect { x: 0.0, y: 0.0, width: 1.0, height: 1.0 }";
  check({
      {R"({"cmd":"popup","kind":"menu","anchor":{"x":10,"y":40,"w":32,"h":32},"data":null})",
       R"(Popup { kind: "menu", anchor: Rect { x: 10.0, y: 40.0, width: 32.0, height: 32.0 }, data: null, focus: None, placement: None })"},
      {R"({"cmd":"popup","kind":"menu","anchor":)" + anchor + "}", missing("data")},
      {R"({"cmd":"popup","anchor":)" + anchor + "}", missing("kind")},
      {R"({"cmd":"popup","kind":"menu","anchor":{"x":1,"y":2,"w":3},"data":1})", missing("height")},
      {R"(["popup","menu",)" + anchor + ",{}]", length(3, short_of("Popup", 5))},
      {R"(["popup","menu",)" + anchor + R"(,{"b":[1,2.5,-3,"s",true]},null,"below"])",
       R"(Popup { kind: "menu", anchor: )" + rect +
           R"(, data: {"b":[1,2.5,-3,"s",true]}, focus: None, placement: Some("below") })"},
      {R"({"cmd":"popupUpdate","data":"x"})", R"(PopupUpdate { data: "x" })"},
      {R"({"cmd":"popupUpdate","data":{"a":1},"data":{"a":2}})", duplicate("data")},
      {R"({"cmd":"popupUpdate","data":{"b":1,"a":2,"b":3}})", R"(PopupUpdate { data: {"a":2,"b":3} })"},
      {R"({"cmd":"popupKey","key":""})", R"(PopupKey { key: "" })"},
      {R"({"cmd":"popupKey","key":13})", wrong_type("integer `13`", "a string")},
      {R"({"cmd":"popupSize","seq":3,"width":200,"height":120.5})",
       "PopupSize { seq: 3, width: 200.0, height: 120.5, dpr: None }"},
      {R"({"cmd":"popupSize","seq":3,"width":-5,"height":1e3,"dpr":0})",
       "PopupSize { seq: 3, width: -5.0, height: 1000.0, dpr: Some(0.0) }"},
      {R"({"cmd":"popupSize","seq":3.0,"width":1,"height":1})", wrong_type("floating point `3.0`", "u64")},
      {R"({"cmd":"popupSize","seq":-1,"width":1,"height":1})", wrong_value("integer `-1`", "u64")},
      {R"({"cmd":"popupSize","seq":1,"width":"200","height":1})", wrong_type("string \"200\"", "f64")},
      {R"(["popupSize",3,200,120])", length(3, short_of("PopupSize", 4))},
      {R"({"cmd":"popupAction","action":{"cmd":"zoom"}})", R"(PopupAction { action: {"cmd":"zoom"}, keep_open: None })"},
      {R"({"cmd":"popupAction","keepOpen":true})", missing("action")},
      {R"({"cmd":"popupAction","action":{"cmd":"reload"},"keep_open":true})",
       R"(PopupAction { action: {"cmd":"reload"}, keep_open: None })"},
      {R"({"cmd":"popupAction","action":null,"keepOpen":1})", wrong_type("integer `1`", "a boolean")},
      {R"({"cmd":"toShell","payload":null})", "ToShell { payload: null }"},
      {R"({"cmd":"toShell"})", missing("payload")},
      {R"({"cmd":"omniboxInput","text":""})", R"(OmniboxInput { text: "" })"},
      {R"(["omniboxInput","a","b"])", length(2, "1 element in sequence")},
      {R"({"cmd":"media","action":"seek","id":7,"value":12.5})", R"(Media { action: "seek", id: 7, value: Some(12.5) })"},
      {R"({"cmd":"media","action":"toggle","id":7,"value":null})", R"(Media { action: "toggle", id: 7, value: None })"},
      {R"({"cmd":"media","action":"seek","id":7,"value":"12"})", wrong_type("string \"12\"", "f64")},
      {R"({"cmd":"media","action":"seek","id":7,"value":12,"value":13})", duplicate("value")},
      {R"({"cmd":"media","id":7})", missing("action")},
  });
}

TEST(CmdSidePanelZoomFindSettingProfile, Fields) {
  check({
      {R"({"cmd":"sideAppAdd","preset":"x"})", R"(SideAppAdd { preset: Some("x"), name: None, url: None })"},
      {R"({"cmd":"sideAppAdd"})", "SideAppAdd { preset: None, name: None, url: None }"},
      {R"(["sideAppAdd","x"])", length(1, short_of("SideAppAdd", 3))},
      {R"(["sideAppAdd","x",null,null])", R"(SideAppAdd { preset: Some("x"), name: None, url: None })"},
      {R"({"cmd":"sideAppMove","id":"a","delta":2147483647})", R"(SideAppMove { id: "a", delta: 2147483647 })"},
      {R"({"cmd":"sideAppMove","id":"a","delta":-2147483648})", R"(SideAppMove { id: "a", delta: -2147483648 })"},
      {R"({"cmd":"sideAppMove","id":"a","delta":2147483648})", wrong_value("integer `2147483648`", "i32")},
      {R"({"cmd":"sideAppMove","id":"a","delta":-2147483649})", wrong_value("integer `-2147483649`", "i32")},
      {R"({"cmd":"sideAppMove","id":"a","delta":1.0})", wrong_type("floating point `1.0`", "i32")},
      {R"({"cmd":"sideAppMove","delta":1})", missing("id")},
      {R"({"cmd":"sideAppMove","id":"a"})", missing("delta")},
      {R"({"cmd":"zoom","delta":0})", "Zoom { delta: 0.0 }"},
      {R"({"cmd":"zoom","delta":-0.1})", "Zoom { delta: -0.1 }"},
      {R"({"cmd":"zoom","delta":null})", wrong_type("unit value", "f64")},
      {R"({"cmd":"zoom","delta":true})", wrong_type("boolean `true`", "f64")},
      {R"({"cmd":"zoom"})", missing("delta")},
      {R"({"cmd":"findText","text":"a"})", R"(FindText { text: "a", back: false, fresh: false })"},
      {R"({"cmd":"findText","text":"a","back":null})", wrong_type("unit value", "a boolean")},
      {R"({"cmd":"findText","text":"a","fresh":1})", wrong_type("integer `1`", "a boolean")},
      {R"({"cmd":"findText","back":true})", missing("text")},
      {R"(["findText","a"])", R"(FindText { text: "a", back: false, fresh: false })"},
      {R"(["findText","a",true])", R"(FindText { text: "a", back: true, fresh: false })"},
      {R"(["findText","a",null])", wrong_type("unit value", "a boolean")},
      {R"(["findText"])", length(0, short_of("FindText", 3))},
      {R"(["findText","a",true,false,1])", length(4, "3 elements in sequence")},
      {R"({"cmd":"clearSiteData","id":18446744073709551615})", "ClearSiteData { id: 18446744073709551615 }"},
      {R"({"cmd":"clearSiteData","id":1e3})", wrong_type("floating point `1000.0`", "u64")},
      {R"({"cmd":"setSetting","key":"theme","value":null})", R"(SetSetting { key: "theme", value: null })"},
      {R"({"cmd":"setSetting","key":"k","value":[1,{"a":2}]})", R"(SetSetting { key: "k", value: [1,{"a":2}] })"},
      {R"({"cmd":"setSetting","key":"k","value":{"b":1,"a":2,"b":3}})", R"(SetSetting { key: "k", value: {"a":2,"b":3} })"},
      {R"({"cmd":"setSetting","key":"theme"})", missing("value")},
      {R"({"cmd":"setSetting","value":1})", missing("key")},
      {R"({"cmd":"setSetting","key":5,"value":1})", wrong_type("integer `5`", "a string")},
      {R"({"cmd":"createProfile","name":"Work","color":null})", R"(CreateProfile { name: "Work", color: None })"},
      {R"({"cmd":"createProfile","color":"#5291DE"})", missing("name")},
      {R"({"cmd":"updateProfile","id":"p2"})", R"(UpdateProfile { id: "p2", name: None, color: None })"},
      {R"(["updateProfile","p2","New"])", length(2, short_of("UpdateProfile", 3))},
      {R"({"cmd":"updateProfile","id":"p2","color":null,"color":"#5291DE"})", duplicate("color")},
      {R"({"cmd":"toggleShield","host":"a","host":"b"})", duplicate("host")},
      {R"({"cmd":"deleteProfile","id":"p2","confirm":true})", R"(DeleteProfile { id: "p2" })"},
      {R"({"cmd":"pageReady","PAGE":"newtab"})", missing("page")},
      {R"(["pageReady","newtab","x"])", length(2, "1 element in sequence")},
      {R"(["setSetting","theme","dark",0])", length(3, "2 elements in sequence")},
      {R"({"cmd":"pageReady","page":"nowhere"})", R"(PageReady { page: "nowhere" })"},
  });
}

TEST(CmdHistoryBookmarksImportBoostSpaces, Fields) {
  auto boost = [](const std::string& b) { return R"({"cmd":"setBoost","host":"h","boost":)" + b + "}"; };
  const std::string plain = R"(SetBoost { host: "h", boost: Boost { on: true, font: "", look: "", css: "" } })";
  check({
      {R"({"cmd":"historyClear","since":-5})", "HistoryClear { since: -5 }"},
      {R"({"cmd":"historyClear","since":9223372036854775808})", wrong_value("integer `9223372036854775808`", "i64")},
      {R"({"cmd":"historyClear","since":1.5e12})", wrong_type("floating point `1500000000000.0`", "i64")},
      {R"({"cmd":"historyClear","since":"0"})", wrong_type("string \"0\"", "i64")},
      {R"({"cmd":"historyQuery","query":"","offset":-1})", wrong_value("integer `-1`", "usize")},
      {R"({"cmd":"historyQuery","offset":1})", missing("query")},
      {R"({"cmd":"spaceGo","profile":"p","id":4294967295})", R"(SpaceGo { profile: "p", id: 4294967295 })"},
      {R"({"cmd":"spaceGo","profile":"p","id":4294967296})", wrong_value("integer `4294967296`", "u32")},
      {R"({"cmd":"spaceGo","profile":"p","id":1.0})", wrong_type("floating point `1.0`", "u32")},
      {R"({"cmd":"spaceGo","id":1})", missing("profile")},
      {R"({"cmd":"spaceNew"})", "SpaceNew { profile: None, tab: None }"},
      {R"({"cmd":"spaceNew","profile":null,"tab":null})", "SpaceNew { profile: None, tab: None }"},
      {R"(["spaceNew"])", length(0, short_of("SpaceNew", 2))},
      {R"(["spaceNew",null,null])", "SpaceNew { profile: None, tab: None }"},
      {R"({"cmd":"importRun","browser":"chrome","path":"p","bookmarks":true,"history":false})",
       R"(ImportRun { browser: "chrome", path: "p", bookmarks: true, history: false, profile: None, remember: None })"},
      {R"({"cmd":"importRun","browser":"c","path":"p","bookmarks":true,"history":true,"remember":"yes"})",
       wrong_type("string \"yes\"", "a boolean")},
      {R"({"cmd":"importRun","browser":"c","path":"p","bookmarks":null,"history":true})",
       wrong_type("unit value", "a boolean")},
      {R"(["importRun","chrome","p",true,true])", length(4, short_of("ImportRun", 6))},
      {R"({"cmd":"importRun","path":"p","bookmarks":true})", missing("browser")},
      {boost("{}"), plain},
      {boost("[]"), plain},
      {boost(R"([false,"serif"])"), R"(SetBoost { host: "h", boost: Boost { on: false, font: "serif", look: "", css: "" } })"},
      {boost(R"([true,"","","",1])"), length(5, "4 elements in sequence")},
      {boost("[1]"), wrong_type("integer `1`", "a boolean")},
      {boost(R"({"on":null})"), wrong_type("unit value", "a boolean")},
      {boost(R"({"css":null})"), wrong_type("unit value", "a string")},
      {boost(R"({"on":true,"on":false})"), duplicate("on")},
      {boost(R"({"On":false})"), plain},
      {boost(R"({"font":"dark"})"), R"(SetBoost { host: "h", boost: Boost { on: true, font: "dark", look: "", css: "" } })"},
      {boost(R"("dark")"), wrong_type("string \"dark\"", "struct Boost")},
      {boost("null"), wrong_type("unit value", "struct Boost")},
      {R"({"cmd":"setBoost","host":"h"})", missing("boost")},
      {R"({"cmd":"setBoost"})", missing("host")},
      {R"({"cmd":"bookmarkRemove","id":3.0})", wrong_type("floating point `3.0`", "u64")},
      {R"({"cmd":"bookmarkRemove","id":-3})", wrong_value("integer `-3`", "u64")},
      {R"({"cmd":"removeBoost","host":""})", R"(RemoveBoost { host: "" })"},
      {R"({"cmd":"zapReset","host":"h","extra":[1,{}]})", R"(ZapReset { host: "h" })"},
      {R"({"cmd":"bookmarkRename","id":2,"title":"a","title":"b"})", duplicate("title")},
  });
}

// ---- Every variant through both forms, with values drawn from a seeded generator -----

struct Gen {
  std::mt19937_64 rng{20240607};
  std::uint64_t below(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng); }

  std::string text() {
    static const std::vector<std::string> pieces = {"a", "Z", " ", "\"", "\\", "\n", "\t", "\x01", "/", "é",
                                                    "中", "\xF0\x9F\x98\x80", "{", "]", "\x7F"};
    std::string s;
    for (std::uint64_t i = below(6); i > 0; --i) s += pieces[below(pieces.size())];
    return s;
  }
  double number() {
    switch (below(4)) {
      case 0: return static_cast<double>(static_cast<std::int64_t>(below(2000)) - 1000);
      case 1: return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
      case 2: return std::ldexp(std::uniform_real_distribution<double>(0.5, 1)(rng), static_cast<int>(below(2000)) - 1000);
      default: return -0.0;
    }
  }
  json::Value any(int depth = 0) {
    switch (below(depth > 2 ? 6 : 8)) {
      case 0: return nullptr;
      case 1: return below(2) == 1;
      case 2: return below(UINT64_MAX);
      case 3: return -static_cast<std::int64_t>(below(INT64_MAX)) - 1;
      case 4: return number();
      case 5: return text();
      case 6: {
        json::Value a = json::Value::array();
        for (std::uint64_t i = below(4); i > 0; --i) a.push_back(any(depth + 1));
        return a;
      }
      default: {
        json::Value o = json::Value::object();
        for (std::uint64_t i = below(4); i > 0; --i) o[text()] = any(depth + 1);
        return o;
      }
    }
  }

  template <class T>
  T make() {
    if constexpr (std::is_same_v<T, bool>) {
      return below(2) == 1;
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
      return below(3) == 0 ? UINT64_MAX : below(UINT64_MAX);
    } else if constexpr (std::is_integral_v<T>) {
      return static_cast<T>(rng());
    } else if constexpr (std::is_floating_point_v<T>) {
      return number();
    } else if constexpr (std::is_same_v<T, std::string>) {
      return text();
    } else if constexpr (std::is_same_v<T, json::Value>) {
      return any();
    } else if constexpr (is_optional_v<T>) {
      return below(3) == 0 ? T{} : T{make<typename T::value_type>()};
    } else if constexpr (requires { typename T::value_type; }) {
      T list;
      for (std::uint64_t i = below(4); i > 0; --i) list.push_back(make<typename T::value_type>());
      return list;
    } else {
      T rec{};
      for_each_field<T>([&](const auto& f) {
        rec.*(f.member) = make<typename std::remove_cvref_t<decltype(f)>::member_type>();
        return true;
      });
      return rec;
    }
  }
};

TEST(CmdProperty, EveryVariantRoundTripsThroughBothForms) {
  Gen gen;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          using V = std::variant_alternative_t<I, Cmd::Variant>;
          for (int round = 0; round < 25; ++round) {
            const Cmd cmd = gen.make<V>();
            for (bool array_form : {false, true}) {
              json::Value value = cmd_to_value(cmd, array_form);
              auto text = json::to_compact(value);
              ASSERT_TRUE(text) << V::kName;
              auto back = decode_cmd(*text);
              ASSERT_TRUE(back) << *text << " -> " << back.error().text();
              EXPECT_EQ(*back, cmd) << *text;
              auto from_value = cmd_from_value(value);
              ASSERT_TRUE(from_value) << *text;
              EXPECT_EQ(*from_value, cmd) << *text;
            }
            // The breadcrumb names the variant: the leading letters and digits of the
            // debug text, and nothing of the fields.
            const std::string debug = cmd_debug_text(cmd);
            EXPECT_EQ(debug.substr(0, debug.find_first_of(" ")), V::kName);
            EXPECT_EQ(debug.find('\n'), std::string::npos) << debug;
          }
        }(),
        ...);
  }(std::make_index_sequence<kCmdVariantCount>{});
}

TEST(CmdDebugText, NamesBreadcrumbsAndValues) {
  EXPECT_EQ(cmd_debug_text(Cmd::Ready{}), "Ready");
  EXPECT_EQ(cmd_debug_text(Cmd::ActivateTab{4, std::nullopt}), "ActivateTab { id: 4, replace_blank: None }");
  EXPECT_EQ(cmd_debug_text(Cmd::Popup{"menu", Rect{0, 0, 120, 32}, nullptr, false, std::nullopt}),
            R"(Popup { kind: "menu", anchor: Rect { x: 0.0, y: 0.0, width: 120.0, height: 32.0 }, data: null, )"
            R"(focus: Some(false), placement: None })");
  EXPECT_EQ(cmd_debug_text(Cmd::UiError{"a\"\\\n\x01"}), R"(UiError { message: "a\"\\\n\u{1}" })");
  EXPECT_EQ(cmd_breadcrumb("Shell", Cmd::ReloadTab{3}), "Shell ReloadTab");
  EXPECT_EQ(cmd_breadcrumb("Page(12)", Cmd::HistoryQuery{"secret", 0}), "Page(12) HistoryQuery");
  EXPECT_EQ(cmd_breadcrumb("Shell", Cmd::ContentInsets{}), std::nullopt);
  EXPECT_EQ(cmd_breadcrumb("Popup", Cmd::PopupKey{"Enter"}), std::nullopt);
}

TEST(ParseCmd, WarnLineHoldsTheErrorAndTheFirst200Characters) {
  testing::LogCapture log;
  EXPECT_TRUE(parse_cmd(R"({"cmd":"reload"})"));
  EXPECT_TRUE(log.lines().empty());

  EXPECT_FALSE(parse_cmd("{\"cmd\":\"nope\"}\n"));
  std::string long_text = R"({"cmd":"zoom","pad":")" + std::string(300, 'x') + "\"}";
  EXPECT_FALSE(parse_cmd(long_text));
  // 199 one-byte characters, then a three-byte one: the 200th stays whole.
  std::string wide = "[\"zoom\"," + std::string(190, ' ') + "\"\xE1\xBA\xA1\xE1\xBA\xA1\"]";
  EXPECT_FALSE(parse_cmd(wide));

  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, log::Level::Warn);
  EXPECT_EQ(lines[0].target, "talvo_browser::core::ipc");
  EXPECT_TRUE(lines[0].message.starts_with("IPC không hợp lệ (unknown variant `nope`, expected one of `ready`"));
  // The text is handed to the logger as sent; the file logger escapes control characters.
  EXPECT_TRUE(lines[0].message.ends_with("`clearBrowsingData` at line 1 column 13): {\"cmd\":\"nope\"}\n"));
  const std::string written = FileLogger::format_line(0, lines[0].level, lines[0].target, lines[0].message);
  EXPECT_EQ(written.find('\n'), written.size() - 1);
  EXPECT_TRUE(written.ends_with("{\"cmd\":\"nope\"}\\n\n"));
  EXPECT_EQ(lines[1].message, "IPC không hợp lệ (missing field `delta`): " + long_text.substr(0, 200));
  EXPECT_EQ(lines[2].message,
            "IPC không hợp lệ (invalid type: string \"\xE1\xBA\xA1\xE1\xBA\xA1\", expected f64): " + wide.substr(0, 202));
}

}  // namespace
}  // namespace talvo_browser::core::ipc
