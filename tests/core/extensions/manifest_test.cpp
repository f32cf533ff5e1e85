/*
 * Checks how the text of a manifest becomes an Extension record and how a key becomes an id. The
 * fixture writes the text into a folder and reads it back through read_manifest, so most tests are
 * tables that pair a text with the wanted fields or the full error. Localized names are looked up
 * directly against message files laid out under _locales. Most error texts are compared whole, so
 * rewording one of them breaks these tables.
 */
#include "core/extensions/manifest.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/base64/base64.h"
#include "test_support.h"

namespace talvo_browser::core::extensions {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::TempDir;

void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  testing::write_file(path, bytes);
}

// Folds success and failure into one string, so that a table can hold "ok" next to a full error
// text.
std::string outcome(const Result<Extension>& r) { return r ? "ok" : r.error().chain_form(); }

class ManifestTest : public ::testing::Test {
 protected:
  TempDir tmp;
  // Built from tmp, so it must stay declared after it.
  fs::path dir = tmp / "ext";
  // Each call overwrites the manifest and leaves other files in the folder alone, which lets a
  // table call it for row after row.
  Result<Extension> read(const std::string& manifest) {
    put(dir / "manifest.json", manifest);
    return read_manifest(dir);
  }
};

TEST_F(ManifestTest, FileRule) {
  struct Case {
    std::string text;
    std::string result;
  };
  const std::string m = R"({"name": "n", "manifest_version": 3})";
  // Leading byte order marks are skipped, even two of them, and so are lines that hold only a
  // comment. A comment after other text on its line is kept and breaks the JSON: column 15 is its
  // first slash. Bytes that are not UTF-8 fail as a read error, before any parsing. An array is
  // valid JSON but has no members, so it fails for want of a name.
  const std::vector<Case> cases = {
      {"\xEF\xBB\xBF\xEF\xBB\xBF" + m, "ok"},
      {"// top\r\n  // indented\n" + m + "\n// end", "ok"},
      {R"({"name": "n", // trailing
 "manifest_version": 3})",
       "thư mục không có manifest.json hợp lệ — đây không phải tiện ích Chrome: manifest.json không hợp lệ: "
       "key must be a string at line 1 column 15"},
      {"{\"name\": \"\xff\"}", "thư mục không có manifest.json hợp lệ — đây không phải tiện ích Chrome: không đọc được " +
                                   (tmp / "ext" / "manifest.json").string() + ": stream did not contain valid UTF-8"},
      {"[1]", "manifest.json thiếu tên tiện ích"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(read(c.text)), c.result) << c.text;
  // A missing file must give the same opening as an unreadable one. Only that opening is compared,
  // not the system's reason after it.
  fs::remove(dir / "manifest.json");
  EXPECT_TRUE(read_manifest(dir).error().chain_form().starts_with(
      "thư mục không có manifest.json hợp lệ — đây không phải tiện ích Chrome: không đọc được "));
}

