/*
 * Stores a database as a row of shared chunks and lets SQLite work on it through callbacks of its
 * own. open_snapshot_file puts the file in a registry under a fresh name, opens a connection by
 * that name and takes the entry out again; in between, open_file finds the name and gives SQLite's
 * file object its own shared_ptr. From then on SQLite's reads, writes and truncations pass through
 * the small callbacks to SnapshotFile, which replaces a chunk by a copy before changing it when an
 * image holds it too. The registry is shared by all connections, so registry_lock guards it.
 */
#include "core/history/snapshot_file.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace talvo_browser::core::history::sqlite {

// ---- The file

std::string FileImage::bytes() const {
  // Starting from zeros, a null chunk needs no copy. The last chunk is clipped to the size: with
  // size_ 70,000 the second chunk, at 65,536, gives 4,464 bytes.
  std::string out(size_, '\0');
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    const std::uint64_t at = std::uint64_t{i} * kChunkBytes;
    if (!chunks_[i] || at >= size_) continue;
    std::memcpy(out.data() + at, chunks_[i]->data(), std::min<std::uint64_t>(kChunkBytes, size_ - at));
  }
  return out;
}

SnapshotFile::SnapshotFile(std::string_view content) {
  if (!content.empty()) (void)write(content.data(), content.size(), 0);
}

FileImage SnapshotFile::image() const {
  FileImage image;
  // Copies pointers only. Each copy raises a chunk's use_count, which is how own() knows to leave
  // that chunk alone.
  image.chunks_.assign(chunks_.begin(), chunks_.end());
  image.size_ = size_;
  return image;
}

