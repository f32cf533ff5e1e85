#pragma once
// A database file held in memory in chunks that the images taken of it share: taking an image
// copies no byte, and a chunk is copied only when the database writes to it while an image
// still holds it. So the history's image is taken on the UI thread in microseconds however long
// the history is, and put together, encrypted and written on a worker while the database goes
// on changing.
//
// The file is served to SQLite by a VFS of its own ("talvo-snapshot"); a connection opened on it
// keeps its journal in memory and never creates a file on disk.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/history/sqlite.h"
#include "core/result.h"

namespace talvo_browser::core::history::sqlite {

// A multiple of every SQLite page size, so that a page is never split between two chunks.
inline constexpr std::size_t kChunkBytes = 64 * 1024;
using Chunk = std::array<unsigned char, kChunkBytes>;

// The file's bytes at one instant; unchanged by what the database writes afterwards, and safe
// to read on any thread.
class FileImage {
 public:
  std::uint64_t size() const { return size_; }
  std::string bytes() const;

 private:
  friend class SnapshotFile;
  std::vector<std::shared_ptr<const Chunk>> chunks_;  // null: zeros
  std::uint64_t size_ = 0;
};

// Read and written by one thread at a time (the connection's); images may be read on others.
class SnapshotFile {
 public:
  explicit SnapshotFile(std::string_view content = {});

  FileImage image() const;
  std::uint64_t size() const { return size_; }

  // What a VFS file does, with SQLite's result codes.
  int read(void* out, std::uint64_t n, std::uint64_t offset) const;
  int write(const void* data, std::uint64_t n, std::uint64_t offset);
  int truncate(std::uint64_t size);

 private:
  // The chunk, made or copied so that writing to it changes no image.
  Chunk& own(std::size_t index);
  std::vector<std::shared_ptr<Chunk>> chunks_;
  std::uint64_t size_ = 0;
};

// A connection (flags kOpenFlags) to the database in the file. Until kMemoryJournal has run on
// it (which reads the database, so it fails on a file that holds none) every write fails: no
// journal file can be made.
Result<Connection> open_snapshot_file(std::shared_ptr<SnapshotFile> file);
inline constexpr const char* kMemoryJournal = "PRAGMA journal_mode=MEMORY;";

}  // namespace talvo_browser::core::history::sqlite
