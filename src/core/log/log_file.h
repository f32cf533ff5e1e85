#pragma once
// The log file: Logs/talvo.log in the data directory, one line per record,
// "{ms} {LEVEL:<5} [{target}] {message}". ERROR, WARN and INFO are written for every target,
// DEBUG only for the program's own ("talvo..."), TRACE never. A log over 2 MiB is moved to
// talvo.old.log at start-up; nothing rotates while the program runs.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/log/log.h"

namespace talvo_browser::core::ipc {

namespace fs = std::filesystem;

inline constexpr std::string_view kLogFile = "talvo.log";
inline constexpr std::string_view kOldLogFile = "talvo.old.log";
inline constexpr std::uintmax_t kRotateAbove = 2 * 1024 * 1024;

class FileLogger {
 public:
  // Creates the folder, moves a talvo.log of more than 2 MiB to talvo.old.log and opens
  // talvo.log for appending. Every failure is silent; without a file, lines are dropped.
  static std::unique_ptr<FileLogger> open(const fs::path& logs_dir, const Clock& clock = system_clock());
  ~FileLogger();
  FileLogger(const FileLogger&) = delete;
  FileLogger& operator=(const FileLogger&) = delete;

  static bool enabled(log::Level level, std::string_view target);
  // Formats the line outside the lock and writes it whole under it (one write per line).
  void log(log::Level level, std::string_view target, std::string_view message);
  void flush();

  // The line as written, with its line feed. The message's line breaks and other control
  // characters are escaped, so text from outside cannot add lines of its own.
  static std::string format_line(std::int64_t ms, log::Level level, std::string_view target,
                                 std::string_view message);

 private:
  FileLogger(int fd, const Clock& clock) : fd_(fd), clock_(clock) {}

  std::mutex mutex_;
  int fd_;
  const Clock& clock_;
};

// Sets the log up in the data directory's Logs folder and makes it the logging front end's
// sink, and the file crash reports go to. Called once by the process entry before anything
// logs.
void init_logging(const fs::path& data_dir);

// Empties talvo.log (the logger keeps appending to it) and deletes talvo.old.log.
void clear_logs(const fs::path& data_dir);

}  // namespace talvo_browser::core::ipc
