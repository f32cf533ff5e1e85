// Reading other browsers' data for an import, on generated profiles in a temporary folder:
//
//   build/bench/importer_bench
//
// Scan: six Chromium-family browsers of five profiles each and a Firefox list, as the
// settings page's scan button runs it on the UI thread (the figure to keep under 20 ms).
// History: the 20,000 newest rows of a History database of about 50 MB, its copy included
// (under 1 s).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/importer/run.h"
#include "core/importer/scan.h"

namespace {

namespace fs = std::filesystem;
namespace importer = talvo_browser::core::importer;

// Builds throwaway browser data in a temporary folder and times the importer's two readers on it:
// scan over a tree of profile folders, and read_history over one large SQLite file. Each benchmark
// holds a Root, which gets its folder from make_root and deletes it on leaving the function.
// Everything before the state loop is preparation and is not timed. make_root aborts if mkdtemp
// fails, so no benchmark goes on without a folder of its own.
fs::path make_root() {
  std::string templ = (fs::temp_directory_path() / "talvo-import-bench-XXXXXX").string();
  char* made = ::mkdtemp(templ.data());
  if (made == nullptr) std::abort();
  return fs::path(made);
}

void touch(const fs::path& file) {
  // An ofstream does not create missing folders, so they come first. Callers also rely on this for
  // files they write next to the touched ones.
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "{}";
}

struct Root {
  fs::path path = make_root();
  ~Root() { fs::remove_all(path); }
};

void BM_Scan(benchmark::State& state) {
  Root root;
  fs::path config = root.path / ".config";
  for (const char* browser : {"google-chrome", "microsoft-edge", "BraveSoftware/Brave-Browser", "vivaldi", "chromium"}) {
    // Left open on purpose: three objects are still unclosed here, each profile adds a balanced
    // entry, and the }}} written with the file closes them.
    std::string info = R"({"profile":{"info_cache":{"Default":{"name":"Cá nhân"})";
    // Starts at 1 because Default is the first of the five profiles.
    for (int p = 1; p < 5; ++p) {
      info += ",\"Profile " + std::to_string(p) + "\":{\"name\":\"Hồ sơ " + std::to_string(p) + "\"}";
      touch(config / browser / ("Profile " + std::to_string(p)) / "Bookmarks");
      touch(config / browser / ("Profile " + std::to_string(p)) / "History");
    }
    touch(config / browser / "Default/Bookmarks");
    std::ofstream(config / browser / "Local State") << info << "}}}";
  }
  // One History file directly in the browser's folder, with no Local State and no profile folders.
  touch(config / "opera/History");
  fs::path firefox = root.path / ".mozilla/firefox";
  std::string ini = "[General]\nStartWithLastProfile=1\n";
  for (int p = 0; p < 5; ++p) {
    // Path is relative to the folder that holds profiles.ini, where the matching places.sqlite is
    // made.
    ini += "[Profile" + std::to_string(p) + "]\nName=p" + std::to_string(p) + "\nPath=Profiles/p" + std::to_string(p) + "\n";
    touch(firefox / ("Profiles/p" + std::to_string(p)) / "places.sqlite");
  }
  std::ofstream(firefox / "profiles.ini") << ini;
  importer::ScanRoots roots{config, root.path};
  for (auto _ : state) benchmark::DoNotOptimize(importer::scan(roots, importer::linux_table()));
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);

void BM_ChromiumHistory(benchmark::State& state) {
  Root root;
  fs::path db_path = root.path / "History";
  sqlite3* db = nullptr;
  sqlite3_open(db_path.c_str(), &db);
  // Each row carries 120 + 80 characters of random hex, about 40 MB over 200,000 rows. The visit
  // time grows with i, so the newest 20,000 rows are i = 180,001 to 200,000.
  sqlite3_exec(db,
               "CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
               " visit_count INTEGER DEFAULT 0 NOT NULL, last_visit_time INTEGER NOT NULL,"
               " hidden INTEGER DEFAULT 0 NOT NULL);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000)"
               " INSERT INTO urls (url, title, visit_count, last_visit_time)"
               " SELECT 'https://site' || (i % 5000) || '.example/page/' || i || '?' || hex(randomblob(60)),"
               " 'Trang ' || i || ' ' || hex(randomblob(40)), i % 17, 13300000000000000 + i * 1000 FROM n;",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  // Sends temporary files that follow TMPDIR into Root, to be deleted with it.
  std::string tmp = root.path.string();
  ::setenv("TMPDIR", tmp.c_str(), 1);
  state.counters["db_MB"] = static_cast<double>(fs::file_size(db_path)) / 1e6;
  for (auto _ : state) {
    auto rows = importer::read_history(db_path, false);
    // The table holds ten times this many rows, so the check also proves that the limit was
    // applied.
    if (!rows || rows->size() != 20000) state.SkipWithError("wrong rows");
  }
}
BENCHMARK(BM_ChromiumHistory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
