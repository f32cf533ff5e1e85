#pragma once
// The folder in which a domain keeps the state files it reads and writes: TALVO_DATA_DIR when
// it is set, as the program uses it; otherwise one private folder per user under the
// temporary folder, "talvo-probe-{uid}". Runs take that folder one at a time and remove it
// when they end; SIGINT and SIGTERM wait until it is gone. A run killed outright leaves the
// one folder, which the next run empties and takes over, so nothing piles up.

#include <signal.h>

#include <filesystem>
#include <string>

namespace talvo_browser::probe {

class DataDir {
 public:
  DataDir();
  ~DataDir();
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;

  // Empty when no folder could be had; error() then says why.
  const std::filesystem::path& path() const { return dir_; }
  const std::string& error() const { return error_; }

 private:
  bool take_private_folder();

  std::filesystem::path dir_;
  std::string error_;
  int lock_fd_ = -1;  // held while the private folder is this run's
  sigset_t old_mask_{};
  bool masked_ = false;
};

}  // namespace talvo_browser::probe