Chunk& SnapshotFile::own(std::size_t index) {
  if (index >= chunks_.size()) chunks_.resize(index + 1);
  // A new chunk starts as zeros, since make_shared value-initializes the array. A count of 1
  // cannot rise meanwhile: new holders come from image(), which must run on the same thread as the
  // writes.
  std::shared_ptr<Chunk>& chunk = chunks_[index];
  if (!chunk) {
    chunk = std::make_shared<Chunk>();
  } else if (chunk.use_count() > 1) {
    chunk = std::make_shared<Chunk>(*chunk);
  } else {
    // The last image that held it is gone: what its reader did comes before this write.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  return *chunk;
}

int SnapshotFile::read(void* out, std::uint64_t n, std::uint64_t offset) const {
  auto* to = static_cast<unsigned char*>(out);
  // Size 4,096, offset 4,000 and n 200 give end 4,096: 96 bytes are copied and 104 zeroed below. A
  // read at or past the end gets end == offset, so the loop is skipped.
  const std::uint64_t end = offset < size_ ? std::min(size_, offset + n) : offset;
  for (std::uint64_t at = offset; at < end;) {
    const std::size_t index = at / kChunkBytes;
    const std::size_t within = at % kChunkBytes;
    const std::uint64_t len = std::min<std::uint64_t>(kChunkBytes - within, end - at);
    if (index < chunks_.size() && chunks_[index]) {
      std::memcpy(to + (at - offset), chunks_[index]->data() + within, len);
    } else {
      // A hole: truncate can raise size_ without making chunks.
      std::memset(to + (at - offset), 0, len);
    }
    at += len;
  }
  if (end - offset < n) {
    // SQLite requires the missing tail to be zeroed along with this code; stale bytes left there
    // could end up corrupting the database.
    std::memset(to + (end - offset), 0, n - (end - offset));
    return SQLITE_IOERR_SHORT_READ;
  }
  return SQLITE_OK;
}

int SnapshotFile::write(const void* data, std::uint64_t n, std::uint64_t offset) {
  const auto* from = static_cast<const unsigned char*>(data);
  try {
    // Splits at chunk borders: 100 bytes at offset 65,500 go as 36 into chunk 0 and 64 into chunk
    // 1.
    for (std::uint64_t at = offset; at < offset + n;) {
      const std::size_t within = at % kChunkBytes;
      const std::uint64_t len = std::min<std::uint64_t>(kChunkBytes - within, offset + n - at);
      std::memcpy(own(at / kChunkBytes).data() + within, from + (at - offset), len);
      at += len;
    }
  } catch (const std::bad_alloc&) {
    // An exception must not pass through SQLite's C code, so it becomes a result code.
    return SQLITE_IOERR_NOMEM;
  }
  size_ = std::max(size_, offset + n);
  return SQLITE_OK;
}

int SnapshotFile::truncate(std::uint64_t size) {
  if (size >= size_) {
    size_ = size;  // the bytes past the old end read as zeros
    return SQLITE_OK;
  }
  // Bytes past the end stay zero, so that growing again reads zeros there.
  chunks_.resize((size + kChunkBytes - 1) / kChunkBytes);
  // Cutting to 70,000 keeps two chunks and zeroes the second from byte 4,464. At a chunk border
  // nothing is left to zero, and for size 0 the first test also keeps back() off an empty vector.
  if (const std::size_t within = size % kChunkBytes; within != 0 && chunks_.back()) {
    try {
      // An image may still hold this chunk; zeroing it in place would change the image.
      Chunk& last = own(chunks_.size() - 1);
      std::memset(last.data() + within, 0, kChunkBytes - within);
    } catch (const std::bad_alloc&) {
      return SQLITE_IOERR_NOMEM;
    }
  }
  size_ = size;
  return SQLITE_OK;
}

// ---- The VFS

namespace {

constexpr const char* kVfsName = "talvo-snapshot";

// SQLite allocates this as raw memory and knows only base, which must stay first for the casts to
// work. No constructor or destructor runs on it, so the shared_ptr lives on the heap: open_file
// makes it, close_file deletes it.
struct OpenFile {
  sqlite3_file base;
  std::shared_ptr<SnapshotFile>* file;
};

SnapshotFile& file_of(sqlite3_file* f) { return **reinterpret_cast<OpenFile*>(f)->file; }

// The files waiting for their connection's open, by name.
std::mutex registry_lock;
std::map<std::string, std::shared_ptr<SnapshotFile>, std::less<>> registry;

// Null asks for the default VFS. register_vfs does not make this one the default, so forwarded
// calls do not come back here.
sqlite3_vfs* base_vfs() { return sqlite3_vfs_find(nullptr); }

int close_file(sqlite3_file* f) {
  delete reinterpret_cast<OpenFile*>(f)->file;
  return SQLITE_OK;
}
int read_file(sqlite3_file* f, void* out, int n, sqlite3_int64 offset) {
  // A negative value would turn into a huge one in the casts below.
  if (n < 0 || offset < 0) return SQLITE_IOERR_READ;
  return file_of(f).read(out, static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(offset));
}
int write_file(sqlite3_file* f, const void* data, int n, sqlite3_int64 offset) {
  if (n < 0 || offset < 0) return SQLITE_IOERR_WRITE;
  return file_of(f).write(data, static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(offset));
}
int truncate_file(sqlite3_file* f, sqlite3_int64 size) {
  if (size < 0) return SQLITE_IOERR_TRUNCATE;
  return file_of(f).truncate(static_cast<std::uint64_t>(size));
}
int sync_file(sqlite3_file*, int) { return SQLITE_OK; }
int file_size(sqlite3_file* f, sqlite3_int64* size) {
  *size = static_cast<sqlite3_int64>(file_of(f).size());
  return SQLITE_OK;
}
// One connection per file: there is nobody to share it with.
int lock_file(sqlite3_file*, int) { return SQLITE_OK; }
int check_reserved(sqlite3_file*, int* out) {
  *out = 0;
  return SQLITE_OK;
}
// The answer for an unhandled opcode; SQLite then carries on with its default.
int file_control(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int sector_size(sqlite3_file*) { return 1024; }
int device_characteristics(sqlite3_file*) {
  return SQLITE_IOCAP_ATOMIC | SQLITE_IOCAP_POWERSAFE_OVERWRITE | SQLITE_IOCAP_SAFE_APPEND | SQLITE_IOCAP_SEQUENTIAL;
}

const sqlite3_io_methods kMethods = [] {
  sqlite3_io_methods m{};
  // Version 1 has no shared-memory methods, which SQLite would need for a write-ahead log used by
  // several connections.
  m.iVersion = 1;
  m.xClose = close_file;
  m.xRead = read_file;
  m.xWrite = write_file;
  m.xTruncate = truncate_file;
  m.xSync = sync_file;
  m.xFileSize = file_size;
  m.xLock = lock_file;
  m.xUnlock = lock_file;
  m.xCheckReservedLock = check_reserved;
  m.xFileControl = file_control;
  m.xSectorSize = sector_size;
  m.xDeviceCharacteristics = device_characteristics;
  return m;
}();

int open_file(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out_flags) {
  // After a failed open SQLite calls xClose only if pMethods is set, so it stays null until there
  // is a held pointer to delete.
  f->pMethods = nullptr;
  // Temporary files go to the system's VFS; a journal or log of the database is never made
  // (the connection keeps its journal in memory).
  if ((flags & SQLITE_OPEN_MAIN_DB) == 0) {
    constexpr int kTemporary =
        SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_TRANSIENT_DB;
    if ((flags & kTemporary) == 0) return SQLITE_CANTOPEN;
    // The system's VFS fills f with its own object and methods, so later calls on a temporary file
    // bypass the callbacks above.
    return base_vfs()->xOpen(base_vfs(), name, f, flags, out_flags);
  }
  std::shared_ptr<SnapshotFile> file;
  {
    std::lock_guard lock(registry_lock);
    auto it = name != nullptr ? registry.find(std::string_view(name)) : registry.end();
    if (it == registry.end()) return SQLITE_CANTOPEN;
    // This share keeps the file alive once open_snapshot_file has erased the entry.
    file = it->second;
  }
  auto* held = new (std::nothrow) std::shared_ptr<SnapshotFile>(std::move(file));
  if (held == nullptr) return SQLITE_NOMEM;
  reinterpret_cast<OpenFile*>(f)->file = held;
  f->pMethods = &kMethods;
  if (out_flags != nullptr) *out_flags = flags;
  return SQLITE_OK;
}
int delete_file(sqlite3_vfs*, const char*, int) { return SQLITE_OK; }
// A name exists only while it waits in the registry. Asked about a journal beside the database,
// this answers no, so SQLite finds none to roll back.
int access(sqlite3_vfs*, const char* name, int, int* out) {
  std::lock_guard lock(registry_lock);
  *out = registry.contains(std::string_view(name)) ? 1 : 0;
  return SQLITE_OK;
}
// The name must come through unchanged, because open_file looks it up as the registry key.
int full_pathname(sqlite3_vfs*, const char* name, int n, char* out) {
  sqlite3_snprintf(n, out, "%s", name);
  return SQLITE_OK;
}
void* dl_open(sqlite3_vfs*, const char*) { return nullptr; }
void dl_error(sqlite3_vfs*, int n, char* out) { sqlite3_snprintf(n, out, "no extensions"); }
void (*dl_sym(sqlite3_vfs*, void*, const char*))(void) { return nullptr; }
void dl_close(sqlite3_vfs*, void*) {}
int randomness(sqlite3_vfs*, int n, char* out) { return base_vfs()->xRandomness(base_vfs(), n, out); }
int sleep_for(sqlite3_vfs*, int us) { return base_vfs()->xSleep(base_vfs(), us); }
int current_time(sqlite3_vfs*, double* out) { return base_vfs()->xCurrentTime(base_vfs(), out); }
int last_error(sqlite3_vfs*, int, char*) { return 0; }
int current_time_64(sqlite3_vfs*, sqlite3_int64* out) {
  sqlite3_vfs* b = base_vfs();
  // A version 1 VFS has no 64-bit clock, so days become milliseconds: 2,460,000.5 days give
  // 212,544,043,200,000.
  if (b->iVersion >= 2 && b->xCurrentTimeInt64 != nullptr) return b->xCurrentTimeInt64(b, out);
  double days = 0;
  const int rc = b->xCurrentTime(b, &days);
  *out = static_cast<sqlite3_int64>(days * 86'400'000.0);
  return rc;
}

bool register_vfs() {
  // SQLite keeps the pointer it is given at registration, so the object must be static.
  static sqlite3_vfs vfs = [] {
    sqlite3_vfs v{};
    v.iVersion = 2;
    // SQLite allocates one size for every file opened here, temporary ones included, so it must
    // fit the larger of the two objects.
    v.szOsFile = std::max<int>(sizeof(OpenFile), base_vfs()->szOsFile);
    v.mxPathname = 512;
    v.zName = kVfsName;
    v.xOpen = open_file;
    v.xDelete = delete_file;
    v.xAccess = access;
    v.xFullPathname = full_pathname;
    v.xDlOpen = dl_open;
    v.xDlError = dl_error;
    v.xDlSym = dl_sym;
    v.xDlClose = dl_close;
    v.xRandomness = randomness;
    v.xSleep = sleep_for;
    v.xCurrentTime = current_time;
    v.xGetLastError = last_error;
    v.xCurrentTimeInt64 = current_time_64;
    return v;
  }();
  static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  return registered;
}

}  // namespace

Result<Connection> open_snapshot_file(std::shared_ptr<SnapshotFile> file) {
  if (!register_vfs()) return std::unexpected(Error("không đăng ký được VFS " + std::string(kVfsName)));
  static std::atomic<std::uint64_t> counter{0};
  // A number of its own for each call keeps connections opened at the same time from finding each
  // other's file.
  const std::string name = fmt::format("/talvo-snapshot-{}", ++counter);
  {
    std::lock_guard lock(registry_lock);
    registry.emplace(name, std::move(file));
  }
  auto opened = Connection::open(name, kOpenFlags, kVfsName);
  {
    std::lock_guard lock(registry_lock);
    // SQLite opens the main file within the open call, so the entry has served its purpose,
    // whether that succeeded or not.
    registry.erase(name);
  }
  if (!opened) return opened;
  TRY(opened->exec("PRAGMA temp_store=MEMORY;"));
  return opened;
}

}  // namespace talvo_browser::core::history::sqlite
