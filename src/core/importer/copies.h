#pragma once
// Another browser's databases are read only from copies: the file with its write-ahead log
// and shared-memory companions, copied into a fresh private folder that goes again, with
// everything in it, once the reading ends. The other browser's own files are only ever
// opened for reading.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/history/sqlite.h"
#include "core/result.h"

namespace talvo_browser::core::importer {

namespace fs = std::filesystem;

// A database larger than this is not copied: the history store refuses such a file too.
inline constexpr std::uintmax_t kMaxDatabaseBytes = std::uintmax_t{1} << 30;

struct DatabaseCopy {
  fs::path dir;       // the temporary folder, removed by whoever reads the copy
  fs::path database;  // the copied database inside it
};

// Copies the database into a new folder of core::paths::import_temp_dir; its "-wal" and
// "-shm" companions follow when they can (they are often missing). The folder is removed
// again when the database itself cannot be copied.
Result<DatabaseCopy> copy_database(const fs::path& source);

// A copy opened for reading: the connection closes before the folder is removed, on every
// path, when this goes.
class OpenCopy {
 public:
  OpenCopy(const OpenCopy&) = delete;
  OpenCopy& operator=(const OpenCopy&) = delete;
  OpenCopy(OpenCopy&& other) noexcept;
  OpenCopy& operator=(OpenCopy&&) = delete;
  ~OpenCopy();

  // Copies the database and opens the copy (read-write, never created, no mutex, the
  // history store's defensive settings).
  static Result<OpenCopy> of(const fs::path& source);

  history::sqlite::Connection& connection() { return *connection_; }

 private:
  OpenCopy(fs::path dir, history::sqlite::Connection connection);
  fs::path dir_;
  std::optional<history::sqlite::Connection> connection_;
};

// Removes the folder with its content; a failure is ignored.
void remove_copy_dir(const fs::path& dir);

}  // namespace talvo_browser::core::importer
