#pragma once
// Pictures of pages kept on disk: one encrypted JPEG per profile and address in the data
// directory's "Thumbnails", so that a tab's preview can show its page before it loads again.
// Names hide the addresses (the data key is mixed into them); at most the 150 newest files
// stay, and a file older than 30 days is not used. Nothing here logs an error: a failure is
// simply no picture (only the deletion tells whether it removed everything).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvo_browser::core::thumbnails {

namespace fs = std::filesystem;

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

inline constexpr std::size_t kMaxWriteBytes = 2097152;
// The largest picture with the encryption envelope around it.
inline constexpr std::size_t kMaxReadBytes = 2097216;
inline constexpr std::size_t kKeptFiles = 150;
inline constexpr std::int64_t kMaxAgeSeconds = 2592000;

// The data directory's "Thumbnails".
fs::path dir(const fs::path& data_dir);

// Only web pages are pictured: http and https addresses off the internal origin.
bool is_eligible(std::string_view url);

// 64 hex digits of SHA-256("talvo-thumb-profile:" + profile id): every file of the profile
// begins with it and "-".
std::string profile_key(std::string_view profile_id);

// folder / (profile key + "-" + 64 hex digits of SHA-256(data key when loaded, then
// "talvo-thumb:" + profile id + "\n" + url) + ".jpg").
fs::path file_path(const fs::path& folder, std::string_view profile_id, std::string_view url);

struct WriteJob {
  fs::path folder;
  std::string profile_id;
  std::string url;
  Bytes jpeg;
};

// The body of a writer thread: writes the picture (1 byte to 2 MiB, eligible addresses only)
// through a temporary file, then keeps the 150 newest ".jpg" and ".tmp" files of the folder.
void writer_thread(WriteJob job);

// The stored picture, decrypted; none when there is none, it is not a regular file of 1 to
// 2,097,216 bytes, or it cannot be decrypted (the file stays). A file older than 30 days is
// deleted; one dated in the future is used.
std::optional<std::string> read(const fs::path& folder, std::string_view profile_id, std::string_view url);

// Deletes every picture of the profile; true when none is left, or there was no folder.
bool delete_profile(const fs::path& folder, std::string_view profile_id);

}  // namespace talvo_browser::core::thumbnails
