#pragma once
// Other processes: waiting for one to end, ending one, reading what it runs, starting a
// program with an argument vector (never through a shell), and pausing the calling thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace talvo_browser::platform {

// The program file of the web engine's page (renderer) processes.
inline constexpr std::string_view kPageProcessImage = "QtWebEngineProcess";

// One process as the system lists it.
struct ProcessEntry {
  std::uint32_t pid = 0;
  std::uint32_t parent = 0;
  std::uint64_t start_time = 0;  // clock ticks after boot: with the pid it names one process
  std::string type;              // the value of its "--type=" argument; empty without one
  std::string image;             // the file name of its program (else its short name)
  std::uint64_t memory = 0;      // private bytes; 0 when they cannot be read
  std::uint64_t cpu_time = 0;    // user and system time in 100 ns units
  friend bool operator==(const ProcessEntry&, const ProcessEntry&) = default;
};

// A handle that keeps naming the same process, even after its id is reused.
class ProcessHandle {
 public:
  virtual ~ProcessHandle() = default;
  // True when the process ended within the time (at once when it already has).
  virtual bool wait_for_exit(std::int64_t timeout_ms) = 0;
  // Ends the process at once; it cannot refuse.
  virtual Result<void> terminate() = 0;
  // The file name of its program, read while the handle still names the live process.
  virtual std::optional<std::string> image_name() = 0;
  // Whether it is a child, grandchild, ... of this process, judged like image_name.
  virtual bool descends_from_self() = 0;
  // Its pid, parent, start time, type and program, judged like image_name (no figures).
  virtual std::optional<ProcessEntry> entry() = 0;
};

class Processes {
 public:
  virtual ~Processes() = default;
  virtual std::uint32_t self_pid() const = 0;
  // The absolute path of the running program's file, as it was when this process started
  // (an update that replaces the file later does not change it); nothing when the system
  // cannot say.
  virtual std::optional<std::filesystem::path> own_program() const = 0;
  // Nothing when there is no such process (or it cannot be opened).
  virtual std::unique_ptr<ProcessHandle> open(std::uint32_t pid) = 0;
  // This process first, then every process below it with its figures; a process that ends
  // while it is read is left out.
  virtual std::vector<ProcessEntry> descendants() = 0;
  // Starts argv[0] (looked up in PATH) with the vector as its arguments and does not wait;
  // the process is reaped when it ends.
  virtual Result<void> spawn_detached(const std::vector<std::string>& argv) = 0;
  // Ends this process at once with the code, once what was written to files and streams is
  // out: no destructor, exit handler or other thread runs after it. The fake records the
  // code and returns.
  virtual void end_self(int code) = 0;
};

// The processors online; 1 when the system reports none.
std::uint32_t processor_count();

// Names the calling thread for debuggers and crash reports (cut to 15 bytes).
void set_thread_name(std::string_view name);

// Pauses the calling thread. Tests use one that moves a manual clock instead.
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleep_ms(std::int64_t ms) = 0;
};

}  // namespace talvo_browser::platform
