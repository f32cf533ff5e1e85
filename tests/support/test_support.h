#pragma once
// Small fixtures shared by the test programs.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/log/log.h"

namespace talvo_browser::testing {

// The folder of the public test suites, or nullopt (the test then skips with a message).
std::optional<std::filesystem::path> testdata_dir(const std::string& sub);

// True under CI (the variable CI set, and not to "false" or "0"): there a missing public
// suite fails its test, so that a green run always means the suites ran.
bool suites_required();

// Leaves a test whose public suite is missing: skipped, or failed under CI.
#define TALVO_MISSING_SUITE(message)                                                    \
  do {                                                                                  \
    if (::talvo_browser::testing::suites_required()) FAIL() << message << " (CI is set)"; \
    GTEST_SKIP() << message;                                                            \
  } while (false)

// The project's source folder (for fixtures kept in the tree).
std::filesystem::path source_dir();

// A fresh folder removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct LogLine {
  core::log::Level level;
  std::string target;
  std::string message;
};

// Collects every log line written while it lives (one at a time per process).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<LogLine> lines() const;
  void clear();

 private:
  core::log::Sink previous_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace talvo_browser::testing
