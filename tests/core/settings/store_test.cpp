/*
 * Runs load and save on real files in a temporary folder, then checks the returned settings, the
 * bytes on disk and the log. The fixture installs a fixed vault key for each test, so saved files
 * are encrypted unless a test takes the key away. A file that cannot be read, decrypted or parsed
 * is renamed where the folder allows it, and defaults are used in its place. An encrypted file met
 * without a key stays where it is, and saving leaves it untouched.
 */
#include "core/settings/store.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "core/settings/reader.h"
#include "core/settings/sanitize.h"
#include "core/settings/writer.h"
#include "core/vault/vault.h"
#include "test_support.h"

namespace talvo_browser::core::settings {
namespace {

namespace fs = std::filesystem;

// Different fill bytes give different keys. The fixture uses 7, so 9 serves as a key that does not
// fit.
vault::Key key_of(std::uint8_t fill) {
  vault::Key key;
  key.fill(fill);
  return key;
}

class SettingsStore : public ::testing::Test {
 protected:
  // The key is set through a static function and so outlives the fixture object. The destructor
  // has to unload it, or the next test would start with it.
  SettingsStore() { vault::VaultKey::set_for_testing(key_of(7)); }
  ~SettingsStore() override { vault::VaultKey::unload_for_testing(); }

  // The fixture does not create this subfolder, which lets a test see whether load or save does.
  fs::path data() const { return dir_.path() / "data"; }
  fs::path file(const char* name) const { return data() / name; }
  void put(const std::string& bytes) {
    fs::create_directories(data());
    testing::write_file(file("settings.json"), bytes);
  }
  // Works only on a file encrypted under the key now installed.
  std::string plain_file() { return *vault::decrypt(testing::read_file(file("settings.json"))); }
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& line : log_.lines()) out.push_back(line.target + " " + line.message);
    return out;
  }

  testing::TempDir dir_;
  testing::LogCapture log_;
};

Settings sanitized_defaults() {
  Settings s = Settings::defaults();
  sanitize(s);
  return s;
}

TEST_F(SettingsStore, MissingFileGivesDefaultsAndTheFirstSaveCreatesIt) {
  EXPECT_EQ(settings_path(data()), file("settings.json"));
  EXPECT_EQ(load(data()), sanitized_defaults());
  // A missing file is an ordinary first start: load logs nothing and does not even create the
  // folder.
  EXPECT_FALSE(fs::exists(data()));
  EXPECT_TRUE(messages().empty());

  EXPECT_TRUE(save(data(), Settings::defaults()));
  EXPECT_TRUE(vault::is_encrypted(testing::read_file(file("settings.json"))));
  EXPECT_EQ(plain_file(), *serialize_settings(Settings::defaults()));
  EXPECT_FALSE(fs::exists(file("settings.tmp")));
  EXPECT_EQ(load(data()), Settings::defaults());
}

TEST_F(SettingsStore, UnreadableFilesAreSetAsideAndDefaultsLoad) {
  struct Case {
    std::string bytes;
    std::string log;
  };
  // This is validly encrypted, but under a key other than the installed one, so decryption fails
  // and not parsing.
  std::string other_key = vault::encrypt_with(key_of(9), "{}");
  // The columns count from 1: in "{} x" the stray x is at 4, and the closing quote of "Dark" is at
  // 15. The last row cuts the encrypted text to 20 bytes, which is reported as truncated and not
  // as a wrong key.
  const Case cases[] = {
      {"", "không đọc được {path}: EOF while parsing a value at line 1 column 0"},
      {"{} x", "không đọc được {path}: trailing characters at line 1 column 4"},
      {"{\"theme\":\"Dark\"}",
       "không đọc được {path}: unknown variant `Dark`, expected one of `system`, `light`, `dark` at line 1 column 15"},
      {other_key, "không giải mã được {path}: không giải mã được (tệp bị sửa hoặc khoá khác)"},
      {other_key.substr(0, 20), "không giải mã được {path}: tệp mã hoá bị cắt ngắn"},
  };
  for (const Case& c : cases) {
    put(c.bytes);
    log_.clear();
    EXPECT_EQ(load(data()), sanitized_defaults());
    std::string expected = c.log;
    // The placeholder {path} is six characters long. The real path is known only once the
    // temporary folder exists.
    expected.replace(expected.find("{path}"), 6, file("settings.json").string());
    EXPECT_EQ(messages(), std::vector<std::string>{"talvo_browser::core::paths " + expected});
    EXPECT_FALSE(fs::exists(file("settings.json")));
    EXPECT_EQ(testing::read_file(file("settings.bad")), c.bytes);
    // Without this, the next row's file would be set aside under a numbered name, and the check on
    // settings.bad would read the wrong bytes.
    fs::remove(file("settings.bad"));
  }
}

