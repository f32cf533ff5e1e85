// Loading and making the data key, with the fake protector standing in for the keyring.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <thread>

#include "core/vault/keeper.h"
#include "fake_key_protector.h"
#include "test_support.h"

namespace talvo_browser::core::vault {
namespace {

using platform::fake::FakeKeyProtector;
using testing::LogCapture;
using testing::TempDir;

// Joins level and text as "INFO ...", so one comparison covers both along with the order of the
// lines.
std::vector<std::string> messages(const LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& line : log.lines()) out.push_back(std::string(log::level_name(line.level)) + " " + line.message);
  return out;
}

TEST(VaultKeeper, MakesAKeyOnlyWhenThereIsNoKeyFile) {
  TempDir tmp;
  FakeKeyProtector protector;
  ManualClock clock;
  LogCapture log;
  fs::path dir = tmp / "data";
  // The folder does not exist yet. The call has to create it, and the modes checked below keep
  // both folder and key file to their owner.
  auto made = keeper::load_or_create_key(dir, &protector, clock);
  ASSERT_TRUE(made);
  EXPECT_EQ(protector.protect_calls, 1);
  EXPECT_FALSE(fs::exists(dir / "vault.key.tmp"));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "vault.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The manual clock is never moved, so the elapsed time is exactly 0 ms.
  EXPECT_EQ(messages(log), (std::vector<std::string>{"INFO khoá mã hoá: đang lấy", "INFO khoá mã hoá: xong sau 0 ms (có)"}));

  // The next run opens the same key and writes nothing.
  std::string stored = testing::read_file(dir / "vault.key");
  // The protect count stays at 1 and the stored bytes don't change, so the equal key can only have
  // come from opening the file.
  auto again = keeper::load_or_create_key(dir, &protector, clock);
  EXPECT_EQ(again, made);
  EXPECT_EQ(protector.protect_calls, 1);
  EXPECT_EQ(testing::read_file(dir / "vault.key"), stored);
}

TEST(VaultKeeper, AKeyFileThatCannotBeOpenedIsKeptAndTheRunHasNoKey) {
  struct Case {
    const char* name;
    std::string stored;          // the content of vault.key ("" = a folder in its place)
    bool unprotect_fails;
    const char* detail;          // in the ERROR line
  };
  // A key is 32 bytes. With 31 or 33 the protector succeeds and the length is what fails, so the
  // log has no protector error to show and says "(None)". The third case has the right length, but
  // the protector refuses.
  const Case cases[] = {
      {"31 protected bytes", "fake-protected:" + std::string(31, 'k'), false, "(None)"},
      {"33 protected bytes", "fake-protected:" + std::string(33, 'k'), false, "(None)"},
      {"unprotect refused", "fake-protected:" + std::string(32, 'k'), true, "(Some(fake: unprotect refused))"},
      {"not readable", "", false, "không đọc được vault.key"},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    if (c.stored.empty()) fs::create_directories(tmp / "vault.key");
    else testing::write_file(tmp / "vault.key", c.stored);
    FakeKeyProtector protector;
    protector.fail_unprotect = c.unprotect_fails;
    ManualClock clock;
    LogCapture log;
    EXPECT_FALSE(keeper::load_or_create_key(tmp.path(), &protector, clock)) << c.name;
    // Making a new key here would replace the only copy of the old one, and everything encrypted
    // under it would be lost. For the same reason the file must not be moved aside to
    // "vault.key.bad".
    EXPECT_EQ(protector.protect_calls, 0) << c.name;
    if (!c.stored.empty()) {
      EXPECT_EQ(testing::read_file(tmp / "vault.key"), c.stored) << c.name;
    }
    EXPECT_FALSE(fs::exists(tmp / "vault.key.bad")) << c.name;
    auto lines = messages(log);
    // The start, the end with its outcome, and the error that says data will be stored
    // unencrypted.
    ASSERT_EQ(lines.size(), 3u) << c.name;
    EXPECT_EQ(lines[1], "INFO khoá mã hoá: xong sau 0 ms (lỗi)") << c.name;
    EXPECT_TRUE(lines[2].starts_with("ERROR không lấy được khoá mã hoá dữ liệu: ")) << c.name;
    EXPECT_NE(lines[2].find(c.detail), std::string::npos) << c.name << ": " << lines[2];
    EXPECT_TRUE(lines[2].ends_with(" — dữ liệu được lưu không mã hoá")) << c.name;
  }
}

TEST(VaultKeeper, WhatIsNoKeyFileIsLeftAloneAtOnce) {
  for (const testing::Impostor& impostor : testing::impostors(keeper::kMaxKeyFileBytes)) {
    SCOPED_TRACE(impostor.what);
    TempDir tmp;
    impostor.make(tmp / "vault.key");
    FakeKeyProtector protector;
    ManualClock clock;
    LogCapture log;
    EXPECT_FALSE(keeper::load_or_create_key(tmp.path(), &protector, clock));
    // The sum is zero only if both are: the content never reaches the protector, and no new key is
    // made in its place.
    EXPECT_EQ(protector.protect_calls + protector.unprotect_calls, 0);
    // symlink_status looks at the entry itself, so even a link that leads nowhere counts as still
    // there.
    EXPECT_TRUE(fs::exists(fs::symlink_status(tmp / "vault.key")));
    EXPECT_NE(messages(log).back().find("không đọc được vault.key"), std::string::npos) << messages(log).back();
  }
}

TEST(VaultKeeper, AKeyThatCannotBeStoredIsGivenUp) {
  TempDir tmp;
  testing::write_file(tmp / "file", "");
  ManualClock clock;
  {
    FakeKeyProtector protector;
    LogCapture log;
    // The path runs through a regular file, so the folder cannot be created. A key that lived only
    // in memory would make this run's data unreadable in the next, so none is returned.
    EXPECT_FALSE(keeper::load_or_create_key(tmp / "file" / "data", &protector, clock));
    EXPECT_EQ(messages(log).back().rfind("ERROR không lấy được khoá mã hoá dữ liệu: ", 0), 0u);
  }
  {
    FakeKeyProtector protector;
    protector.fail_protect = true;
    EXPECT_FALSE(keeper::load_or_create_key(tmp / "data", &protector, clock));
    EXPECT_FALSE(fs::exists(tmp / "data" / "vault.key"));
  }
  // With no protector there is nothing to guard a key with, so the result is again no key.
  EXPECT_FALSE(keeper::load_or_create_key(tmp / "data", nullptr, clock));
}

TEST(VaultKeeper, TheProcessKeyIsLoadedOnceForAllThreads) {
  TempDir tmp;
  FakeKeyProtector protector;
  ManualClock clock;
  // configure says where the key comes from, and the unload drops whatever an earlier test loaded,
  // so the first key() below has to load.
  VaultKey::configure(&protector, tmp.path(), clock);
  VaultKey::unload_for_testing();
  // Sized before the threads start and not resized after, so each thread writes to its own slot
  // without a lock.
  std::vector<std::optional<Key>> seen(4);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = key(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(protector.protect_calls, 1);
  for (const auto& k : seen) EXPECT_EQ(k, seen[0]);
  ASSERT_TRUE(seen[0]);
  EXPECT_EQ(decrypt(encrypt("x")).value(), "x");
  // Still the one call that made the key: encrypt and decrypt use the loaded key and don't go back
  // to the protector.
  EXPECT_EQ(protector.protect_calls + protector.unprotect_calls, 1);
  // The protector, clock and folder are local to this test, so the process-wide settings must let
  // go of them before they are destroyed.
  VaultKey::configure(nullptr, {}, system_clock());
  VaultKey::unload_for_testing();
}

}  // namespace
}  // namespace talvo_browser::core::vault
