#pragma once
// Reading a stream of bytes with a cap, a view's address, and the three file pickers with the
// browser's titles and file types.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/dialogs.h"
#include "platform/web_view.h"

namespace talvo_browser::win::com {

inline constexpr std::size_t kReadChunk = 64 * 1024;
inline constexpr std::size_t kReadCap = 64 * 1024 * 1024;

struct StreamChunk {
  std::size_t got = 0;
  bool failed = false;  // the read reported a failure (what it got still counts)
};

// A source of bytes that can be read again from its start.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  virtual Result<void> rewind() = 0;
  virtual StreamChunk read(std::span<std::uint8_t> into) = 0;
};

// All bytes from the start, in 64 KiB chunks, stopping after the first chunk that takes the
// total past 64 MiB. A failed rewind is the error; a failure later ends the reading.
Result<std::vector<std::uint8_t>> read_stream(ByteStream& stream);

// The address the view shows.
std::string get_string(const platform::WebView& view);

// The path when it names an existing folder (links followed).
std::optional<std::string> shell_item_from_path(std::string_view path);

// The save picker's settings for a suggested path: its name and folder, the file type of its
// extension with that extension as the default, then "Tất cả tệp".
platform::SaveFilePickRequest save_request(const platform::Window* owner, std::string_view suggested_path);

std::optional<std::string> pick_folder(platform::Dialogs& dialogs, const platform::Window* owner,
                                       std::string_view title, std::string_view start_folder);
// The caller's file type first, then "Tất cả tệp" (*.*).
std::optional<std::string> pick_open_file(platform::Dialogs& dialogs, const platform::Window* owner,
                                          std::string_view title, platform::FileFilter filter);
std::optional<std::string> pick_save_file(platform::Dialogs& dialogs, const platform::Window* owner,
                                          std::string_view suggested_path);

}  // namespace talvo_browser::win::com
