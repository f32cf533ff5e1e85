/*
 * Checks the log file through FileLogger: how a line is built, which lines are written, when an
 * old log is moved aside, and what happens when the folder or file is missing or cleared. Most
 * tests log into a temporary folder with a clock that stands still, so whole files can be compared
 * as text. Rotation is decided when the logger is opened, which is why the old files are put in
 * place before open is called.
 */
#include "core/log/log_file.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace talvo_browser::core::ipc {
namespace {

using log::Level;
using testing::TempDir;

TEST(LogFile, LineFormat) {
  struct Case {
    Level level;
    std::string_view target, message, line;
  };
  const Case cases[] = {
      {Level::Warn, "talvo_browser::core::paths", "không đọc được x", "17 WARN  [talvo_browser::core::paths] không đọc được x\n"},
      {Level::Info, "t", "m", "17 INFO  [t] m\n"},
      {Level::Error, "t", "m", "17 ERROR [t] m\n"},
      {Level::Debug, "t", "m", "17 DEBUG [t] m\n"},
      // Text from outside cannot start lines of its own.
      {Level::Warn, "t", "a\nb\r\n===== 1 PANIC", "17 WARN  [t] a\\nb\\r\\n===== 1 PANIC\n"},
      {Level::Warn, "t", "\x1b[31mred\x7f\tend", "17 WARN  [t] \\u{1b}[31mred\\u{7f}\tend\n"},
      {Level::Warn, "t", "bad \xFF byte, \xC2\x85 next, \xE2\x80\xA8 sep", "17 WARN  [t] bad \xEF\xBF\xBD byte, \\u{85} next, \\u{2028} sep\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileLogger::format_line(17, c.level, c.target, c.message), c.line);
}

TEST(LogFile, LevelFilter) {
  struct Case {
    Level level;
    std::string_view target;
    bool written;
  };
  // Debug lines pass only for the program's own targets, Info and above pass for any target here,
  // and Trace does not pass even for the program's own.
  const Case cases[] = {
      {Level::Error, "hyper::client", true},          {Level::Warn, "other", true},
      {Level::Info, "other", true},                    {Level::Debug, "talvo_browser::win::app", true},
      {Level::Debug, "hyper::client", false},          {Level::Trace, "talvo_browser::win::app", false},
      {Level::Debug, "talvo", true},
  };
  {
    // The front end lets through exactly what the file logger writes.
    testing::LogCapture sink;
    for (const auto& c : cases) {
      EXPECT_EQ(FileLogger::enabled(c.level, c.target), c.written) << c.target;
      EXPECT_EQ(log::enabled(c.level, c.target), c.written) << c.target;
    }
  }

  TempDir tmp;
  ManualClock clock(1700000000123);
  auto logger = FileLogger::open(tmp.path(), clock);
  // Every row is sent, and the logger has to filter by itself: five of the seven lines reach the
  // file.
  for (const auto& c : cases) logger->log(c.level, c.target, "x");
  EXPECT_EQ(testing::read_file(tmp / "talvo.log"),
            "1700000000123 ERROR [hyper::client] x\n1700000000123 WARN  [other] x\n"
            "1700000000123 INFO  [other] x\n1700000000123 DEBUG [talvo_browser::win::app] x\n"
            "1700000000123 DEBUG [talvo] x\n");
}

TEST(LogFile, RotatesOnlyALogOverTwoMebibytesAtStartUp) {
  // Exactly the limit stays in place; a single byte more rotates.
  for (std::uintmax_t size : {kRotateAbove, kRotateAbove + 1}) {
    TempDir tmp;
    testing::write_file(tmp / "talvo.log", std::string(size, 'a'));
    testing::write_file(tmp / "talvo.old.log", "older");
    ManualClock clock(5);
    auto logger = FileLogger::open(tmp.path(), clock);
    logger->log(Level::Info, "t", "started");
    bool rotated = size > kRotateAbove;
    // The old log begins with the 5 bytes of "older". Rotation replaces it with the previous log,
    // so its size alone tells whether a rotation took place.
    EXPECT_EQ(fs::file_size(tmp / "talvo.old.log"), rotated ? size : 5u) << size;
    EXPECT_EQ(fs::file_size(tmp / "talvo.log"), (rotated ? 0 : size) + std::string("5 INFO  [t] started\n").size());
  }
}

TEST(LogFile, MissingFolderIsCreatedAndAnUnopenableLogDropsLines) {
  TempDir tmp;
  auto logger = FileLogger::open(tmp / "data" / "Logs");
  logger->log(Level::Warn, "t", "kept");
  EXPECT_TRUE(fs::exists(tmp / "data" / "Logs" / "talvo.log"));

  fs::create_directories(tmp / "blocked" / "talvo.log");  // a folder where the file should be
  auto blind = FileLogger::open(tmp / "blocked");
  // Success means that nothing is thrown: a logger without a file drops its lines, so a broken log
  // cannot stop the program.
  blind->log(Level::Warn, "t", "lost");
  blind->flush();
}

TEST(LogFile, ClearLogsEmptiesTheLogWhileTheLoggerKeepsWriting) {
  TempDir tmp;
  ManualClock clock(9);
  auto logger = FileLogger::open(tmp / "Logs", clock);
  logger->log(Level::Info, "t", "before");
  testing::write_file(tmp / "Logs" / "talvo.old.log", "old");
  // Takes the data folder, not the Logs folder that the logger was opened with.
  clear_logs(tmp.path());
  EXPECT_EQ(testing::read_file(tmp / "Logs" / "talvo.log"), "");
  EXPECT_FALSE(fs::exists(tmp / "Logs" / "talvo.old.log"));
  logger->log(Level::Info, "t", "after");
  // The open logger must continue at the new end of the emptied file. Writing on at its old offset
  // would leave a gap of zero bytes before the line.
  EXPECT_EQ(testing::read_file(tmp / "Logs" / "talvo.log"), "9 INFO  [t] after\n");
  clear_logs(tmp.path());  // no old log: no error
  fs::remove(tmp / "Logs" / "talvo.log");
  clear_logs(tmp.path());  // no log: not created
  EXPECT_FALSE(fs::exists(tmp / "Logs" / "talvo.log"));
}

}  // namespace
}  // namespace talvo_browser::core::ipc
