// The registration written into the registry stand-in, value by value in its order, and the
// protection of an install folder.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/fake/fake_registration.h"
#include "setup/register.h"
#include "test_support.h"

namespace talvo_browser::setup {
namespace {

using platform::RegistryValue;

// The registry calls of one registration, as (key, value name, value) in order.
struct Written {
  std::string key;
  // Empty for the default value of the key.
  std::string name;
  RegistryValue value;
  // Compares key, name and value together, so a right value under a wrong name still counts as a
  // difference.
  friend bool operator==(const Written&, const Written&) = default;
};

// Passes each call on to an in-memory tree and logs the writes on the way. Reads and deletes leave
// no entry in the log, so a test on the log alone would not notice an added delete.
class RecordingRegistry final : public platform::Registry {
 public:
  Result<RegistryValue> read_value(std::string_view key, std::string_view name) override {
    return tree.read_value(key, name);
  }
  Result<void> write_value(std::string_view key, std::string_view name, const RegistryValue& value) override {
    // The views are copied into strings because they need not outlive the call. Logging comes
    // before the write, so a write that fails is listed too.
    writes.push_back({std::string(key), std::string(name), value});
    return tree.write_value(key, name, value);
  }
  Result<void> delete_value(std::string_view key, std::string_view name) override { return tree.delete_value(key, name); }
  Result<void> delete_tree(std::string_view key) override { return tree.delete_tree(key); }
  Result<std::vector<std::string>> subkey_names(std::string_view key) override { return tree.subkey_names(key); }
  Result<std::vector<std::string>> value_names(std::string_view key) override { return tree.value_names(key); }

  platform::RegistryTree tree;
  std::vector<Written> writes;
};

// Gives register_app a recording registry and notes when the desktop is told. The remaining calls
// return empty or false answers, as the registration test does not check them.
class RecordingSystem final : public platform::SystemRegistration {
 public:
  platform::Registry& registry() override { return registry_; }
  std::optional<fs::path> program_file() const override { return std::nullopt; }
  fs::path home_dir() const override { return {}; }
  std::vector<fs::path> shortcut_files() const override { return {}; }
  // Stores how many writes had happened by then. A notice sent too early leaves a smaller number
  // than the full list, and a later notice replaces an earlier one.
  void notify_associations_changed() override { writes_at_notice = registry_.writes.size(); }
  Result<void> start_helper(const std::vector<std::string>&) override { return {}; }
  bool wait_for_starter_exit() override { return false; }