TEST_F(SettingsStore, AFileThatCannotBeReadIsSetAsideNotSavedOver) {
  // Root reads every file whatever its mode: the check then runs as nobody.
  const bool as_root = ::geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  const std::string original = R"({"theme":"dark"})";
  struct Case {
    const char* where;
    mode_t folder_mode;
    bool set_aside;  // else the rename fails too, and the file stays where it is
  };
  const Case cases[] = {{"the program's own folder", 0700, true}, {"a folder it may not change", 0500, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    fs::remove_all(data());
    put(original);
    // Mode 0200 leaves the file in place but refuses reading to everyone except root.
    ASSERT_EQ(::chmod(file("settings.json").c_str(), 0200), 0);
    if (as_root) {
      // Renaming needs write permission on the folder, not on the file. With mode 0700 only the
      // owner has it, so the folder must belong to the user the child becomes.
      ASSERT_EQ(::chown(data().c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(data().c_str(), c.folder_mode), 0);
    // The child gives up its root rights for good, so the parent stays unchanged to restore the
    // mode and check the files. The child reports through its exit code, and _exit ends it without
    // running the fixture's destructors.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group has to change first, because a process that has given up root may no longer
      // switch its group.
      if (as_root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(10);
      log_.clear();
      if (load(data()) != sanitized_defaults()) ::_exit(11);
      // Both saves must report success, even in the locked folder where nothing can be written.
      if (!save(data(), Settings::defaults()) || !save(data(), Settings::defaults())) ::_exit(12);
      // The refused read, and, when the file could not be set aside, one line for both saves.
      std::vector<std::string> lines = messages();
      if (lines.size() != (c.set_aside ? 1u : 2u)) ::_exit(13);
      if (!lines[0].starts_with("talvo_browser::core::paths không giải mã được " + file("settings.json").string())) {
        ::_exit(14);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(data().c_str(), 0700);
    // An exit code exists only if the child ended normally. Codes 10 to 14 then tell which step in
    // the child failed.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    if (c.set_aside) {
      EXPECT_EQ(testing::read_file(file("settings.bad")), original);
      // The child inherited the vault key at the fork, so the parent can decrypt what the child
      // saved.
      EXPECT_EQ(plain_file(), *serialize_settings(Settings::defaults()));
    } else {
      EXPECT_EQ(testing::read_file(file("settings.json")), original);
      EXPECT_FALSE(fs::exists(file("settings.bad")));
    }
  }
}

TEST_F(SettingsStore, AnEarlierSetAsideFileIsKept) {
  put("first");
  (void)load(data());
  put("second");
  (void)load(data());
  EXPECT_EQ(testing::read_file(file("settings.bad")), "first");
  // When settings.bad is taken, the next file gets a number, so the second failure does not
  // overwrite the first.
  EXPECT_EQ(testing::read_file(file("settings.2.bad")), "second");
}

TEST_F(SettingsStore, PlainFileLoadsAndIsSavedEncrypted) {
  // Plain JSON is accepted even though a key is installed. The width of 100 is raised to 200, and
  // the unknown key is skipped without an error and is gone after the next save.
  put(R"({"theme":"dark","sidebarWidth":100,"floatMigrated":false,"floatChrome":false,"unknown":[1]})");
  Settings loaded = load(data());
  Settings expected = Settings::defaults();
  expected.theme = Theme::Dark;
  expected.sidebar_width = 200;  // sanitized
  EXPECT_EQ(loaded, expected);   // the migration switched floatChrome on
  EXPECT_TRUE(messages().empty());
  // Loading writes nothing back.
  EXPECT_FALSE(vault::is_encrypted(testing::read_file(file("settings.json"))));

  EXPECT_TRUE(save(data(), loaded));
  EXPECT_TRUE(vault::is_encrypted(testing::read_file(file("settings.json"))));
  EXPECT_EQ(plain_file().find("unknown"), std::string::npos);
  EXPECT_EQ(load(data()), loaded);
}

TEST_F(SettingsStore, WithoutAKeyFilesArePlainAndEncryptedOnesAreKept) {
  vault::VaultKey::set_for_testing(std::nullopt);
  EXPECT_TRUE(save(data(), Settings::defaults()));
  EXPECT_EQ(testing::read_file(file("settings.json")), *serialize_settings(Settings::defaults()));

  // No key is installed at this point, so the encrypted text has to be made with an explicit one.
  std::string encrypted = vault::encrypt_with(key_of(7), R"({"theme":"dark"})");
  put(encrypted);
  // Defaults are returned silently and the file is not renamed, since it may be readable once the
  // key is back.
  EXPECT_EQ(load(data()), sanitized_defaults());
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(testing::read_file(file("settings.json")), encrypted);
  // Saving would replace it with plain text and lose it: the file is kept.
  EXPECT_TRUE(save(data(), Settings::defaults()));
  EXPECT_EQ(testing::read_file(file("settings.json")), encrypted);
}

TEST_F(SettingsStore, FailedSaveIsLoggedAndReported) {
  put("{\"theme\":\"light\"}");
  // A folder with the name of the temporary file makes writing it fail. The old settings.json
  // survives because save writes the new content to settings.tmp first.
  fs::create_directories(file("settings.tmp"));  // settings.tmp cannot be written
  log_.clear();
  EXPECT_FALSE(save(data(), Settings::defaults()));
  auto lines = log_.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::Error);
  EXPECT_EQ(lines[0].target, "talvo_browser::core::settings");
  EXPECT_TRUE(lines[0].message.starts_with("lưu settings thất bại: ")) << lines[0].message;
  EXPECT_EQ(testing::read_file(file("settings.json")), "{\"theme\":\"light\"}");
}

}  // namespace
}  // namespace talvo_browser::core::settings
