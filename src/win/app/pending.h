#pragma once
// The calls the handling of worker results makes into parts of the program not built yet
// (docs/stand-ins.md). Each is declared in the namespace of its owner and stands in for it
// until that owner lands: it logs one DEBUG line with its name and does nothing else. The
// owner's issue moves the declaration to its own header and removes the stand-in.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ipc/cmd_words.h"
#include "core/result.h"
#include "win/app/records.h"

namespace talvo_browser::win::app {
struct AppState;

}  // namespace talvo_browser::win::app

namespace talvo_browser::win::mediasave {
void on_media_saving(app::AppState& app, std::uint64_t download, std::uint64_t received, std::uint64_t total,
                     std::uint8_t state, const std::string& text);
}  // namespace talvo_browser::win::mediasave
