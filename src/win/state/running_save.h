#pragma once
// What the UI thread keeps of a running media save.

#include <atomic>
#include <filesystem>
#include <memory>

namespace talvo_browser::win::mediasave {

// Raised by the UI thread to stop a save; read by its worker before every piece.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// A running save, by download id in the state: its flag, and the target it holds so that the
// next save of the same name picks another.
struct RunningSave {
  CancelFlag cancel;
  std::filesystem::path target;
};

}  // namespace talvo_browser::win::mediasave
