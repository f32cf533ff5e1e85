/*
 * Finds folders for tests, reads and writes whole files and records log lines. The suite and
 * source folders come from environment variables, where an empty value counts as unset. The log
 * sink is a plain function with no object to write to, so captured lines live in one store for the
 * whole program, behind a mutex; LogCapture installs the sink and puts the previous one back when
 * it goes.
 */
#include "test_support.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>

namespace talvo_browser::testing {
namespace fs = std::filesystem;

std::optional<fs::path> testdata_dir(const std::string& sub) {
  const char* env = std::getenv("TALVO_TESTDATA_DIR");
  if (env == nullptr || *env == '\0') return std::nullopt;
  fs::path dir = fs::path(env) / sub;
  // With an error code the check does not throw: a folder that cannot be examined counts as
  // missing.
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  return dir;
}

bool suites_required() {
  const char* ci = std::getenv("CI");
  if (ci == nullptr) return false;
  const std::string_view value(ci);
  return !value.empty() && value != "false" && value != "0";
}

fs::path source_dir() {
  const char* env = std::getenv("TALVO_SOURCE_DIR");
  if (env != nullptr && *env != '\0') return fs::path(env);
#ifdef TALVO_SOURCE_DIR_BUILT_IN
  return fs::path(TALVO_SOURCE_DIR_BUILT_IN);
#else
  return fs::current_path();
#endif
}

TempDir::TempDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("talvo-test-" + std::to_string(rd()));
    std::error_code ec;
    // Returns false for a folder that already exists, so a name in use leads to another attempt,
    // and the destructor removes only a folder made here.
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // An exception leaving a destructor would end the program, so a failed removal is passed over.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

namespace {
std::mutex g_mutex;
std::vector<LogLine> g_lines;

void capture_sink(core::log::Level level, std::string_view target, std::string_view message) {
  std::lock_guard lock(g_mutex);
  g_lines.push_back({level, std::string(target), std::string(message)});
}
}  // namespace

// Lines of an earlier capture stay in the shared store until this clear().
LogCapture::LogCapture() : previous_(core::log::set_sink(&capture_sink)) { clear(); }
LogCapture::~LogCapture() { core::log::set_sink(previous_); }

std::vector<LogLine> LogCapture::lines() const {
  // The copy is made under the lock, so a caller can go through it while other threads still log.
  std::lock_guard lock(g_mutex);
  return g_lines;
}

void LogCapture::clear() {
  std::lock_guard lock(g_mutex);
  g_lines.clear();
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace talvo_browser::testing
