/*
 * Checks an in-memory registry tree from single values up to whole subtrees, then a fake registry
 * that can be told to fail. Each test builds its own tree or fake, so the tests share no state and
 * can run in any order. Keys come into being through writes, and reads, listings and deletions
 * then show what the tree kept. Failures come back as results whose error kind tells a missing
 * name (NotFound) from malformed input (InvalidData).
 */
#include "platform/common/registry_tree.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_registry.h"

namespace talvo_browser::platform {
namespace {

// Six keys deep, so a single write has to create five parents as well.
constexpr std::string_view kCommand = "Software\\Classes\\TalvoBrowserURL\\shell\\open\\command";

// Text ends before trailing NULs, %SystemRoot% stays unexpanded, and the parts of a multi-string
// are joined by newlines. The explicit lengths in the table matter: without them, a std::string
// built from a literal would stop at the first NUL and the trimming would go untested.
TEST(RegistryValue, TextOfEachType) {
  struct Case {
    RegistryValue value;
    // nullopt means the type has no text form; an empty multi-string does have one, the empty
    // text.
    std::optional<std::string> text;
  } cases[] = {
      {RegistryValue::string("a b"), "a b"},
      {RegistryValue::expand_string("%SystemRoot%\\x"), "%SystemRoot%\\x"},
      {RegistryValue::string(std::string("abc\0\0", 5)), "abc"},
      {RegistryValue::multi_string({"one", "two"}), "one\ntwo"},
      {RegistryValue::multi_string({"one", std::string("\0", 1)}), "one\n"},
      {RegistryValue::multi_string({}), ""},
      {RegistryValue::dword(7), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.as_text(), c.text) << registry_type_name(c.value.type) << " " << c.value.text;
  }
}

TEST(RegistryTree, KeysAndValuesIgnoreTheCaseOfAsciiLettersAndKeepTheirOwn) {
  RegistryTree t;
  ASSERT_TRUE(t.write_value(kCommand, "", RegistryValue::string("x")));
  // The parents exist with the key.
  EXPECT_EQ(t.subkey_names("software\\CLASSES").value(), std::vector<std::string>{"TalvoBrowserURL"});
  // For listing, the empty path is the root; delete_tree refuses the same path.
  EXPECT_EQ(t.subkey_names("").value(), std::vector<std::string>{"Software"});
  EXPECT_EQ(t.read_value("SOFTWARE\\classes\\talvobrowserurl\\Shell\\Open\\Command", "").value().text, "x");

  ASSERT_TRUE(t.write_value("Software\\RegisteredApplications", "Talvo Browser", RegistryValue::string("a")));
  // Differs from the write above only in case, so it replaces the data and adds no second name;
  // the spelling of the first write stays.
  ASSERT_TRUE(t.write_value("software\\registeredapplications", "TALVO BROWSER", RegistryValue::string("b")));
  EXPECT_EQ(t.value_names("Software\\RegisteredApplications").value(), std::vector<std::string>{"Talvo Browser"});
  EXPECT_EQ(t.read_value("Software\\RegisteredApplications", "talvo browser").value().text, "b");
  EXPECT_EQ(t.subkey_names("Software").value(), (std::vector<std::string>{"Classes", "RegisteredApplications"}));
}

TEST(RegistryTree, MissingNamesAndBadPathsAreTheirOwnErrors) {
  RegistryTree t;
  ASSERT_TRUE(t.write_value("A\\B", "v", RegistryValue::dword(1)));
  EXPECT_EQ(t.read_value("A\\C", "v").error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(t.read_value("A\\B", "w").error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(t.delete_value("A\\B", "w").error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(t.delete_tree("A\\C").error().kind(), ErrorKind::NotFound);
  // A leading, trailing or doubled backslash leaves an empty key name, and the byte 0xff never
  // occurs in UTF-8.
  for (std::string_view bad : {"\\A", "A\\", "A\\\\B", "\xff"}) {
    EXPECT_EQ(t.write_value(bad, "v", RegistryValue::string("x")).error().kind(), ErrorKind::InvalidData) << bad;
  }
  // The path is valid here, so the refusal comes from the data: 0xc3 opens a two-byte UTF-8
  // sequence that never ends.
  EXPECT_EQ(t.write_value("A", "v", RegistryValue::string("\xc3")).error().kind(), ErrorKind::InvalidData);
  EXPECT_EQ(t.delete_tree("").error().kind(), ErrorKind::InvalidData);  // never the whole hive
}

TEST(RegistryTree, DeleteTreeTakesTheKeyAndEverythingBelowOnly) {
  RegistryTree t;
  ASSERT_TRUE(t.write_value("Software\\Classes\\TalvoBrowserURL\\DefaultIcon", "", RegistryValue::string("i")));
  ASSERT_TRUE(t.write_value("Software\\Classes\\TalvoBrowserURL", "URL Protocol", RegistryValue::string("")));
  // Shares the deleted key's prefix with no backslash after it, so matching on the bare prefix
  // would wrongly take it too.
  ASSERT_TRUE(t.write_value("Software\\Classes\\TalvoBrowserURLx", "", RegistryValue::string("other")));
  // Sorted between the key and its subkeys.
  ASSERT_TRUE(t.write_value("Software\\Classes\\TalvoBrowserURL.1", "", RegistryValue::string("other")));
  // A space (0x20) and a dot (0x2e) both sort before the backslash (0x5c), so in byte order of
  // full paths these siblings come ahead of TalvoBrowserURL\DefaultIcon. A deletion that stopped
  // at the first path outside the subtree would leave DefaultIcon behind.
  ASSERT_TRUE(t.write_value("Software\\Classes\\TalvoBrowserURL 2", "", RegistryValue::string("other")));
  ASSERT_TRUE(t.write_value("Software\\Classes\\TalvoBrowserHTML", "", RegistryValue::string("h")));

  ASSERT_TRUE(t.delete_tree("software\\classes\\talvobrowserurl"));
  EXPECT_FALSE(t.read_value("Software\\Classes\\TalvoBrowserURL\\DefaultIcon", "").has_value());
  EXPECT_EQ(t.subkey_names("Software\\Classes").value(),
            (std::vector<std::string>{"TalvoBrowserHTML", "TalvoBrowserURL 2", "TalvoBrowserURL.1", "TalvoBrowserURLx"}));
  EXPECT_EQ(t.read_value("Software\\Classes\\TalvoBrowserURL.1", "").value().text, "other");
}

TEST(RegistryTree, TextFormKeepsEveryTypeAndRefusesOtherText) {
  RegistryTree t;
  ASSERT_TRUE(t.write_value("K", "", RegistryValue::string("Đường dẫn \"x\"")));
  ASSERT_TRUE(t.write_value("K\\Sub", "e", RegistryValue::expand_string("%a%")));
  ASSERT_TRUE(t.write_value("K\\Sub", "m", RegistryValue::multi_string({"1", "2"})));
  ASSERT_TRUE(t.write_value("K\\Sub", "EstimatedSize", RegistryValue::dword(14895)));
  // Comparing whole trees covers key paths, value names, types and data at once, including
  // non-ASCII text and embedded quotes.
  auto back = RegistryTree::from_text(t.to_text());
  ASSERT_TRUE(back) << back.error().chain_form();
  EXPECT_EQ(*back, t);

  // Each input breaks one level of the format: no JSON at all, a root that is not an object, no
  // "keys", a key that is not an object, a value without data, a negative DWORD, an unsupported
  // type. In the last, the JSON escape yields the path \K, which is refused for its leading
  // backslash, as in write_value.
  for (std::string_view bad : {"", "[]", "{}", R"({"keys":{"K":1}})", R"({"keys":{"K":{"v":{"type":"REG_SZ"}}}})",
                               R"({"keys":{"K":{"v":{"type":"REG_DWORD","data":-1}}}})",
                               R"({"keys":{"K":{"v":{"type":"REG_BINARY","data":""}}}})",
                               R"({"keys":{"\\K":{}}})"}) {
    auto r = RegistryTree::from_text(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().kind(), ErrorKind::InvalidData) << bad;
  }
}

TEST(FakeRegistry, PlannedFailuresHitOneKeyOrEveryKey) {
  fake::FakeRegistry r;
  ASSERT_TRUE(r.write_value("A", "v", RegistryValue::string("1")));
  ASSERT_TRUE(r.write_value("B", "v", RegistryValue::string("1")));
  // The plan is matched by operation and path in one string, the same form the recorder uses for
  // calls, so deleting B is unaffected.
  r.recorder().fail("registry delete_tree A", "từ chối");
  EXPECT_EQ(r.delete_tree("A").error().message(), "từ chối");
  EXPECT_TRUE(r.delete_tree("B"));
  EXPECT_TRUE(r.delete_tree("A"));  // planned once
  EXPECT_TRUE(r.recorder().called("registry delete_tree B"));
  EXPECT_TRUE(r.tree().empty());
}

}  // namespace
}  // namespace talvo_browser::platform
