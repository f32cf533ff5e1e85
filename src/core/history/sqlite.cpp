/*
 * Wraps SQLite's C handles in owning types and turns its result codes into Result errors. A
 * Connection and the statements it lends own one Shared together, with the database handle and the
 * cache in it. cached() moves a statement out of the cache, and the destructor of CachedStatement
 * clears it and moves it back, so the handle is closed only once the Connection and the last lent
 * statement are gone. A Statement from prepare() finalizes itself and holds just a bare database
 * pointer.
 */
#include "core/history/sqlite.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cstring>
#include <utility>

#include "core/unicode.h"

namespace talvo_browser::core::history::sqlite {
// The header spells the flags as numbers, which spares its users sqlite3.h; the build stops here
// if they differ from SQLite's own.
static_assert(kOpenFlags == (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX));
static_assert(kOpenExistingFlags == (SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX));

namespace {

// sqlite3_open_v2 leaves a null handle when it cannot allocate one.
Error error_of(sqlite3* db) { return Error(db ? sqlite3_errmsg(db) : "out of memory"); }

std::string_view type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "integer";
    case SQLITE_FLOAT: return "real";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "blob";
    default: return "null";
  }
}

}  // namespace

struct CachedStatement::Shared {
  sqlite3* db = nullptr;
  // Most recently used first.
  std::list<std::pair<std::string, Statement>> cache;

  ~Shared() {
    // Members are destroyed only after this body, so without the clear the cached statements would
    // still be open at the close.
    cache.clear();
    // The _v2 close also copes with a statement still held by a caller.
    sqlite3_close_v2(db);
  }

  void give_back(std::string sql, Statement stmt) {
    for (const auto& entry : cache) {
      // Returning here drops stmt, which finalizes the extra copy.
      if (entry.first == sql) return;  // a second copy, lent while the first was out
    }
    cache.emplace_front(std::move(sql), std::move(stmt));
    // With 16 kept, a seventeenth pushes out the one returned longest ago.
    if (cache.size() > kCacheSize) cache.pop_back();
  }
};

// ---- Statement

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), db_(std::exchange(other.db_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  // Moving onto itself would otherwise finalize the statement and then keep the dead pointer.
  // Finalizing null does nothing, so an emptied target needs no test.
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Result<void> Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the view may end before step(). A
  // view with null data() binds NULL, not empty text.
  if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
    return std::unexpected(error_of(db_));
  }
  return {};
}

Result<void> Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return std::unexpected(error_of(db_));
  return {};
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(error_of(db_));
}

Result<void> Statement::run() {
  while (true) {
    auto row = step();
    if (!row) return std::unexpected(std::move(row).error());
    if (!*row) return {};
  }
}

void Statement::clear() {
  // The reset only repeats an error that step() has already returned, so its result is dropped.
  // Bound values survive a reset and need the second call.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Error Statement::column_error(int column, std::string_view wanted) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return Error(fmt::format("column {} ({}) holds {}, not {}", column, name ? name : "?",
                           type_name(sqlite3_column_type(stmt_, column)), wanted));
}

Result<std::string> Statement::text(int column) const {
  // Checked first because sqlite3_column_text would convert a number to text instead of failing.
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return std::unexpected(column_error(column, "text"));
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // The length is asked for after the text, so it counts the UTF-8 bytes just fetched, and zero
  // bytes inside the text are kept.
  std::string_view view(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  // Imported rows may hold any bytes; a page message must stay writable.
  if (unicode::is_valid_utf8(view)) return std::string(view);
  return unicode::lossy_utf8(view);
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Result<std::int64_t> Statement::integer(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) {
    return std::unexpected(column_error(column, "an integer"));
  }
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

// ---- CachedStatement

CachedStatement::CachedStatement(CachedStatement&& other) noexcept
    : owner_(std::move(other.owner_)), sql_(std::move(other.sql_)), stmt_(std::move(other.stmt_)) {}

CachedStatement::~CachedStatement() {
  // A moved-from object has no owner and gives nothing back.
  if (!owner_ || !stmt_.handle()) return;
  // Cleared before it returns, so the next borrower meets no old values and an unfinished read
  // does not stay open in the cache.
  stmt_.clear();
  owner_->give_back(std::move(sql_), std::move(stmt_));
}

// ---- Connection

Result<Connection> Connection::open(const std::string& filename, int flags, const char* vfs) {
  auto shared = std::make_shared<Shared>();
  int rc = sqlite3_open_v2(filename.c_str(), &shared->db, flags, vfs);
  // A failed open can still leave a handle; the destructor of Shared closes it after the message
  // has been read.
  if (rc != SQLITE_OK) return std::unexpected(error_of(shared->db));
  sqlite3* db = shared->db;
  sqlite3_extended_result_codes(db, 1);
  // The image comes from a file that anyone with access to the folder could have replaced:
  // nothing in it may run code or be trusted to be well formed.
  const int off[] = {SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_VIEW, SQLITE_DBCONFIG_TRUSTED_SCHEMA,
                     SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION};
  for (int option : off) {
    if (sqlite3_db_config(db, option, 0, nullptr) != SQLITE_OK) return std::unexpected(error_of(db));
  }
  if (sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK) {
    return std::unexpected(error_of(db));
  }
  return Connection(std::move(shared));
}

Connection::~Connection() = default;

Result<void> Connection::exec(const char* sql) {
  if (sqlite3_exec(shared_->db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return std::unexpected(last_error());
  }
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(shared_->db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                              &stmt, &tail);
  if (rc != SQLITE_OK) return std::unexpected(last_error());
  // Text holding only spaces or comments compiles without error to no statement at all.
  if (!stmt) return std::unexpected(Error("empty statement"));
  return Statement(stmt, shared_->db);
}

Result<CachedStatement> Connection::cached(std::string_view sql) {
  auto& cache = shared_->cache;
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->first == sql) {
      // The entry leaves the cache while it is lent, so asking for the same text again meanwhile
      // prepares a second copy. The key moves along, as give_back needs it.
      CachedStatement lent(shared_, std::move(it->first), std::move(it->second));
      cache.erase(it);
      return lent;
    }
  }
  auto stmt = prepare(sql);
  if (!stmt) return std::unexpected(std::move(stmt).error());
  return CachedStatement(shared_, std::string(sql), std::move(*stmt));
}

Result<std::string> Connection::serialize() {
  sqlite3_int64 size = 0;
  unsigned char* copy = sqlite3_serialize(shared_->db, "main", &size, 0);
  if (!copy) return std::unexpected(Error(""));
  std::string image(reinterpret_cast<const char*>(copy), static_cast<std::size_t>(size));
  // SQLite allocated the copy, so it must be released with SQLite's own function.
  sqlite3_free(copy);
  return image;
}

std::int64_t Connection::changes() const { return sqlite3_changes64(shared_->db); }

// Autocommit is off from BEGIN until the commit or rollback.
bool Connection::in_transaction() const { return sqlite3_get_autocommit(shared_->db) == 0; }

Error Connection::last_error() const { return error_of(shared_->db); }

sqlite3* Connection::handle() const { return shared_->db; }

}  // namespace talvo_browser::core::history::sqlite