TEST_F(ManifestTest, NameAndVersionRules) {
  struct Case {
    std::string members;
    std::string result;
  };
  // A name that is blank, not a text, or a reference with an empty message name counts as missing.
  // A version that is absent, negative, fractional or a string is reported as 0, while a real 1 is
  // reported as 1.
  const std::vector<Case> cases = {
      {R"("name": "  ", "manifest_version": 3)", "manifest.json thiếu tên tiện ích"},
      {R"("name": 5, "manifest_version": 3)", "manifest.json thiếu tên tiện ích"},
      {R"("name": "__MSG___", "manifest_version": 3)", "manifest.json thiếu tên tiện ích"},
      {R"("name": "n", "manifest_version": 1)", "tiện ích dùng manifest phiên bản 1, không được hỗ trợ"},
      {R"("name": "n")", "tiện ích dùng manifest phiên bản 0, không được hỗ trợ"},
      {R"("name": "n", "manifest_version": -3)", "tiện ích dùng manifest phiên bản 0, không được hỗ trợ"},
      {R"("name": "n", "manifest_version": 2.5)", "tiện ích dùng manifest phiên bản 0, không được hỗ trợ"},
      {R"("name": "n", "manifest_version": "3")", "tiện ích dùng manifest phiên bản 0, không được hỗ trợ"},
      {R"("name": "n", "manifest_version": 2)", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(read("{" + c.members + "}")), c.result) << c.members;

  std::string long_name;
  // This letter takes three bytes in UTF-8, so the test can tell a limit in characters from one in
  // bytes.
  for (int i = 0; i < 130; ++i) long_name += "ệ";
  std::string long_text(500, 'd');
  auto ext = read(R"({"name": " )" + long_name + R"(", "manifest_version": 3, "description": ")" + long_text +
                  R"(", "version": "1.2.3", "update_url": "https://clients2.google.com/service/update2/crx"})");
  ASSERT_TRUE(ext);
  // The limit is 120 characters: the leading space, which is kept, and 119 letters, or 358 bytes
  // in all.
  EXPECT_EQ(ext->name, " " + long_name.substr(0, 119 * 3));
  EXPECT_EQ(ext->description, long_text.substr(0, 400));
  EXPECT_EQ(ext->version, "1.2.3");
  EXPECT_EQ(ext->manifest_version, 3u);
  // The update_url decides this: the store's address sets it, and the other address below does
  // not.
  EXPECT_TRUE(ext->from_store);
  EXPECT_FALSE(read(R"({"name": "n", "manifest_version": 3, "update_url": "https://example.com/u"})")->from_store);
}

TEST_F(ManifestTest, MessageReferences) {
  put(dir / "_locales/vi/messages.json", R"({"AppName": {"message": "Tên Việt"}, "only_vi": {"message": 5}})");
  put(dir / "_locales/fr/messages.json", R"({"appname": {"message": "Nom"}, "desc": {"message": "Description"}})");
  // The first line is a comment, so "from en" is found only if message files may hold comment
  // lines as manifests do.
  put(dir / "_locales/en/messages.json", "// comment\n{\"ONLY_VI\": {\"message\": \"from en\"}, \"x\": {}}");
  // A broken message file must not turn a lookup into an error.
  put(dir / "_locales/en_US/messages.json", "not json");
  struct Case {
    std::string locale, text, result;
  };
  const std::vector<Case> cases = {
      {"fr", "__MSG_appName__", "Tên Việt"},     // vi first, names matched ignoring case
      {"fr", "__MSG_desc__", "Description"},     // then the default locale
      {"fr", "__MSG_only_vi__", "from en"},      // a message that is no text moves on
      {"fr", "__MSG_missing__", "missing"},      // the bare name
      {"../fr", "__MSG_desc__", "desc"},         // a locale that is not a plain name is not used
      {"fr", "__MSG__", "__MSG__"},              // too short to be a reference
      {"fr", "plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(localized_messages(dir, c.locale, c.text), c.result) << c.text;
}

TEST_F(ManifestTest, PathsIconsAndPopup) {
  struct Case {
    std::string members;
    std::optional<std::string> popup, options, icon;
  };
  // Leading slashes are dropped, and a path that is then empty, or that holds "..", a colon or a
  // backslash, is passed over for the next candidate. In these rows the icon is the smallest
  // usable size from 48 up, so 256 wins over 512, and a smaller one is taken only when no such
  // size is left. Size names such as "x" are ignored, and so is 4294967296, which is 2^32 and too
  // big for 32 bits.
  const std::vector<Case> cases = {
      {R"("action": {"default_popup": "//p.html"}, "icons": {"16": "a.png", "48": "b.png", "256": "c.png"})", "p.html",
       std::nullopt, "b.png"},
      {R"("action": {"default_popup": "///"}, "browser_action": {"default_popup": "b.html"},
          "icons": {"512": "z.png", "256": "y.png"})",
       "b.html", std::nullopt, "y.png"},
      {R"("page_action": {"default_popup": "a/../p.html"}, "icons": {"+128": "big.png", "32": "s.png", "x": "n.png"})",
       std::nullopt, std::nullopt, "big.png"},
      {R"("options_ui": {"page": "o.html"}, "options_page": "p.html", "icons": {"64": "../up.png", "16": "ok.png"})",
       std::nullopt, "o.html", "ok.png"},
      {R"("options_ui": {"page": "c:o.html"}, "options_page": "p.html", "icons": {"16": "a\\b.png", "4294967296": "c.png"})",
       std::nullopt, "p.html", std::nullopt},
      {R"("icons": {"48": "b.png", "48 ": "a.png", "048": "a.png"})", std::nullopt, std::nullopt, "b.png"},
  };
  for (const Case& c : cases) {
    auto ext = read(R"({"name": "n", "manifest_version": 3, )" + c.members + "}");
    ASSERT_TRUE(ext) << c.members;
    EXPECT_EQ(ext->popup, c.popup) << c.members;
    EXPECT_EQ(ext->options, c.options) << c.members;
    EXPECT_EQ(ext->icon, c.icon) << c.members;
  }
}

TEST(ExtensionId, FromKey) {
  std::string key = "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA";
  std::string id = id_from_key(key);
  EXPECT_EQ(id.size(), 32u);
  EXPECT_TRUE(std::ranges::all_of(id, [](char c) { return c >= 'a' && c <= 'p'; }));
  // White space around the key does not count, and hashing the decoded bytes directly must give
  // the same id.
  EXPECT_EQ(id_from_key(" \n" + key + "\t"), id);
  EXPECT_EQ(id_of_key_bytes(*base64::decode(key)), id);
  // Decoding is strict, and a failure gives an empty id. "QQ" lacks its padding, "QR==" has a 1
  // among the four unused bits, and "QQ==QQ==" goes on after the padding.
  for (std::string bad : {"not base64!", "QQ", "QR==", "QQ==QQ=="}) EXPECT_EQ(id_from_key(bad), "") << bad;
  // sha256("") begins e3 b0 c4 42: "o" "d" "l" "a" "m" "e" "e" "c"
  EXPECT_TRUE(id_of_key_bytes("").starts_with("odlameec"));
}

}  // namespace
}  // namespace talvo_browser::core::extensions
