#pragma once
// A profile's history: an SQLite database held wholly in memory while the program runs, and
// on disk one encrypted file, "history.talvo" in the profile's folder, holding the image of
// the whole database, written in one piece. Used on the UI thread only.
//
// The file is never lost: one that cannot be decrypted, loaded or trusted is set aside under
// a numbered ".bad" name before anything replaces it, and while this process has no key an
// encrypted file is left as it is (that run's changes stay in memory). The plain database of
// older versions, "history.sqlite", is read once when "history.talvo" yields nothing, and
// deleted only after its content really reached "history.talvo". The periodic write may run
// on a worker (flush_in_background): only the image is taken on the UI thread, and taking it
// copies nothing (sqlite::SnapshotFile).

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/history/snapshot_file.h"
#include "core/history/sqlite.h"
#include "core/result.h"

namespace talvo_browser::core::history {

namespace fs = std::filesystem;

inline constexpr std::string_view kTarget = "talvo_browser::core::history";
// A file larger than this is refused unread: real histories stay far below it.
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 30;

inline constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS urls (\n"
    "    url TEXT PRIMARY KEY,\n"
    "    title TEXT NOT NULL DEFAULT '',\n"
    "    visit_count INTEGER NOT NULL DEFAULT 0,\n"
    "    last_visit INTEGER NOT NULL DEFAULT 0\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS urls_last_visit ON urls(last_visit DESC);\n"
    // The new-tab page's most visited sites, read in this order and cut short, without sorting
    // every row each time a tab opens.
    "CREATE INDEX IF NOT EXISTS urls_visits ON urls(visit_count DESC, last_visit DESC);\n"
    // Substrings of addresses and titles, so that a text found in few rows (or none) is
    // answered without reading every row. It indexes the rows of urls without a copy of them
    // and without positions (what it finds is checked again, and it stays a third of the
    // size); the operations keep it in step (a loaded image's triggers never run).
    "CREATE VIRTUAL TABLE IF NOT EXISTS urls_fts USING fts5(url, title, content='urls', tokenize='trigram',\n"
    "    detail=none);\n"
    // A text of two characters lies in a three-character piece of every row that holds it,
    // except where it ends the address or the title: those rows are found by their last two
    // characters, and the pieces that begin with the text through the index's list of terms
    // (kept out of the file, in the connection's own temporary schema).
    "CREATE INDEX IF NOT EXISTS urls_url_end ON urls(lower(substr(url, -2)));\n"
    "CREATE INDEX IF NOT EXISTS urls_title_end ON urls(lower(substr(title, -2)));\n"
    "CREATE VIRTUAL TABLE IF NOT EXISTS temp.urls_fts_terms USING fts5vocab(main, urls_fts, 'row');";

// The write of an image on a worker, shared between it and the database.
struct BackgroundWrite {
  std::mutex mutex;
  std::condition_variable ended;
  bool running = false;
  std::optional<std::string> failure;  // why the last write failed, until the database is told
};

struct HistoryDb {
  fs::path path;  // the encrypted image: <profile folder>/history.talvo
  sqlite::Connection connection;
  // Set by every change, cleared only by a successful flush (or by one handed to a worker, and
  // set again when that one is found to have failed).
  bool dirty = false;
  std::shared_ptr<BackgroundWrite> writing = std::make_shared<BackgroundWrite>();
  // The database's bytes, which images are taken of; none for a connection to a file on disk
  // (its image is then copied out of SQLite).
  std::shared_ptr<sqlite::SnapshotFile> file;
};

// Runs the body on a worker thread; false when none could be started.
using StartWorker = std::function<bool(std::function<void()>)>;

// The open databases by profile id; entries live until the program ends.
using HistoryMap = std::map<std::string, HistoryDb, std::less<>>;

// The profile's database, opened on first use from its folder (core::paths::profile_dir),
// migrating the legacy plain database when that is what there is. Nothing when the
// in-memory database cannot be set up (logged as an ERROR); nothing is kept then, so the next
// call tries again. The pointer stays valid as long as the map.
HistoryDb* open_for_profile(HistoryMap& map, const std::filesystem::path& data_dir, std::string_view profile_id);

// Writes the image when the database changed since the last successful flush. True when it
// was clean or has been written; false when it could not be (dirty stays set).
// A write still running on a worker is waited for first, so that an older image never lands
// after this one.
bool flush(HistoryDb& db);

// As flush, but the image taken here is encrypted and written by a body handed to `start`.
// One write per database at a time: while one runs nothing is taken, and the next call tries
// again. A write that failed leaves the database dirty at the next call (or flush). When no
// worker starts, the image is written here. True when there was nothing to write or the image
// is on its way.
bool flush_in_background(HistoryDb& db, const StartWorker& start);

// Bytes 18 and 19 of an SQLite image set to 1, so that an image taken from a database in WAL
// mode loads as a rollback-journal one. Images shorter than the header, or without it, are
// left unchanged.
void fix_header(std::string& image);

}  // namespace talvo_browser::core::history
