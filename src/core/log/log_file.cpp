/*
 * Appends formatted log lines to a file through one descriptor guarded by a mutex. init_logging()
 * opens the logger once, publishes it in g_logger for file_sink(), names the same file for crash
 * reports and only then installs the sink, so the first line through it finds a logger in place.
 */
#include "core/log/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fmt/format.h>

#include "core/files.h"
#include "core/log/crash.h"
#include "core/paths/paths.h"
#include "core/unicode.h"

namespace talvo_browser::core::ipc {
namespace {

std::atomic<FileLogger*> g_logger{nullptr};

void file_sink(log::Level level, std::string_view target, std::string_view message) {
  if (FileLogger* logger = g_logger.load(std::memory_order_acquire)) logger->log(level, target, message);
}

}  // namespace

std::unique_ptr<FileLogger> FileLogger::open(const fs::path& logs_dir, const Clock& clock) {
  (void)files::create_dirs(logs_dir);
  fs::path log_file = logs_dir / kLogFile;
  std::error_code ec;
  // A missing log sets ec, which skips the move. The size test is strict: a file of exactly
  // kRotateAbove bytes stays. The rename replaces an older kOldLogFile.
  if (auto size = fs::file_size(log_file, ec); !ec && size > kRotateAbove) {
    fs::rename(log_file, logs_dir / kOldLogFile, ec);
  }
  // O_APPEND puts each write at the current end of the file, which matters because clear_logs()
  // truncates it through another descriptor. A failed open leaves -1, which log() and the
  // destructor check for.
  int fd = ::open(log_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  return std::unique_ptr<FileLogger>(new FileLogger(fd, clock));
}

FileLogger::~FileLogger() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileLogger::enabled(log::Level level, std::string_view target) { return log::admits(level, target); }

std::string FileLogger::format_line(std::int64_t ms, log::Level level, std::string_view target,
                                    std::string_view message) {
  // Levels are padded to five columns: 1700, Warn, "talvo" and "hi" give "1700 WARN  [talvo] hi".
  return fmt::format("{} {:<5} [{}] {}\n", ms, log::level_name(level), unicode::escape_controls(target),
                     unicode::escape_controls(message));
}

void FileLogger::log(log::Level level, std::string_view target, std::string_view message) {
  if (!enabled(level, target)) return;
  std::string line = format_line(clock_.now_ms(), level, target, message);
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return;
  // A write may take only part of the line, so the loop resumes after the bytes already written.
  // An interrupted call is retried; another failure drops the rest of the line.
  for (std::size_t done = 0; done < line.size();) {
    ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

// Lines are not buffered in the process, so taking the lock only waits for a line being written.
void FileLogger::flush() { std::lock_guard lock(mutex_); }

void init_logging(const fs::path& data_dir) {
  static std::once_flag once;
  std::call_once(once, [&data_dir] {
    fs::path dir = paths::logs_dir(data_dir);
    FileLogger* logger = FileLogger::open(dir).release();  // lives as long as the process
    g_logger.store(logger, std::memory_order_release);
    set_crash_log(dir / kLogFile);
    // Only when no other sink is installed yet.
    if (log::Sink previous = log::set_sink(&file_sink); previous != nullptr) log::set_sink(previous);
  });
}

void clear_logs(const fs::path& data_dir) {
  fs::path dir = paths::logs_dir(data_dir);
  int fd = ::open((dir / kLogFile).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  std::error_code ec;
  fs::remove(dir / kOldLogFile, ec);
}

}  // namespace talvo_browser::core::ipc