  RecordingRegistry registry_;
  // Empty means no notice came, which differs from 0, a notice before the first write.
  std::optional<std::size_t> writes_at_notice;
};

TEST(RegisterApp, WritesTheWholeContractInOrderThenTellsTheDesktop) {
  const std::string exe = "/opt/Talvo Browser/Talvo Browser.exe";
  // Windows reads this as a file followed by the index of an icon in it.
  const std::string icon = exe + ",0";
  // Windows puts the address or file in place of %1. The quotes keep paths with spaces in one
  // piece, and the "--" keeps an argument that begins with a dash from being read as an option.
  const std::string open = "\"" + exe + "\" -- \"%1\"";
  auto s = [](std::string text) { return RegistryValue::string(std::move(text)); };
  const std::string url = "Software\\Classes\\TalvoBrowserURL";
  const std::string html = "Software\\Classes\\TalvoBrowserHTML";
  const std::string client = "Software\\Clients\\StartMenuInternet\\TalvoBrowser";
  const std::string caps = client + "\\Capabilities";
  const std::string un = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TalvoBrowser";
  // The order is part of the contract. RegisteredApplications points at the Capabilities key, so
  // it follows once that key is filled, and the uninstall entry comes last. Only the URL class
  // carries the empty "URL Protocol" value, by which Windows knows a class as a handler for URL
  // schemes.
  const std::vector<Written> expected = {
      {url, "", s("Talvo Browser URL")},
      {url, "FriendlyTypeName", s("Talvo Browser URL")},
      {url, "URL Protocol", s("")},
      {url + "\\DefaultIcon", "", s(icon)},
      {url + "\\shell\\open\\command", "", s(open)},
      {url + "\\Application", "ApplicationName", s("Talvo Browser")},
      {url + "\\Application", "ApplicationIcon", s(icon)},
      {url + "\\Application", "ApplicationCompany", s("Talvo Browser")},
      {html, "", s("Talvo Browser HTML Document")},
      {html, "FriendlyTypeName", s("Talvo Browser HTML Document")},
      {html + "\\DefaultIcon", "", s(icon)},
      {html + "\\shell\\open\\command", "", s(open)},
      {html + "\\Application", "ApplicationName", s("Talvo Browser")},
      {html + "\\Application", "ApplicationIcon", s(icon)},
      {html + "\\Application", "ApplicationCompany", s("Talvo Browser")},
      {client, "", s("Talvo Browser")},
      {client + "\\DefaultIcon", "", s(icon)},
      {client + "\\shell\\open\\command", "", s("\"" + exe + "\"")},
      {caps, "ApplicationName", s("Talvo Browser")},
      {caps, "ApplicationDescription", s("Trình duyệt kính mờ, tối giản, riêng tư")},
      {caps, "ApplicationIcon", s(icon)},
      {caps + "\\URLAssociations", "http", s("TalvoBrowserURL")},
      {caps + "\\URLAssociations", "https", s("TalvoBrowserURL")},
      {caps + "\\FileAssociations", ".htm", s("TalvoBrowserHTML")},
      {caps + "\\FileAssociations", ".html", s("TalvoBrowserHTML")},
      {caps + "\\FileAssociations", ".shtml", s("TalvoBrowserHTML")},
      {caps + "\\FileAssociations", ".xhtml", s("TalvoBrowserHTML")},
      {caps + "\\FileAssociations", ".pdf", s("TalvoBrowserHTML")},
      {caps + "\\StartMenu", "StartMenuInternet", s("TalvoBrowser")},
      {"Software\\RegisteredApplications", "Talvo Browser", s(caps)},
      {un, "DisplayName", s("Talvo Browser")},
      {un, "DisplayVersion", s("0.1.29")},
      {un, "Publisher", s("Talvo Browser")},
      {un, "DisplayIcon", s(icon)},
      {un, "InstallLocation", s("/opt/Talvo Browser")},
      {un, "UninstallString", s("\"" + exe + "\" --uninstall")},
      {un, "QuietUninstallString", s("\"" + exe + "\" --uninstall --quiet")},
      {un, "EstimatedSize", RegistryValue::dword(14895)},
      {un, "NoModify", RegistryValue::dword(1)},
      {un, "NoRepair", RegistryValue::dword(1)},
  };
  RecordingSystem system;
  ASSERT_TRUE(register_app(system, "/opt/Talvo Browser", "0.1.29", 14895));
  // An ASSERT, because the loop below indexes both lists by the expected size.
  ASSERT_EQ(system.registry_.writes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(system.registry_.writes[i], expected[i]) << i << ": " << expected[i].key << " " << expected[i].name;
  }
  // Holds only if a notice came and no write followed it.
  EXPECT_EQ(system.writes_at_notice, expected.size());
}

// Registers twice with different folders and versions, as an update to a new place would. The
// second run has to replace the values it writes without clearing the key around them.
TEST(RegisterApp, OverwritesWhatItOwnsAndLeavesTheRest) {
  platform::fake::FakeRegistration system;
  const std::string un = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TalvoBrowser";
  ASSERT_TRUE(register_app(system, "/old/Talvo Browser", "0.1.0", 1));
  // A value that register_app does not write. It would be lost if the key were deleted and built
  // anew.
  ASSERT_TRUE(system.registry().write_value(un, "Comments", RegistryValue::string("kept")));
  // The trailing slash is deliberate: InstallLocation keeps it, while the program path in the open
  // command still has a single slash before the file name.
  ASSERT_TRUE(register_app(system, "/new/Talvo Browser/", "0.2.0", 2));
  auto text = [&](std::string_view key, std::string_view name) { return system.registry().read_value(key, name)->as_text(); };
  EXPECT_EQ(text(un, "InstallLocation"), "/new/Talvo Browser/");  // exactly as given
  EXPECT_EQ(text(un, "DisplayVersion"), "0.2.0");
  EXPECT_EQ(text(un, "Comments"), "kept");
  EXPECT_EQ(system.registry().read_value(un, "EstimatedSize")->number, 2u);
  EXPECT_EQ(text("Software\\Classes\\TalvoBrowserHTML\\shell\\open\\command", ""),
            "\"/new/Talvo Browser/Talvo Browser.exe\" -- \"%1\"");
  // With this value the HTML class would be taken for a URL scheme handler.
  EXPECT_FALSE(system.registry().read_value("Software\\Classes\\TalvoBrowserHTML", "URL Protocol"));
}

// Makes one write in the middle of the sequence fail and looks at both sides of it. Keys written
// earlier stay, as nothing is rolled back; keys that come later are missing; and the error text
// reaches the caller unchanged.
TEST(RegisterApp, StopsAtTheFirstFailedWriteWithoutTellingTheDesktop) {
  platform::fake::FakeRegistration system;
  // This write sits between the StartMenu capability and the uninstall entry, which is why those
  // two keys are checked below.
  system.registry().recorder().fail("registry write_value Software\\RegisteredApplications", "không ghi được");
  auto done = register_app(system, "/opt/Talvo Browser", "0.1.29", 14895);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message(), "không ghi được");
  EXPECT_TRUE(system.registry().key_exists("Software\\Clients\\StartMenuInternet\\TalvoBrowser\\Capabilities\\StartMenu"));
  EXPECT_FALSE(system.registry().key_exists("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TalvoBrowser"));
  EXPECT_EQ(system.notifications(), 0);
}

TEST(RegisterApp, RefusesAFolderThatIsNotText) {
  platform::fake::FakeRegistration system;
  // The byte 0xff cannot occur in UTF-8, so this path has no text form. The refusal has to come
  // before the first write, which the empty tree below shows.
  auto done = register_app(system, "/opt/\xff/Talvo Browser", "0.1.29", 1);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message(), kNotTextPath);
  EXPECT_TRUE(system.registry().tree().empty());
  EXPECT_EQ(system.notifications(), 0);
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // Drops the file type and keeps the permission bits with setuid, setgid and sticky.
  return st.st_mode & 07777;
}

