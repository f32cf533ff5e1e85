#pragma once
// Keeping the program's pages in memory when it runs from another filesystem than the
// system's, so that a drive that sleeps or goes away does not stall or crash the browser
// when a page of code must be read again.

#include <cstdint>

#include "platform/program_image.h"

namespace talvo_browser::win {

inline constexpr std::uint64_t kMaxPinnedImage = 512ull * 1024 * 1024;
inline constexpr std::uint64_t kExtraLockedBytes = 4ull * 1024 * 1024;

struct PinResult {
  std::uint64_t locked = 0;
  std::uint64_t image_size = 0;
};

// Starts the pinning thread when the program is not on the system's filesystem; returns at
// once. The image object must live as long as the process.
void keep_image_resident(platform::ProgramImage& image);

// Raises the locked-memory limit for the image and locks every accessible mapping of it, as
// far as the limit allows.
PinResult pin_image(platform::ProgramImage& image);

// The thread's body: pins and logs what it kept.
void pin_image_thread(platform::ProgramImage& image);

}  // namespace talvo_browser::win
