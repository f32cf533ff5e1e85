#pragma once
// A thin owning layer over SQLite for the history: a connection, its prepared statements and
// a small cache of them keyed by their text. Every value reaches SQL through a bound
// parameter; the texts handed to prepare are the program's own, never built from input.
// Errors carry SQLite's own message.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace talvo_browser::core::history::sqlite {

// The flags of every connection here: read-write, create, URI names, no mutex (0x8046).
inline constexpr int kOpenFlags = 0x8046;
// The flags for a file that must already be there: read-write, no mutex (0x8002).
inline constexpr int kOpenExistingFlags = 0x8002;
// Prepared statements kept per connection.
inline constexpr std::size_t kCacheSize = 16;

class Connection;

// One prepared statement. Bind indexes start at 1, column indexes at 0.
class Statement {
 public:
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  ~Statement();

  Result<void> bind(int index, std::string_view text);
  Result<void> bind(int index, std::int64_t value);

  // True when a row is ready, false when the statement has run to its end.
  Result<bool> step();
  // Steps to the end, for statements that return no rows.
  Result<void> run();
  // Back to the start with no value bound.
  void clear();

  // The column as text (ill-formed UTF-8 replaced by U+FFFD); an error for a column that
  // does not hold text.
  Result<std::string> text(int column) const;
  // Whether the column holds NULL.
  bool is_null(int column) const;
  // The column as a 64-bit integer; an error for a column that does not hold an integer.
  Result<std::int64_t> integer(int column) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  friend class Connection;
  Statement(sqlite3_stmt* stmt, sqlite3* db) : stmt_(stmt), db_(db) {}
  Error column_error(int column, std::string_view wanted) const;
  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
};

// A statement lent out by the cache. Going out of scope it is reset, its values unbound,
// and it returns to the cache.
class CachedStatement {
 public:
  CachedStatement(const CachedStatement&) = delete;
  CachedStatement& operator=(const CachedStatement&) = delete;
  CachedStatement(CachedStatement&& other) noexcept;
  CachedStatement& operator=(CachedStatement&&) = delete;
  ~CachedStatement();

  Statement* operator->() { return &stmt_; }
  Statement& operator*() { return stmt_; }

 private:
  friend class Connection;
  struct Shared;
  CachedStatement(std::shared_ptr<Shared> owner, std::string sql, Statement stmt)
      : owner_(std::move(owner)), sql_(std::move(sql)), stmt_(std::move(stmt)) {}
  std::shared_ptr<Shared> owner_;
  std::string sql_;
  Statement stmt_;
};

class Connection {
 public:
  // sqlite3_open_v2 with these flags (and the VFS of that name; none: the system's). The
  // connection is defensive: no triggers, no views, the schema of a loaded file is not trusted,
  // and writes that could corrupt it are refused.
  static Result<Connection> open(const std::string& filename, int flags = kOpenFlags, const char* vfs = nullptr);

  Connection(Connection&&) noexcept = default;
  Connection& operator=(Connection&&) noexcept = default;
  ~Connection();

  // Runs a batch of the program's own statements.
  Result<void> exec(const char* sql);
  // A statement for this text from the cache, prepared on first use; the least recently
  // used one goes when the cache is full.
  Result<CachedStatement> cached(std::string_view sql);
  // A statement of its own, not kept.
  Result<Statement> prepare(std::string_view sql);

  // A copy of the "main" database as a file image, or nothing when SQLite cannot make one.
  Result<std::string> serialize();

  // Rows changed by the last statement.
  std::int64_t changes() const;
  bool in_transaction() const;

  // SQLite's message for the last failure on this connection.
  Error last_error() const;
  sqlite3* handle() const;

 private:
  using Shared = CachedStatement::Shared;
  explicit Connection(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

}  // namespace talvo_browser::core::history::sqlite
