#pragma once
// What keeps a program that a test starts on this machine, and what tells when it reached past
// it anyway. At start the program would fetch the filter lists from their hosts, ask the
// update feed and the news sources: its results would then hang on what those servers answer
// and when, and a test run would send requests to third parties.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "loopback_server.h"

namespace talvo_browser::testing {

class LocalServices {
 public:
  LocalServices();

  // The settings that switch the filter-list download and the news off (no list, no source)
  // and send the update check to this object's loopback server, which the program, trusting
  // only the system's authorities, refuses at once.
  nlohmann::json settings() const;

  // Adds those settings to DATA/settings.json beside what the test wrote there; a key the
  // test set keeps its value, and a file holding no JSON object (a test of a broken file)
  // stays as it is.
  void keep_in(const std::filesystem::path& data_dir) const;

  // The engine's command-line flags: the test's own, and a rule that answers every host name
  // but loopback's "not found" without asking a name server, unless the test gives a rule of
  // its own.
  static std::string engine_flags(std::string_view given);

  // The host names that this process, or a process under it, looked up since this object was
  // made, "name (type)" each. Only known while the suites run under talvo-loopback-only,
  // which names its record of lookups in TALVO_LOOKUPS; empty otherwise.
  std::vector<std::string> lookups() const;

 private:
  LoopbackServer update_feed_;
  std::uintmax_t lookups_before_ = 0;
};

// The lines of a program log that tell of a host name looked up, or of a connection tried to
// an address other than loopback.
std::vector<std::string> reaching_out(std::string_view program_log);

}  // namespace talvo_browser::testing
