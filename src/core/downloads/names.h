#pragma once
// The names of downloaded files: the name a download is shown under, a name that is safe to
// create in the download folder, a free name in that folder, and the tests for files that can
// run code and for hosts whose media must not be saved. Names come from outside (servers,
// pages, addresses), so every rule here takes any bytes.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace talvo_browser::core::downloads {

namespace fs = std::filesystem;

inline constexpr std::string_view kDefaultFileName = "tệp tải xuống";
// The file name of a download whose asked-for name is nothing once made safe (".", ".."), as
// the web engine names one that asks for none.
inline constexpr std::string_view kEngineDefaultName = "download";

// Linux takes at most 255 bytes in one name. The names made here stay short enough for the
// numbered form " (9999)" and the ".part" of a file being written to be added.
inline constexpr std::size_t kMaxNameBytes = 255 - 7 - 5;

// The display name of a download: the last part of the path, else the last part of the
// address (before "?" and "#", trailing "/" skipped, nothing decoded, none holding ":"),
// else "tệp tải xuống". Never empty.
std::string file_name_for(std::string_view path, std::string_view address);

// The name without the invisible and direction-changing marks, with \ / : * ? " < > | and
// the control characters replaced by "_", trimmed of white space and dots at both ends, and
// "_" put in front of a device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$;
// con.txt gives _con.txt). Ill-formed UTF-8 becomes U+FFFD, and a name longer than
// kMaxNameBytes is cut (see fit_file_name). May be empty (also for what trims to dots alone,
// such as ". .. ."): callers put their default there.
std::string safe_file_name(std::string_view name);

// The name cut at a character boundary to at most kMaxNameBytes bytes, its extension kept
// when it has a short one.
std::string fit_file_name(std::string_view name);

// A name's stem and extension: the extension is after the last dot, unless that dot is the
// first character (".profile" has none, nor has ".."); "a." has an empty one.
struct NameParts {
  std::string_view stem;
  std::optional<std::string_view> extension;
};
NameParts split_name(std::string_view name);

// A path in the folder under which nothing exists yet: the name itself, else "stem (n).ext"
// for the first free n from 1 to 9999 (a dangling link counts as taken, and so does a path
// `also_taken` names: a file still being written elsewhere). The name must be one plain file
// name (not empty, ".", ".." or holding "/" or NUL); it is fitted first. An error when the
// name is refused or every numbered name is taken: nothing is overwritten.
Result<fs::path> unique_path(const fs::path& folder, std::string_view name,
                             const std::function<bool(const fs::path&)>& also_taken = {});

// True for a file type that can run code (by its extension, case and trailing dots and
// spaces ignored; a path is read by its last part).
bool is_risky_type(std::string_view name);

// True for a host of a streaming service, or any subdomain of one (case and trailing dots
// ignored).
bool is_streaming_host(std::string_view host);

}  // namespace talvo_browser::core::downloads
