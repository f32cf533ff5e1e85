#pragma once
// What the updater reports about itself: the phase it is in and what it knows of the version
// on offer. The updater thread posts one of these for every phase it passes; the application
// core keeps the one it shows.

#include <cstdint>
#include <string>

#include "core/version.h"

namespace talvo_browser::core::update {

// Where the updater stands, in this order (the number is the phase's code).
enum class UpdatePhase : std::uint8_t { Idle, Checking, Available, Downloading, Ready, UpToDate, Error, Unsupported };

struct UpdateStatus {
  UpdatePhase phase = UpdatePhase::Idle;
  std::string current{kVersion};  // the running program's version
  std::string version;            // the version on offer (or installed, with phase ready)
  std::string notes;              // that version's release notes
  std::uint64_t received = 0;     // bytes of the update received so far
  std::uint64_t total = 0;        // bytes to receive
  std::string message;            // the error or the explanation, for the user
  std::uint64_t checked_at = 0;   // Unix ms of the last check
  bool manual = false;            // this copy cannot update itself: the user fetches a new installer
  friend bool operator==(const UpdateStatus&, const UpdateStatus&) = default;
};

}  // namespace talvo_browser::core::update
