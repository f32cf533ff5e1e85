#pragma once
// The browser's shortcuts: its desktop entry in the applications folder (which also names it
// as a handler of http and https addresses and of HTML files) and the copy on the desktop.

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "core/result.h"

namespace talvo_browser::setup {

namespace fs = std::filesystem;

// The entry that starts `program` with the addresses or files it is handed. An error for a
// path that is not UTF-8 or holds a line break: no entry can name it.
Result<std::string> desktop_entry_text(const fs::path& program);

// Writes the bytes to "<file>.new" with that mode and renames it over the file; the temporary
// file goes again when that fails.
Result<void> write_replacing(const fs::path& file, std::string_view bytes, mode_t mode);

// Writes the entry to `link` (through a temporary file beside it) with that mode, making the
// folder first when it is missing.
Result<void> create_shortcut(const fs::path& link, const fs::path& program, mode_t mode);

}  // namespace talvo_browser::setup