// Walks lock_down_dir through a folder inside the home, one outside it, an empty home, a missing
// folder and, for root, a folder owned by someone else. The modes are set by chmod because the
// umask would otherwise shape what create_directories makes.
TEST(LockDownDir, OnlyAFolderOutsideTheHomeIsMadePrivate) {
  testing::TempDir root;
  for (const char* dir : {"home/Programs/Talvo Browser", "opt/Talvo Browser"}) {
    fs::create_directories(root / dir);
    ::chmod((root / dir).c_str(), 0755);
  }
  // Success without a change: a folder in the home keeps its 0755.
  EXPECT_TRUE(lock_down_dir(root / "home/Programs/Talvo Browser", root / "home"));
  EXPECT_EQ(mode_of(root / "home/Programs/Talvo Browser"), 0755u);
  EXPECT_TRUE(lock_down_dir(root / "opt/Talvo Browser", root / "home"));
  EXPECT_EQ(mode_of(root / "opt/Talvo Browser"), 0700u);
  ::chmod((root / "home/Programs/Talvo Browser").c_str(), 0755);
  EXPECT_TRUE(lock_down_dir(root / "home/Programs/Talvo Browser", ""));  // no home: outside it
  EXPECT_EQ(mode_of(root / "home/Programs/Talvo Browser"), 0700u);
  // A folder that does not exist is reported as a failure.
  EXPECT_FALSE(lock_down_dir(root / "missing", root / "home"));
  // Only root can give a folder away, so an ordinary user skips this part.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((root / "opt/Talvo Browser").c_str(), 4242, 4242), 0);
    ::chmod((root / "opt/Talvo Browser").c_str(), 0755);
    // Root could change the mode of this folder, so the failure shows that a foreign owner is
    // refused on purpose. Setting 0755 again beforehand makes an unwanted change to 0700 visible.
    EXPECT_FALSE(lock_down_dir(root / "opt/Talvo Browser", root / "home"));
    EXPECT_EQ(mode_of(root / "opt/Talvo Browser"), 0755u);
  }
}

}  // namespace
}  // namespace talvo_browser::setup
