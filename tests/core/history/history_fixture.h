#pragma once
// A data directory of its own, the vault with a test key or without one, and plain SQLite
// files made the way older versions and other programs make them.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/history/database.h"
#include "core/paths/paths.h"
#include "core/vault/vault.h"
#include "test_support.h"

namespace talvo_browser::core::history {

namespace fs = std::filesystem;

inline vault::Key test_key(std::uint8_t fill = 0x5A) {
  vault::Key k;
  k.fill(fill);
  return k;
}

// A file database for the test to fill; closed when the object goes.
class PlainDb {
 public:
  explicit PlainDb(const fs::path& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK); }
  ~PlainDb() { sqlite3_close(db_); }
  PlainDb(const PlainDb&) = delete;
  PlainDb& operator=(const PlainDb&) = delete;
  void exec(const std::string& sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << message;
  }
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

inline constexpr const char* kPlainSchema =
    "CREATE TABLE urls (url TEXT PRIMARY KEY, title TEXT NOT NULL DEFAULT '',"
    " visit_count INTEGER NOT NULL DEFAULT 0, last_visit INTEGER NOT NULL DEFAULT 0);";

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { vault::VaultKey::set_for_testing(test_key()); }
  void TearDown() override {
    map_.clear();
    vault::VaultKey::unload_for_testing();
  }
  void without_key() { vault::VaultKey::set_for_testing(std::nullopt); }

  fs::path folder() const { return paths::profile_dir(tmp_.path(), "default"); }
  fs::path file(const std::string& name) const { return folder() / name; }
  fs::path encrypted() const { return file("history.talvo"); }
  fs::path legacy() const { return file("history.sqlite"); }
  void put(const std::string& name, const std::string& bytes) const {
    fs::create_directories(folder());
    testing::write_file(file(name), bytes);
  }
  std::string read(const std::string& name) const { return testing::read_file(file(name)); }

  HistoryDb& open() {
    HistoryDb* db = open_for_profile(map_, tmp_.path(), "default");
    EXPECT_NE(db, nullptr);
    return *db;
  }
  // As the next start of the program sees the files.
  HistoryDb& reopen() {
    map_.clear();
    return open();
  }
  // Rows as "url|title|visits|last", in address order.
  std::vector<std::string> rows(HistoryDb& db) {
    std::vector<std::string> out;
    auto stmt = db.connection.prepare("SELECT url, title, visit_count, last_visit FROM urls ORDER BY url");
    EXPECT_TRUE(stmt.has_value());
    while (stmt && stmt->step().value_or(false)) {
      out.push_back(stmt->text(0).value_or("?") + "|" + stmt->text(1).value_or("?") + "|" +
                    std::to_string(stmt->integer(2).value_or(-1)) + "|" +
                    std::to_string(stmt->integer(3).value_or(-1)));
    }
    return out;
  }
  void fill_legacy(const std::string& rows_sql) {
    fs::create_directories(folder());
    PlainDb plain(legacy());
    plain.exec(std::string(kPlainSchema) + rows_sql);
  }

  testing::TempDir tmp_;
  HistoryMap map_;
};

}  // namespace talvo_browser::core::history
