/*
 * Copies a SQLite database and its companions into a temporary folder and ties that folder's life
 * to an open connection. OpenCopy::of calls copy_database and opens the result; until an OpenCopy
 * exists, the error paths remove the folder themselves, and afterwards the destructor does.
 */
#include "core/importer/copies.h"

#include <string>
#include <system_error>
#include <utility>

#include "core/files.h"
#include "core/paths/paths.h"

namespace talvo_browser::core::importer {

void remove_copy_dir(const fs::path& dir) {
  if (dir.empty()) return;
  std::error_code ec;
  fs::remove_all(dir, ec);
}

Result<DatabaseCopy> copy_database(const fs::path& source) {
  fs::path dir = TRY(paths::import_temp_dir());
  if (!source.has_filename()) {
    remove_copy_dir(dir);
    return fail("không có tên tệp: " + source.string());
  }
  fs::path target = dir / source.filename();
  if (auto copied = files::copy_regular(source, target, kMaxDatabaseBytes); !copied) {
    remove_copy_dir(dir);
    return std::unexpected(std::move(copied).error());
  }
  // The suffix goes onto the whole file name, places.sqlite becoming places.sqlite-wal, because
  // SQLite looks for the companions under the copied database's own name.
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path from = source;
    from += suffix;
    fs::path to = target;
    to += suffix;
    (void)files::copy_regular(from, to, kMaxDatabaseBytes);
  }
  return DatabaseCopy{std::move(dir), std::move(target)};
}

OpenCopy::OpenCopy(fs::path dir, history::sqlite::Connection connection)
    : dir_(std::move(dir)), connection_(std::move(connection)) {}

// exchange empties the source: a plain move would leave its optional engaged, and a path left
// behind would let its destructor delete the folder now owned here.
OpenCopy::OpenCopy(OpenCopy&& other) noexcept
    : dir_(std::exchange(other.dir_, fs::path())), connection_(std::exchange(other.connection_, std::nullopt)) {}

OpenCopy::~OpenCopy() {
  connection_.reset();
  remove_copy_dir(dir_);
}

Result<OpenCopy> OpenCopy::of(const fs::path& source) {
  DatabaseCopy copy = TRY(copy_database(source));
  auto connection = history::sqlite::Connection::open(copy.database.string(), history::sqlite::kOpenExistingFlags);
  if (!connection) {
    remove_copy_dir(copy.dir);
    return std::unexpected(std::move(connection).error());
  }
  return OpenCopy(std::move(copy.dir), std::move(*connection));
}

}  // namespace talvo_browser::core::importer
