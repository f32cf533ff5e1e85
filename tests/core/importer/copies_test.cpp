/*
 * Checks that a database is copied into a folder of its own before anything reads it, and that the
 * folder does not outlive its use. The fixture points TMPDIR at an empty temporary folder, so
 * leftovers() counts the copies that still exist. The first two tests call copy_database on its
 * own; the last goes through OpenCopy, which ties the folder to an object's lifetime.
 */
#include "core/importer/copies.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "importer_fixture.h"
#include "scoped_env.h"
#include "test_support.h"

namespace talvo_browser::core::importer {
namespace {

using talvo_browser::testing::read_file;
using talvo_browser::testing::ScopedEnv;
using talvo_browser::testing::TempDir;
using talvo_browser::testing::write_file;

class DatabaseCopies : public ::testing::Test {
 protected:
  std::size_t leftovers() const { return testing::entries(tmp_.path()); }
  static unsigned mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // The mask drops the file type bits, so folders and files compare by permissions alone.
    return st.st_mode & 0777;
  }
  TempDir source_;
  TempDir tmp_;
  // Must stay below tmp_: members are initialised in order of declaration, and this one needs the
  // path of tmp_.
  ScopedEnv tmpdir_{"TMPDIR", tmp_.path().string()};
};

TEST_F(DatabaseCopies, TheDatabaseAndItsCompanionsInAPrivateFolder) {
  write_file(source_ / "places.sqlite", "main");
  write_file(source_ / "places.sqlite-wal", "wal");
  auto copy = copy_database(source_ / "places.sqlite");
  ASSERT_TRUE(copy.has_value()) << copy.error().chain_form();
  EXPECT_EQ(copy->dir.parent_path(), tmp_.path());
  EXPECT_TRUE(copy->dir.filename().string().starts_with("talvo-import-"));
  EXPECT_EQ(copy->database, copy->dir / "places.sqlite");
  EXPECT_EQ(read_file(copy->database), "main");
  EXPECT_EQ(read_file(copy->dir / "places.sqlite-wal"), "wal");
  EXPECT_FALSE(fs::exists(copy->dir / "places.sqlite-shm")) << "a missing companion is no error";
  EXPECT_EQ(mode(copy->dir), 0700u);
  EXPECT_EQ(mode(copy->database), 0600u);
  remove_copy_dir(copy->dir);
  EXPECT_EQ(leftovers(), 0u);
  EXPECT_EQ(read_file(source_ / "places.sqlite"), "main") << "the source stays as it was";
}

TEST_F(DatabaseCopies, OnlyARegularFileWithinTheCapIsCopied) {
  auto missing = copy_database(source_ / "History");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().chain_form(), "No such file or directory (os error 2)");
  for (const auto& impostor : talvo_browser::testing::impostors(kMaxDatabaseBytes)) {
    SCOPED_TRACE(impostor.what);
    TempDir folder;
    impostor.make(folder / "History");
    EXPECT_FALSE(copy_database(folder / "History").has_value());
  }
  EXPECT_EQ(leftovers(), 0u) << "a failed copy takes its folder with it";
}

TEST_F(DatabaseCopies, AnOpenCopyGoesWithItsFolder) {
  EXPECT_FALSE(OpenCopy::of(source_ / "History").has_value());
  write_file(source_ / "History", "not a database at all, but longer than a header would be......");
  {
    auto open = OpenCopy::of(source_ / "History");
    ASSERT_TRUE(open.has_value()) << "SQLite opens lazily; the statement finds the fault";
    // Preparing a query on sqlite_master makes SQLite read the schema from the file, which is
    // where the bad content shows.
    auto stmt = open->connection().prepare("SELECT 1 FROM sqlite_master");
    EXPECT_FALSE(stmt.has_value());
    // The failed statement does not end the copy; its folder goes only when open leaves the block.
    EXPECT_EQ(leftovers(), 1u);
  }
  EXPECT_EQ(leftovers(), 0u);
}

}  // namespace
}  // namespace talvo_browser::core::importer
