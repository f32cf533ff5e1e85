#pragma once
// Other browsers' profiles made by the tests: Chromium-style bookmark files, Local State and
// History databases, Firefox's profiles.ini and places.sqlite, under a temporary root.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/bookmarks/bookmarks.h"
#include "core/json/value.h"
#include "test_support.h"

namespace talvo_browser::core::importer::testing {

namespace fs = std::filesystem;
using talvo_browser::testing::write_file;

// A database file for the test to fill; closed when the object goes.
class Db {
 public:
  explicit Db(const fs::path& path) {
    fs::create_directories(path.parent_path());
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
  }
  ~Db() { sqlite3_close(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  void exec(const std::string& sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << message;
  }

 private:
  sqlite3* db_ = nullptr;
};

// "title" for a link, "title[…]" for a folder with its entries inside.
inline std::string outline(const std::vector<bookmarks::Bookmark>& nodes) {
  std::string out;
  for (const bookmarks::Bookmark& n : nodes) {
    if (!out.empty()) out += ", ";
    out += n.title;
    if (n.is_folder()) out += "[" + outline(n.children) + "]";
  }
  return out;
}

// The entries of a folder (the import copies' temporary folder in the tests).
inline std::size_t entries(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

inline void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  write_file(file, "x");
}

inline json::Value link(const std::string& name, const std::string& url) {
  return json::Value{{"type", "url"}, {"name", name}, {"url", url}};
}
inline json::Value folder(const std::string& name, json::Value children = json::Value::array()) {
  return json::Value{{"type", "folder"}, {"name", name}, {"children", std::move(children)}};
}

// A bookmark file with these roots (missing ones left out).
inline void write_chromium_bookmarks(const fs::path& file, json::Value bar, json::Value other = folder("Other"),
                                     json::Value synced = folder("Mobile")) {
  json::Value doc{{"version", 1},
                  {"roots", {{"bookmark_bar", std::move(bar)}, {"other", std::move(other)},
                             {"synced", std::move(synced)}}}};
  fs::create_directories(file.parent_path());
  write_file(file, doc.dump());
}

struct ChromiumVisit {
  std::string url;
  std::string title;  // "NULL" for a NULL title
  std::int64_t visits = 1;
  std::int64_t time = 0;  // microseconds since 1601
  int hidden = 0;
};

inline std::string sql_text(const std::string& text) {
  if (text == "NULL") return text;
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

inline void write_chromium_history(const fs::path& file, const std::vector<ChromiumVisit>& rows) {
  Db db(file);
  db.exec("CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
          " visit_count INTEGER DEFAULT 0 NOT NULL, typed_count INTEGER DEFAULT 0 NOT NULL,"
          " last_visit_time INTEGER NOT NULL, hidden INTEGER DEFAULT 0 NOT NULL)");
  std::string sql = "BEGIN;";
  for (const auto& r : rows) {
    sql += "INSERT INTO urls (url, title, visit_count, last_visit_time, hidden) VALUES (" + sql_text(r.url) + "," +
           sql_text(r.title) + "," + std::to_string(r.visits) + "," + std::to_string(r.time) + "," +
           std::to_string(r.hidden) + ");";
  }
  db.exec(sql + "COMMIT;");
}

// places.sqlite with its two tables and whatever the test inserts.
inline void write_places(const fs::path& file, const std::string& inserts) {
  Db db(file);
  db.exec("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
          " visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, last_visit_date INTEGER);"
          "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL,"
          " parent INTEGER, position INTEGER, title LONGVARCHAR, guid TEXT);");
  db.exec("BEGIN;" + inserts + "COMMIT;");
}

}  // namespace talvo_browser::core::importer::testing
