#pragma once
// Whole-file reads and writes with errors that carry a kind, for the state stores.
// Files and folders made here are private to the user (0600 and 0700): they hold the
// user's browsing data.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/result.h"

namespace talvo_browser::core::files {

namespace fs = std::filesystem;

// NotFound for a missing file or folder, PermissionDenied for refused access,
// Other for the rest.
ErrorKind kind_of(std::error_code ec);

// The error of a failed system call: its message and error number, with the kind.
Error io_error(std::error_code ec);

// The most a file read whole may hold: a state file, a list or an install record larger than
// this was not written by the program.
inline constexpr std::size_t kMaxReadBytes = std::size_t{64} << 20;

// The whole file. Only a regular file of at most max_bytes is read: anything else in its
// place (a FIFO, a device, a folder, or a link to one) and a larger file are refused at once
// with InvalidData, without waiting for a writer and without reading on.
Result<std::string> read_all(const fs::path& path, std::size_t max_bytes = kMaxReadBytes);
// The same, refusing a link in the last component too: for folders a page's data reaches,
// where a planted link must not lead the read elsewhere.
Result<std::string> read_all_no_link(const fs::path& path, std::size_t max_bytes);

// Copies a regular file of at most max_bytes (the same refusals as read_all) to a new file
// of the user's alone (0600), never over an existing one or through a link; a copy that
// fails midway is removed.
Result<void> copy_regular(const fs::path& from, const fs::path& to, std::uintmax_t max_bytes);

// The first n bytes of the file (fewer when it is shorter), or nothing when it cannot be
// read or is not a regular file.
std::string read_prefix(const fs::path& path, std::size_t n);

// Creates or truncates the file and writes all the bytes (continuing after partial writes).
Result<void> write_all(const fs::path& path, std::string_view bytes);

// Files the user keeps, such as saved pictures, are readable by the user's other programs
// (0666 before the umask). A file that could not be written whole is removed.
// A new file: false, and nothing touched, when the name is taken (by anything, a link too).
Result<bool> write_new_user_file(const fs::path& path, std::string_view bytes);
// Creates the file or replaces its content.
Result<void> replace_user_file(const fs::path& path, std::string_view bytes);

// Creates the folder and every missing parent (each new one private to the user).
Result<void> create_dirs(const fs::path& dir);

// Renames from over to, replacing an existing to.
Result<void> replace(const fs::path& from, const fs::path& to);

// Moves the file to `to`, or, when `to` is taken, to the first free name made by putting
// ".2", ".3", ... before its extension (profiles.bad, profiles.2.bad, ...), so that no
// earlier copy is ever replaced. Returns the name used.
Result<fs::path> move_aside(const fs::path& from, const fs::path& to);

// Writes the bytes as a new file under the first free name of the same series, leaving
// every existing file alone. Returns the name used.
Result<fs::path> write_aside(std::string_view bytes, const fs::path& to);

// Removes the folder when it is empty; a folder with anything in it, and a link (even one to
// an empty folder), stay as they are.
void remove_if_empty_dir(const fs::path& dir);

// Removes every entry of the folder whose name begins with the prefix (all of them for an
// empty one); a link goes itself, never what it points to. True when none of them is left,
// or there was no folder.
bool remove_entries(const fs::path& folder, std::string_view prefix = {});

}  // namespace talvo_browser::core::files
