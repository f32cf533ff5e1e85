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
