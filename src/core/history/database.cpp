#include "core/history/database.h"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include "core/files.h"
#include "core/log/log.h"
#include "core/paths/paths.h"
#include "core/paths/store.h"
#include "core/vault/vault.h"

namespace talvo_browser::core::history {
namespace {

// A failed open is the application's failure to report, under its target.
constexpr std::string_view kAppTarget = "talvo_browser::win::app";
constexpr std::string_view kSqliteMagic{"SQLite format 3\0", 16};
constexpr std::array<std::string_view, 4> kColumns = {"url", "title", "visit_count", "last_visit"};

// A file whose content is refused (as opposed to a failure of the program or the system):
// it is set aside and the history goes on without it.
Error refused(std::string message) { return Error(std::move(message), ErrorKind::InvalidData); }

bool is_refusal(const Error& e) { return e.kind() == ErrorKind::InvalidData; }

void set_aside(const fs::path& path, std::string_view verb, std::string_view why) {
  auto moved = files::move_aside(path, paths::bad_path(path));
  if (moved) {
    log::warn(kTarget, "{} {}: {}; đã chuyển tệp sang {}", verb, path.string(), why, moved->string());
  } else {
    log::warn(kTarget, "{} {}: {}; không chuyển được tệp: {}", verb, path.string(), why, moved.error().chain_form());
  }
}

// SQLite reads a name with the URI flag as a URI when it begins with "file:".
std::string sqlite_file_name(const fs::path& path) {
  std::string name = path.string();
  if (!path.is_absolute()) name = "./" + name;
  return name;
}

Result<void> refuse_failures(Result<void> done) {
  if (!done) return std::unexpected(refused(done.error().message()));
  return done;
}

// The loaded database is one this program made: it reads whole, and its table of addresses,
// when there is one, is a table with the four columns.
Result<void> check_loaded(sqlite::Connection& db) {
  auto check = db.prepare("PRAGMA quick_check");
  if (!check) return std::unexpected(refused(check.error().message()));
  auto row = check->step();
  if (!row) return std::unexpected(refused(row.error().message()));
  auto verdict = *row ? check->text(0) : Result<std::string>(std::string("no answer"));
  if (!verdict || *verdict != "ok") {
    return std::unexpected(refused(fmt::format("quick_check: {}", verdict ? *verdict : verdict.error().message())));
  }

  auto kind = db.prepare("SELECT type FROM sqlite_schema WHERE name = 'urls' COLLATE NOCASE");
  if (!kind) return std::unexpected(refused(kind.error().message()));
  auto found = kind->step();
  if (!found) return std::unexpected(refused(found.error().message()));
  if (!*found) return {};  // a database without it gets the table from the schema
  auto type = kind->text(0);
  if (!type || *type != "table") return std::unexpected(refused("urls is not a table"));

  auto columns = db.prepare("PRAGMA table_info(urls)");
  if (!columns) return std::unexpected(refused(columns.error().message()));
  std::array<bool, kColumns.size()> seen{};
  while (true) {
    auto next = columns->step();
    if (!next) return std::unexpected(refused(next.error().message()));
    if (!*next) break;
    auto name = columns->text(1);
    if (!name) continue;
    for (std::size_t i = 0; i < kColumns.size(); ++i) seen[i] = seen[i] || *name == kColumns[i];
  }
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    if (!seen[i]) return std::unexpected(refused(fmt::format("urls has no column {}", kColumns[i])));
  }
  return {};
}

Result<bool> has_text_index(sqlite::Connection& db) {
  auto stmt = TRY(db.prepare("SELECT 1 FROM sqlite_schema WHERE name = 'urls_fts'"));
  return TRY(stmt.step());
}

// A database in memory whose images are taken without copying it: empty, or the image given.
struct Memory {
  std::shared_ptr<sqlite::SnapshotFile> file;
  sqlite::Connection connection;
  bool indexed = false;  // the text index was built on loading
};

Result<Memory> memory_database(std::string_view image = {}) {
  auto file = std::make_shared<sqlite::SnapshotFile>(image);
  auto connection = TRY(sqlite::open_snapshot_file(file));
  return Memory{std::move(file), std::move(connection)};
}

Result<Memory> empty_database() {
  Memory memory = TRY(memory_database());
  TRY(memory.connection.exec(sqlite::kMemoryJournal));
  TRY(memory.connection.exec(kSchema));
  return memory;
}

// The image as a database, checked and with the schema in place; `indexed` when the text index
// had to be built (an image from before it existed), so the image is worth writing again. A
// refusal when the content is not a database this program can use.
Result<Memory> load_image(std::string image) {
  fix_header(image);
  Memory memory = TRY(memory_database(image));
  image = std::string();
  sqlite::Connection& db = memory.connection;
  TRY(check_loaded(db));
  TRY(refuse_failures(db.exec(sqlite::kMemoryJournal)));
  auto indexed = has_text_index(db);
  if (!indexed) return std::unexpected(refused(indexed.error().message()));
  TRY(refuse_failures(db.exec(kSchema)));
  if (*indexed) return memory;
  TRY(refuse_failures(db.exec("INSERT INTO urls_fts(urls_fts) VALUES ('rebuild');")));
  memory.indexed = true;
  return memory;
}

// The decrypted image of history.talvo, or nothing: missing, empty, encrypted under a key this
// process does not have (left for a later run that has it), or set aside as unreadable.
std::optional<std::string> read_encrypted(const fs::path& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  if (size > kMaxImageBytes) {
    set_aside(path, "không đọc được", fmt::format("tệp {} byte, quá giới hạn {} byte", size, kMaxImageBytes));
    return std::nullopt;
  }
  auto bytes = files::read_all(path, kMaxImageBytes);
  if (!bytes) {
    auto kind = bytes.error().kind();
    if (kind != ErrorKind::NotFound && kind != ErrorKind::PermissionDenied) {
      set_aside(path, "không đọc được", bytes.error().chain_form());
    }
    return std::nullopt;
  }
  auto plain = vault::decrypt(*bytes);
  if (!plain) {
    if (plain.error().kind() != ErrorKind::PermissionDenied) {
      set_aside(path, "không giải mã được", plain.error().chain_form());
    }
    return std::nullopt;
  }
  if (plain->empty()) return std::nullopt;
  return std::move(*plain);
}

// The legacy plain database as an image, its write-ahead log merged first. A refusal when the
// file is not a database this program can read.
Result<std::string> legacy_image(const fs::path& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (!ec && size > kMaxImageBytes) {
    return std::unexpected(refused(fmt::format("tệp {} byte, quá giới hạn {} byte", size, kMaxImageBytes)));
  }
  // An empty file is an empty database, which SQLite gives no image of.
  if (!ec && size == 0) return std::string();
  auto file = TRY(sqlite::Connection::open(sqlite_file_name(path)));
  // A checkpoint that fails leaves the last checkpointed state, which is still worth having.
  (void)file.exec("PRAGMA wal_checkpoint(TRUNCATE);");
  if (auto readable = file.exec("SELECT count(*) FROM sqlite_schema"); !readable) {
    return std::unexpected(refused(readable.error().message()));
  }
  auto image = file.serialize();
  if (!image) return std::unexpected(file.last_error());
  return image;
}

struct Opened {
  Memory memory;
  bool migrated = false;
};

Result<Opened> open_database(const fs::path& encrypted, const fs::path& plain) {
  if (auto image = read_encrypted(encrypted)) {
    auto loaded = load_image(std::move(*image));
    if (loaded) return Opened{std::move(*loaded), false};
    if (!is_refusal(loaded.error())) return std::unexpected(std::move(loaded).error());
    set_aside(encrypted, "không đọc được", loaded.error().message());
  }

  std::error_code ec;
  if (fs::exists(fs::symlink_status(plain, ec))) {
    auto image = legacy_image(plain);
    if (image && image->empty()) return Opened{TRY(empty_database()), true};
    if (image) {
      auto loaded = load_image(std::move(*image));
      if (loaded) return Opened{std::move(*loaded), true};
      image = std::unexpected(std::move(loaded).error());
    }
    if (!is_refusal(image.error())) return std::unexpected(std::move(image).error());
    set_aside(plain, "không đọc được", image.error().message());
  }

  return Opened{TRY(empty_database()), false};
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

void fix_header(std::string& image) {
  if (image.size() < 100 || std::string_view(image).substr(0, kSqliteMagic.size()) != kSqliteMagic) return;
  image[18] = 1;
  image[19] = 1;
}

HistoryDb* open_for_profile(HistoryMap& map, const fs::path& data_dir, std::string_view profile_id) {
  if (auto it = map.find(profile_id); it != map.end()) return &it->second;

  fs::path folder = paths::profile_dir(data_dir, profile_id);
  // A folder that cannot be made shows as missing files, and the first flush says so.
  (void)files::create_dirs(folder);
  fs::path plain = folder / paths::kHistoryFile;
  fs::path encrypted = plain;
  encrypted.replace_extension("talvo");

  auto opened = open_database(encrypted, plain);
  if (!opened) {
    log::error(kAppTarget, "mở lịch sử {} thất bại: {}", profile_id, opened.error().message());
    return nullptr;
  }
  HistoryDb db{encrypted, std::move(opened->memory.connection), opened->memory.indexed, std::make_shared<BackgroundWrite>(),
               std::move(opened->memory.file)};
  if (opened->migrated) {
    db.dirty = true;
    if (flush(db)) {
      for (const char* suffix : {"", "-wal", "-shm"}) remove_quietly(fs::path(plain.string() + suffix));
      log::info(kTarget, "lịch sử đã chuyển sang dạng mã hoá");
    }
  }
  auto [it, inserted] = map.insert_or_assign(std::string(profile_id), std::move(db));
  return &it->second;
}

namespace {

// Whether a write runs on a worker now; after one has ended, its failure marks the database
// dirty again. With `wait`, a running write is waited for.
bool write_running(HistoryDb& db, bool wait) {
  BackgroundWrite& w = *db.writing;
  std::unique_lock lock(w.mutex);
  if (wait) w.ended.wait(lock, [&] { return !w.running; });
  if (w.running) return true;
  if (w.failure) {
    log::warn(kTarget, "không lưu được lịch sử: {}", *w.failure);
    w.failure.reset();
    db.dirty = true;
  }
  return false;
}

// What a write puts in the file: the database's bytes as they were when it was taken.
struct Taken {
  sqlite::FileImage image;                // when the database lives in a snapshot file
  std::optional<std::string> serialized;  // otherwise, copied when taken
  std::string bytes() && { return serialized ? std::move(*serialized) : image.bytes(); }
};

// The image to write, or nothing (said why) when there is none to write now.
std::optional<Taken> image_to_write(HistoryDb& db) {
  // Writing over an encrypted file without its key would lose it; the vault says so once.
  if (vault::must_keep_encrypted(db.path)) return std::nullopt;
  if (db.file && !db.connection.in_transaction()) return Taken{db.file->image(), std::nullopt};
  auto image = db.connection.serialize();
  if (!image) {
    log::warn(kTarget, "không lưu được lịch sử: {}", "");
    return std::nullopt;
  }
  return Taken{{}, std::move(*image)};
}

bool write_here(HistoryDb& db, const std::string& image) {
  if (auto written = vault::write_file(db.path, image); !written) {
    log::warn(kTarget, "không lưu được lịch sử: {}", written.error().chain_form());
    return false;
  }
  db.dirty = false;
  return true;
}

}  // namespace

bool flush(HistoryDb& db) {
  (void)write_running(db, true);
  if (!db.dirty) return true;
  auto taken = image_to_write(db);
  return taken && write_here(db, std::move(*taken).bytes());
}

bool flush_in_background(HistoryDb& db, const StartWorker& start) {
  if (write_running(db, false) || !db.dirty) return true;
  auto taken = image_to_write(db);
  if (!taken) return false;
  auto shared = std::make_shared<Taken>(std::move(*taken));
  std::shared_ptr<BackgroundWrite> writing = db.writing;
  {
    std::lock_guard lock(writing->mutex);
    writing->running = true;
  }
  const bool started = start([writing, shared, path = db.path] {
    auto written = vault::write_file(path, std::move(*shared).bytes());
    std::lock_guard lock(writing->mutex);
    if (!written) writing->failure = written.error().chain_form();
    writing->running = false;
    writing->ended.notify_all();
  });
  if (started) {
    db.dirty = false;
    return true;
  }
  {
    std::lock_guard lock(writing->mutex);
    writing->running = false;
  }
  return write_here(db, std::move(*shared).bytes());
}

}  // namespace talvo_browser::core::history
