/*
 * Checks the uninstall of an installed program from its registry entry to the last file, and the
 * upkeep of that entry after an update. A fake system takes the place of the platform and records
 * notifications and helper starts, while the files are real and lie in a temporary folder. The
 * registered folder is compared with the running program's, the registration is removed, and a
 * helper is started with the names to delete, which it does in a later step. install.json ties the
 * two ends together: an update appends names to it, and the removal passes those names on.
 */
#include "install/registration.h"

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "platform/fake/fake_registration.h"
#include "uninstall_test_install.h"

namespace talvo_browser::install {
namespace {

using platform::RegistryValue;
using testing::read_file;
using testing::TempDir;
using testing::TestInstall;
using testing::tree_of;
using testing::write_file;

// Points the fake system at the test install: registry, program file, shortcuts and home all
// agree. Removal is therefore allowed at the start of each test, and a test changes only the part
// it is about. GoogleTest builds a new fixture for each test, so such changes do not carry over.
struct UninstallOfATestInstall : ::testing::Test {
  UninstallOfATestInstall() {
    install.register_in(system.registry());
    system.set_program_file(install.program);
    system.set_shortcut_files({install.menu_entry, install.desktop_entry});
    system.set_home_dir(install.home);
  }
  TestInstall install;
  platform::fake::FakeRegistration system;
};

TEST(UninstallRegistration, ReadsTheInstalledProgramsEntry) {
  // Only the folder is required. A missing version, or one that is not text, gives an empty
  // string, while a folder that is not text gives no result at all. The version "2\0" is built
  // with its length because a plain literal would end at the NUL.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, RegistryValue>> values;
    std::optional<InstallInfo> expected;
  } cases[] = {
      {"no entry", {}, std::nullopt},
      {"no folder", {{"DisplayVersion", RegistryValue::string("1")}}, std::nullopt},
      {"folder and version", {{"InstallLocation", RegistryValue::string("/p/Talvo Browser")},
                              {"DisplayVersion", RegistryValue::string("0.1.29")}},
       InstallInfo{"/p/Talvo Browser", "0.1.29"}},
      {"no version", {{"InstallLocation", RegistryValue::string("/p")}}, InstallInfo{"/p", ""}},
      {"expandable, not expanded", {{"InstallLocation", RegistryValue::expand_string("%HOME%/x")}},
       InstallInfo{"%HOME%/x", ""}},
      {"multi-string joined, NULs dropped", {{"InstallLocation", RegistryValue::multi_string({"/a", "b"})},
                                             {"DisplayVersion", RegistryValue::string(std::string("2\0", 2))}},
       InstallInfo{"/a\nb", "2"}},
      {"folder not text", {{"InstallLocation", RegistryValue::dword(1)}}, std::nullopt},
      {"version not text", {{"InstallLocation", RegistryValue::string("/p")}, {"DisplayVersion", RegistryValue::dword(3)}},
       InstallInfo{"/p", ""}},
  };
  for (const auto& c : cases) {
    // A new registry for each case, so that no value is left from the one before. The unrelated
    // key means that even the "no entry" case does not read an empty registry.
    platform::fake::FakeRegistry r;
    (void)r.write_value("Software\\Other", "x", RegistryValue::string("y"));
    // With no values the uninstall key is never created, which is what "no entry" stands for.
    for (const auto& [name, value] : c.values) ASSERT_TRUE(r.write_value(kUninstallKey, name, value));
    EXPECT_EQ(read_install_info(r), c.expected) << c.what;
  }
}

TEST(UninstallRegistration, SameFolderResolvesLinksAndNeverMatchesWhatDoesNotResolve) {
  TempDir dir;
  fs::create_directories(dir / "a/b");
  fs::create_symlink(dir / "a", dir / "link");
  EXPECT_TRUE(same_folder(dir / "a", dir / "link"));
  // The dots and the trailing separator disappear when the paths are resolved, so different
  // spellings of one folder match.
  EXPECT_TRUE(same_folder(dir / "a/b/..", dir / "a/"));
  EXPECT_FALSE(same_folder(dir / "a", dir / "a/b"));
  EXPECT_FALSE(same_folder(dir / "a", dir / "missing"));
  // Even the same text on both sides is no match. Comparing two failed lookups as equal would make
  // any two missing folders the same.
  EXPECT_FALSE(same_folder(dir / "missing", dir / "missing"));
  EXPECT_FALSE(same_folder(dir / "gone1", dir / "gone2"));
}

TEST_F(UninstallOfATestInstall, OnlyTheRunningProgramsOwnRegisteredFolderIsRemovable) {
  EXPECT_EQ(removable_install_dir(system), install.install_dir);

  // Registered with a trailing separator: the same folder, still named "Talvo Browser".
  ASSERT_TRUE(system.registry().write_value(kUninstallKey, "InstallLocation",
                                            RegistryValue::string(install.install_dir.string() + "/")));
  // The path comes back as it was registered, separator included. fs::path treats "x/" and "x" as
  // different, so the expected value needs the separator too.
  EXPECT_EQ(removable_install_dir(system), fs::path(install.install_dir.string() + "/"));

  // Each folder is both registered and home to the running program, so only its name can decide.
  // The name has to match exactly, case included.
  struct Case {
    const char* folder;  // under the test root, registered and holding the running program
    bool removable;
  } cases[] = {{"x/Talvo Browser", true}, {"x/talvo browser", false}, {"x/Talvo Browser 2", false},
               {"x/Talvo", false}};
  for (const auto& c : cases) {
    fs::path folder = install.root / c.folder;
    fs::create_directories(folder);
    ASSERT_TRUE(system.registry().write_value(kUninstallKey, "InstallLocation", RegistryValue::string(folder.string())));
    system.set_program_file(folder / "Talvo Browser.exe");
    EXPECT_EQ(removable_install_dir(system).has_value(), c.removable) << c.folder;
  }

  // A copy elsewhere, a program file the system cannot tell, a folder that is gone.
  ASSERT_TRUE(system.registry().write_value(kUninstallKey, "InstallLocation",
                                            RegistryValue::string(install.install_dir.string())));
  system.set_program_file(install.root / "copy/Talvo Browser.exe");
  EXPECT_EQ(removable_install_dir(system), std::nullopt);
  system.set_program_file(std::nullopt);
  EXPECT_EQ(removable_install_dir(system), std::nullopt);
  // Program and entry agree and the folder name is right, but the folder does not exist. A path
  // that does not resolve matches nothing, so there is nothing to remove.
  system.set_program_file(install.root / "gone/Talvo Browser/Talvo Browser.exe");
  ASSERT_TRUE(system.registry().write_value(kUninstallKey, "InstallLocation",
                                            RegistryValue::string((install.root / "gone/Talvo Browser").string())));
  EXPECT_EQ(removable_install_dir(system), std::nullopt);
}

TEST_F(UninstallOfATestInstall, UnregisterRemovesTheRegistrationAndShortcutsAndNothingElse) {
  // False tells that the data was not removed; it does not report a failure. The checks below show
  // that the rest of the work was done.
  EXPECT_FALSE(unregister(system, false, install.data_dir));
  EXPECT_EQ(system.registry().tree(), TestInstall::foreign_keys());
  EXPECT_FALSE(fs::exists(install.menu_entry));
  EXPECT_FALSE(fs::exists(install.desktop_entry));
  EXPECT_TRUE(fs::exists(install.root / "applications/other.desktop"));
  // One notification covers the whole run, however many keys were removed.
  EXPECT_EQ(system.notifications(), 1);
  EXPECT_TRUE(fs::exists(install.data_dir / "settings.json"));  // the data stays unless asked
  EXPECT_TRUE(fs::exists(install.program));                     // the folder goes later

  // Again, with nothing left to remove: nothing fails.
  EXPECT_FALSE(unregister(system, false, install.data_dir));
}

TEST_F(UninstallOfATestInstall, UnregisterGoesOnPastAStepThatFailsAndTellsWhetherTheDataWent) {
  // Makes the fake refuse to delete this one key. The other keys, the shortcuts and the data must
  // still go.
  system.registry().recorder().fail("registry delete_tree Software\\Classes\\TalvoBrowserURL");
  fs::create_directories(install.desktop_entry.string() + ".d");
  // The folder comes first in the list, so the real shortcut is removed only if the loop goes on
  // after an entry it cannot take.
  system.set_shortcut_files({install.desktop_entry.string() + ".d", install.desktop_entry});
  // True although one key could not be deleted: the result speaks of the data alone.
  EXPECT_TRUE(unregister(system, true, install.data_dir));
  EXPECT_TRUE(system.registry().key_exists(kUrlProgIdKey));
  EXPECT_FALSE(system.registry().key_exists(kHtmlProgIdKey));
  EXPECT_FALSE(system.registry().key_exists(kUninstallKey));
  EXPECT_FALSE(fs::exists(install.desktop_entry));
  EXPECT_TRUE(fs::is_directory(install.desktop_entry.string() + ".d"));  // a folder is no shortcut
  EXPECT_FALSE(fs::exists(install.data_dir));
  EXPECT_TRUE(fs::exists(install.data_dir.parent_path()));
}

TEST(UninstallRegistration, PlainFileNames) {
  // Dropped are empty names, a leading dot, ".." anywhere (even in "a..b"), both kinds of slash, a
  // colon, a percent sign, control characters and letters outside ASCII. Spaces, dashes and
  // underscores are fine.
  std::vector<std::string> names{"Talvo Browser.exe", "LICENSE.txt", "a-b_c 1.dll", "", "..", "a..b", ".hidden",
                                 "sub/x", "sub\\x", "C:x", "100%", "ảnh.png", "x\ty", "ok"};
  // Filters the vector in place, and the names that stay keep their order.
  keep_plain_file_names(names);
  EXPECT_EQ(names, (std::vector<std::string>{"Talvo Browser.exe", "LICENSE.txt", "a-b_c 1.dll", "ok"}));
}

TEST_F(UninstallOfATestInstall, TheRemovalHelperGetsThePlainInstalledNames) {
  std::string dir = install.install_dir.string();
  struct Case {
    std::optional<std::string> list;  // install.json, or none
    std::vector<std::string> names;
  } cases[] = {
      {"[\"Talvo Browser.exe\", \"LICENSE.txt\"]", {"Talvo Browser.exe", "LICENSE.txt", "install.json"}},
      {"[\n  \"a.dll\",\n  \"../x\", \".env\", \"sub/y\", \"\", \"b.dat\"\n]", {"a.dll", "b.dat", "install.json"}},
      {"[]", {"install.json"}},
      {std::nullopt, {"Talvo Browser.exe", "install.json"}},
      {"{\"files\": []}", {"Talvo Browser.exe", "install.json"}},
      {"[\"a\", 1]", {"Talvo Browser.exe", "install.json"}},
      {"[\"a\",]", {"Talvo Browser.exe", "install.json"}},
  };
  // A JSON array of strings is used after filtering. Anything else falls back to the program's own
  // name: a missing file, an object, a trailing comma, or one entry that is not a string, so
  // "[\"a\", 1]" does not even keep "a". install.json comes last in every case, so that the list
  // is deleted as well.
  for (const auto& c : cases) {
    fs::remove(install.install_dir / "install.json");
    if (c.list) write_file(install.install_dir / "install.json", *c.list);
    schedule_install_dir_removal(system, install.install_dir);
    std::vector<std::string> expected{"--uninstall-remove-install-dir", dir};
    expected.insert(expected.end(), c.names.begin(), c.names.end());
    ASSERT_FALSE(system.helpers().empty());
    // Helpers started for earlier cases stay in the record, so only the last one belongs to this
    // case.
    EXPECT_EQ(system.helpers().back(), expected) << c.list.value_or("(none)");
  }
  std::size_t started = system.helpers().size();
  // The unchanged count shows that no helper is started for this path.
  schedule_install_dir_removal(system, install.root / "100%/Talvo Browser");
  EXPECT_EQ(system.helpers().size(), started);
  system.recorder().fail("start_helper");
  schedule_install_dir_removal(system, install.install_dir);  // a failed start is ignored
}

TEST(UninstallRegistration, TheHelperRemovesTheInstalledFilesThenTheEmptyFolder) {
  TempDir root;
  fs::path dir = root / "Talvo Browser";
  auto fill = [&] {
    fs::create_directories(dir / "plugins");
    // "a.old", "B.NEW" and "c.part" are not in the list passed below, yet they go: leftovers are
    // known by their ending, in either case. "keep.txt" is neither listed nor a leftover, so it
    // stays.
    for (const char* f : {"Talvo Browser.exe", "LICENSE.txt", "install.json", "a.old", "B.NEW", "c.part", "keep.txt"}) {
      write_file(dir / f, f);
    }
    // A folder with a leftover's ending. Only files are removed, so it stays.
    fs::create_directories(dir / "dir.old");
  };
  fill();
  write_file(root / "outside.txt", "x");
  fs::create_symlink(root / "outside.txt", dir / "link.txt");
  // "../outside.txt" would leave the folder and is passed over, "link.txt" goes as a link without
  // its target, and "plugins" stays because it is a folder.
  remove_install_files(dir, {"Talvo Browser.exe", "LICENSE.txt", "../outside.txt", "link.txt", "plugins", "install.json"});
  EXPECT_EQ(tree_of(dir), (std::vector<std::string>{"dir.old", "keep.txt", "plugins"}));
  EXPECT_EQ(read_file(root / "outside.txt"), "x");

  fs::remove_all(dir);
  fs::create_directories(dir);
  write_file(dir / "Talvo Browser.exe", "x");
  write_file(dir / "x.part", "x");
  // The listed file and the leftover "x.part" were all there was, so the folder is empty
  // afterwards and goes too.
  remove_install_files(dir, {"Talvo Browser.exe"});
  EXPECT_FALSE(fs::exists(dir));

  // Only a folder of the program's own name.
  fs::create_directories(root / "Other");
  write_file(root / "Other/Talvo Browser.exe", "x");
  // The file name is listed and present; only the folder's name is wrong, and that alone stops the
  // removal.
  remove_install_files(root / "Other", {"Talvo Browser.exe"});
  EXPECT_TRUE(fs::exists(root / "Other/Talvo Browser.exe"));
}

TEST(UninstallRegistration, TheHelperWaitsForItsStarterAndOnlyThen) {
  TempDir root;
  fs::path dir = root / "Talvo Browser";
  fs::create_directories(dir);
  write_file(dir / "Talvo Browser.exe", "x");
  platform::fake::FakeRegistration system;
  std::vector<std::string> args{"--uninstall-remove-install-dir", dir.string(), "Talvo Browser.exe"};
  // No value means the arguments are not the helper's command. With that command the result is 0
  // whether or not anything was deleted, so the folder has to be checked as well.
  EXPECT_EQ(run_removal_helper(system, std::vector<std::string>{"--uninstall"}), std::nullopt);
  EXPECT_EQ(run_removal_helper(system, std::vector<std::string>{}), std::nullopt);
  EXPECT_EQ(run_removal_helper(system, args), 0);  // not started as a helper: nothing
  EXPECT_TRUE(fs::exists(dir));
  system.set_started_as_helper(true);
  EXPECT_EQ(run_removal_helper(system, args), 0);
  EXPECT_FALSE(fs::exists(dir));
}

TEST_F(UninstallOfATestInstall, RecordUpdateSetsTheVersionAndAppendsNewNamesOnly) {
  fs::path list = install.install_dir / "install.json";
  // Names are compared without regard to case, so "talvo browser.EXE" is already in the list and
  // "new.dll" is the only addition. The old entries keep their spelling and order.
  record_update(system.registry(), install.install_dir, "0.2.0", {"talvo browser.EXE", "new.dll", "LICENSE.txt"});
  EXPECT_EQ(read_install_info(system.registry())->display_version, "0.2.0");
  EXPECT_EQ(read_file(list), "[\n  \"Talvo Browser.exe\",\n  \"LICENSE.txt\",\n  \"new.dll\"\n]");
  EXPECT_FALSE(fs::exists(install.install_dir / "install.json.part"));

  // Nothing new: the file is not written.
  write_file(list, "[\"Talvo Browser.exe\",\"new.dll\"]");
  // "NEW.DLL" is known already. The compact text below would have become one name per line had the
  // file been written again, while the version is still updated.
  record_update(system.registry(), install.install_dir, "0.2.1", {"NEW.DLL"});
  EXPECT_EQ(read_file(list), "[\"Talvo Browser.exe\",\"new.dll\"]");
  EXPECT_EQ(read_install_info(system.registry())->display_version, "0.2.1");

  // Another folder than the registered one: the version stays; its list still grows.
  TempDir other;
  write_file(other.path() / "install.json", "[]");
  // The version belongs to the registered folder and the list to the folder passed in, so here
  // only the list changes.
  record_update(system.registry(), other.path(), "9.9.9", {"a"});
  EXPECT_EQ(read_install_info(system.registry())->display_version, "0.2.1");
  EXPECT_EQ(read_file(other.path() / "install.json"), "[\n  \"a\"\n]");

  // A list that cannot be read is neither made nor repaired; no entry: only the list.
  for (const char* bad : {"[1]", "{", ""}) {
    // An array without strings, broken JSON and an empty file all have to stay byte for byte as
    // they were.
    write_file(list, bad);
    record_update(system.registry(), install.install_dir, "0.3", {"b"});
    EXPECT_EQ(read_file(list), bad);
  }
  fs::remove(list);
  record_update(system.registry(), install.install_dir, "0.3", {"b"});
  EXPECT_FALSE(fs::exists(list));
  // Without the entry, record_update must not create the key again just to store a version.
  ASSERT_TRUE(system.registry().delete_tree(kUninstallKey));
  write_file(list, "[]");
  record_update(system.registry(), install.install_dir, "0.4", {"c"});
  EXPECT_EQ(read_file(list), "[\n  \"c\"\n]");
  EXPECT_FALSE(system.registry().key_exists(kUninstallKey));
}

}  // namespace
}  // namespace talvo_browser::install
