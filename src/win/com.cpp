/*
 * Reads a rewindable byte source into memory under a cap, and fills in requests for the platform's
 * folder, open and save dialogs. A save request splits the suggested path into name and folder;
 * the folder check it uses is the one the folder picker applies to its start folder. The functions
 * share no state, so they can be called in any order.
 */
#include "win/com.h"

#include <filesystem>

#include "core/unicode.h"

namespace talvo_browser::win::com {
namespace {

namespace fs = std::filesystem;

const platform::FileFilter kAllFiles{"Tất cả tệp", "*.*"};

// The part after the last dot; none for a name without one, a name whose only dot leads it,
// and "..".
std::optional<std::string> extension_of(std::string_view name) {
  if (name == "..") return std::nullopt;
  // Only the last dot counts: "a.tar.gz" gives "gz", while ".profile" has its only dot at 0 and
  // gives none.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

}  // namespace

Result<std::vector<std::uint8_t>> read_stream(ByteStream& stream) {
  TRY(stream.rewind());
  std::vector<std::uint8_t> buffer(kReadChunk), out;
  for (;;) {
    StreamChunk chunk = stream.read(buffer);
    if (chunk.got == 0) break;
    // The bytes are kept before the failure flag is looked at, so a failing chunk still adds what
    // it got. The min keeps the copy inside the buffer if a source reports more than it was given
    // room for.
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(std::min(chunk.got, kReadChunk)));
    // The cap is tested after appending: exactly 67108864 bytes still reads on, and the result can
    // reach 67174400, one chunk more.
    if (chunk.failed || out.size() > kReadCap) break;
  }
  return out;
}

std::string get_string(const platform::WebView& view) { return view.url(); }

std::optional<std::string> shell_item_from_path(std::string_view path) {
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  // With the error code passed in, a path that cannot be examined counts as no folder instead of
  // throwing.
  if (!fs::is_directory(fs::path(path), ec)) return std::nullopt;
  return std::string(path);
}

platform::SaveFilePickRequest save_request(const platform::Window* owner, std::string_view suggested_path) {
  fs::path suggested(suggested_path);
  std::string name = core::unicode::lossy_utf8(suggested.filename().string());
  std::string folder = core::unicode::lossy_utf8(suggested.parent_path().string());
  platform::SaveFilePickRequest r;
  r.owner = owner;
  r.title = "Lưu tệp tải xuống";
  // For "report.pdf" the list starts with "*.pdf" and the default suffix is "pdf"; without an
  // extension only the all-files entry is offered.
  if (std::optional<std::string> ext = extension_of(name)) {
    r.filters.push_back({"Tệp ." + *ext, "*." + *ext});
    r.default_suffix = *ext;
  }
  r.filters.push_back(kAllFiles);
  r.file_name = name;
  // A folder that does not exist is left out, and the suggested name stays.
  if (shell_item_from_path(folder)) r.folder = folder;
  return r;
}

std::optional<std::string> pick_folder(platform::Dialogs& dialogs, const platform::Window* owner,
                                       std::string_view title, std::string_view start_folder) {
  platform::FolderPickRequest r{owner, std::string(title), shell_item_from_path(start_folder).value_or("")};
  return dialogs.pick_folder(r);
}

std::optional<std::string> pick_open_file(platform::Dialogs& dialogs, const platform::Window* owner,
                                          std::string_view title, platform::FileFilter filter) {
  return dialogs.pick_open_file({owner, std::string(title), {std::move(filter), kAllFiles}});
}

std::optional<std::string> pick_save_file(platform::Dialogs& dialogs, const platform::Window* owner,
                                          std::string_view suggested_path) {
  return dialogs.pick_save_file(save_request(owner, suggested_path));
}

}  // namespace talvo_browser::win::com
