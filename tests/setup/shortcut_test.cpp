// The desktop entry: its exact text, the quoting of the program path in its Exec line, paths
// no entry can hold, and how it is written.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "setup/shortcut.h"
#include "test_support.h"

namespace talvo_browser::setup {
namespace {

// Checks the desktop entry first as text from desktop_entry_text and then as a file from
// create_shortcut, which must hold that same text. A path that cannot be written as an entry has
// to fail in both, and must leave an existing file as it was.
TEST(DesktopEntry, TheWholeEntry) {
  EXPECT_EQ(desktop_entry_text("/opt/Talvo Browser/Talvo Browser.exe").value(),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Talvo Browser\n"
            "Comment=Trình duyệt kính mờ, tối giản, riêng tư\n"
            "Exec=\"/opt/Talvo Browser/Talvo Browser.exe\" -- %u\n"
            "Icon=web-browser\n"
            "Terminal=false\n"
            "Categories=Network;WebBrowser;\n"
            "MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\n");
}

// Readers first undo the escapes of the entry file, then those of the quoted Exec argument: four
// backslashes become two, then one. A percent sign is doubled because a single one starts a field
// code such as %u.
TEST(DesktopEntry, ExecQuotesThePathForBothUnescapings) {
  struct Case {
    const char* program;
    const char* exec;
  } cases[] = {
      {"/a b/p", "\"/a b/p\" -- %u"},
      {"/a\\b/p", "\"/a\\\\\\\\b/p\" -- %u"},  // one backslash becomes four
      {"/a\"b/p", "\"/a\\\\\"b/p\" -- %u"},
      {"/a`b/p", "\"/a\\\\`b/p\" -- %u"},
      {"/a$HOME/p", "\"/a\\\\$HOME/p\" -- %u"},
      {"/100%/p", "\"/100%%/p\" -- %u"},
      {"/a;b'c/Việt", "\"/a;b'c/Việt\" -- %u"},
  };
  for (const Case& c : cases) {
    auto text = desktop_entry_text(c.program);
    ASSERT_TRUE(text) << c.program;
    // The line breaks on both sides pin the whole line.
    EXPECT_NE(text->find("\nExec=" + std::string(c.exec) + "\n"), std::string::npos) << *text;
  }
  // A line break would end the Exec line early, and 0xff is not valid UTF-8.
  for (const char* bad : {"/a\nb/p", "/a\rb/p", "/a\xff/p"}) EXPECT_FALSE(desktop_entry_text(bad)) << bad;
}

TEST(CreateShortcut, WritesThroughATemporaryFileWithItsMode) {
  testing::TempDir root;
  fs::path link = root / "new/applications/talvo-browser.desktop";
  // Neither parent folder exists yet, so the call has to create them.
  ASSERT_TRUE(create_shortcut(link, "/opt/Talvo Browser/Talvo Browser.exe", 0755));
  struct stat st {};
  ASSERT_EQ(::stat(link.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(testing::read_file(link), desktop_entry_text("/opt/Talvo Browser/Talvo Browser.exe").value());
  EXPECT_FALSE(create_shortcut(link, "/a\nb", 0644));
  EXPECT_FALSE(fs::exists(link.string() + ".new"));
  EXPECT_EQ(testing::read_file(link), desktop_entry_text("/opt/Talvo Browser/Talvo Browser.exe").value());
  testing::write_file(root / "file", "");
  // The parent is a regular file, so no folder can be made there.
  EXPECT_FALSE(create_shortcut(root / "file/talvo-browser.desktop", "/p", 0644));
}

}  // namespace
}  // namespace talvo_browser::setup
