/*
 * Exercises the thumbnail store on a real temporary folder: pictures go in through the fixture's
 * write(), come back through read(), and the files are also inspected directly on disk. Tests find
 * a file with file_path(), whose result depends on the folder, profile, address and current vault
 * key, so a path has to be computed after the key it belongs to is set. Besides the round trip,
 * the cases cover size and address limits, pruning by modification time, expiry on read, entries
 * that are not regular files, and deletion by profile.
 */
#include "core/thumbnails/thumbnails.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "core/files.h"
#include "core/vault/vault.h"
#include "test_support.h"

namespace talvo_browser::core::thumbnails {
namespace {

using namespace std::chrono_literals;

// Puts the JPEG start marker FF D8 in the first two bytes and the fill in the rest, so jpeg(4) is
// FF D8 'j' 'j'. Sizes 0 and 1 have no room for the marker and skip it. A different fill lets a
// test tell which of two writes it reads back.
Bytes jpeg(std::size_t size, char fill = 'j') {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(size, static_cast<std::uint8_t>(fill));
  if (size >= 2) (*bytes)[0] = 0xFF, (*bytes)[1] = 0xD8;
  return bytes;
}

std::string text(const Bytes& b) { return std::string(b->begin(), b->end()); }

// gtest builds a new fixture for each test, so the folder starts empty each time. The vault key is
// static state that outlives the fixture, so it is reset by hand before and unloaded after; a test
// that wants encryption calls with_key() itself.
struct Thumbnails : ::testing::Test {
  void SetUp() override { vault::VaultKey::set_for_testing(std::nullopt); }
  void TearDown() override { vault::VaultKey::unload_for_testing(); }
  void with_key() {
    vault::Key key{};
    key[3] = 7;
    vault::VaultKey::set_for_testing(key);
  }
  void write(std::string_view profile, std::string_view url, Bytes bytes) {
    // Called directly, not on a thread of its own, so a test can look at the folder as soon as
    // this returns.
    writer_thread({folder.path(), std::string(profile), std::string(url), std::move(bytes)});
  }
  std::size_t files() const {
    std::size_t n = 0;
    // Counts every directory entry whatever its name, so leftover temporary files are included.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder.path())) ++n;
    return n;
  }
  testing::TempDir folder;
};

TEST_F(Thumbnails, NamesAndEligibleAddresses) {
  const fs::path p = file_path("/t", "default", "https://example.com/");
  // Pins the exact name used without a key: two runs of 64 hex digits, the first being
  // profile_key(). If the naming changed, pictures already stored would no longer be found.
  EXPECT_EQ(p.filename().string(),
            "6f72552e47c23ce1b91736b4b92136835b2cf8b503f038d5ed7bf1dff4087651-"
            "fb0e9d42ab06c09661dc9ea58d5bca19f27e46e636ad7460e4ebece9cd06a2d4.jpg");
  EXPECT_TRUE(p.filename().string().starts_with(profile_key("default") + "-"));
  EXPECT_NE(file_path("/t", "work", "https://example.com/"), p);
  with_key();
  EXPECT_NE(file_path("/t", "default", "https://example.com/"), p);
  // 64 + 1 + 64 + 4 = 133: a key changes the digits but not the length.
  EXPECT_EQ(file_path("/t", "default", "https://example.com/").filename().string().size(), 133u);

  // The host talvo.localhost is refused whether a slash, a fragment or nothing follows it, yet
  // talvo.localhost.example is accepted, so a bare prefix comparison would not do.
  const std::pair<std::string_view, bool> cases[] = {
      {"https://example.com/", true},       {"http://example.com/a?b", true},
      {"https://talvo.localhost", false},   {"https://talvo.localhost/newtab", false},
      {"https://talvo.localhost#x", false}, {"https://talvo.localhost.example/", true},
      {"file:///home/a.html", false},       {"httpx://example.com/", false},
      {"talvo://settings", false},          {"about:blank", false},
  };
  for (const auto& [url, eligible] : cases) EXPECT_EQ(is_eligible(url), eligible) << url;
}

TEST_F(Thumbnails, WrittenAndReadBackWithAndWithoutKey) {
  write("default", "https://a.example/", jpeg(100));
  const fs::path plain = file_path(folder.path(), "default", "https://a.example/");
  // Without a key the file is the picture itself.
  EXPECT_EQ(*files::read_all(plain), text(jpeg(100)));
  EXPECT_EQ(read(folder.path(), "default", "https://a.example/"), text(jpeg(100)));

  with_key();
  // The key is part of the name, so this creates a second file beside the plain one instead of
  // replacing it.
  write("default", "https://a.example/", jpeg(50, 'k'));
  const fs::path keyed = file_path(folder.path(), "default", "https://a.example/");
  EXPECT_TRUE(vault::is_encrypted(*files::read_all(keyed)));
  EXPECT_EQ(read(folder.path(), "default", "https://a.example/"), text(jpeg(50, 'k')));
  EXPECT_EQ(read(folder.path(), "work", "https://a.example/"), std::nullopt);

  // Another key cannot read it, and the file stays.
  vault::Key other{};
  other[0] = 9;
  vault::VaultKey::set_for_testing(other);
  // The new key also leads to a new name. Without this copy read() would find no file at all, and
  // the test would not show that decryption under the wrong key yields nothing.
  fs::copy_file(keyed, file_path(folder.path(), "default", "https://a.example/"));
  EXPECT_EQ(read(folder.path(), "default", "https://a.example/"), std::nullopt);
  EXPECT_TRUE(fs::exists(file_path(folder.path(), "default", "https://a.example/")));
}

TEST_F(Thumbnails, SizesAndAddressesNeverWritten) {
  // Of these five writes only the first leaves a file: exactly kMaxWriteBytes is still allowed,
  // one byte more is not.
  write("default", "https://big.example/", jpeg(kMaxWriteBytes));
  write("default", "https://bigger.example/", jpeg(kMaxWriteBytes + 1));
  write("default", "https://empty.example/", jpeg(0));
  write("default", "https://talvo.localhost/newtab", jpeg(10));
  write("default", "file:///a.html", jpeg(10));
  EXPECT_EQ(files(), 1u);
  EXPECT_EQ(read(folder.path(), "default", "https://big.example/")->size(), kMaxWriteBytes);
  EXPECT_EQ(read(folder.path(), "default", "https://talvo.localhost/newtab"), std::nullopt);
}

TEST_F(Thumbnails, PruneKeepsTheNewestCountingTemporaryFiles) {
  // Picture i is dated base + (i + 10) seconds, from +10 to +159. An hour in the past keeps them
  // all older than the picture written last, which has the current time.
  const auto base = fs::file_time_type::clock::now() - 1h;
  for (int i = 0; i < 150; ++i) {
    const std::string url = "https://s" + std::to_string(i) + ".example/";
    write("default", url, jpeg(10));
    fs::last_write_time(file_path(folder.path(), "default", url), base + std::chrono::seconds(i + 10));
  }
  // An unfinished write, older than every picture but one.
  const fs::path tmp = folder / "left.tmp";
  ASSERT_TRUE(files::write_all(tmp, "x"));
  fs::last_write_time(tmp, base + 5s);
  const fs::path oldest = file_path(folder.path(), "default", "https://s0.example/");
  fs::last_write_time(oldest, base);
  ASSERT_EQ(files(), 151u);

  // This makes 152 entries, and pruning brings them down to 150 by removing the two oldest: s0 at
  // base and the temporary file at +5. s1 at +11 is the oldest survivor.
  write("default", "https://new.example/", jpeg(10));
  EXPECT_EQ(files(), 150u);
  EXPECT_FALSE(fs::exists(oldest));
  EXPECT_FALSE(fs::exists(tmp));
  EXPECT_TRUE(fs::exists(file_path(folder.path(), "default", "https://new.example/")));
  EXPECT_TRUE(fs::exists(file_path(folder.path(), "default", "https://s1.example/")));
}

TEST_F(Thumbnails, AgeOnRead) {
  const auto now = fs::file_time_type::clock::now();
  // The limit lies between 29 and 31 days, and an expired file is deleted by the read itself. The
  // age of -48h gives a date in the future, as after a clock change, and such a file is kept.
  const std::pair<std::chrono::hours, bool> cases[] = {{29 * 24h, true}, {31 * 24h, false}, {-48h, true}};
  for (const auto& [age, kept] : cases) {
    write("default", "https://a.example/", jpeg(10));
    const fs::path p = file_path(folder.path(), "default", "https://a.example/");
    fs::last_write_time(p, now - age);
    EXPECT_EQ(read(folder.path(), "default", "https://a.example/").has_value(), kept) << age.count();
    EXPECT_EQ(fs::exists(p), kept) << age.count();
  }
}

TEST_F(Thumbnails, ReadsOnlyRegularFilesInPlace) {
  const fs::path target = file_path(folder.path(), "default", "https://a.example/");
  const fs::path elsewhere = folder / "elsewhere.bin";
  ASSERT_TRUE(files::write_all(elsewhere, text(jpeg(10))));
  // The link points to a picture that would be readable in place, so the empty result comes from
  // refusing the link.
  fs::create_symlink(elsewhere, target);
  EXPECT_EQ(read(folder.path(), "default", "https://a.example/"), std::nullopt);
  fs::remove(target);
  // Opening a FIFO for reading normally blocks until a writer appears; a read() that did so would
  // hang here instead of failing.
  ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
  EXPECT_EQ(read(folder.path(), "default", "https://a.example/"), std::nullopt);
  fs::remove(target);
  ASSERT_TRUE(files::write_all(target, std::string(kMaxReadBytes + 1, 'x')));
  EXPECT_EQ(read(folder.path(), "default", "https://a.example/"), std::nullopt);
}

TEST_F(Thumbnails, DeletingOneProfileLeavesTheOther) {
  write("default", "https://a.example/", jpeg(10));
  // The same address under two profiles gives two files, since the profile is part of the name.
  write("work", "https://a.example/", jpeg(10));
  EXPECT_EQ(files(), 2u);
  EXPECT_TRUE(delete_profile(folder.path(), "default"));
  EXPECT_EQ(read(folder.path(), "default", "https://a.example/"), std::nullopt);
  EXPECT_TRUE(read(folder.path(), "work", "https://a.example/").has_value());
  EXPECT_TRUE(delete_profile(folder.path() / "missing", "work"));  // no folder: nothing to do
}

}  // namespace
}  // namespace talvo_browser::core::thumbnails
