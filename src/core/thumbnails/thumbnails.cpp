/*
 * Stores page pictures as encrypted files and finds them again by recomputing their names, so no
 * index is kept. Writing and reading derive the path from the same profile, address and vault key;
 * the profile part comes first in the name, which lets a whole profile be deleted by prefix. A
 * write that gets past its checks ends by pruning the folder, while age is judged when a picture
 * is read.
 */
#include "core/thumbnails/thumbnails.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "core/digest.h"
#include "core/files.h"
#include "core/omnibox.h"
#include "core/paths/paths.h"
#include "core/vault/vault.h"

namespace talvo_browser::core::thumbnails {
namespace {

struct Entry {
  fs::path path;
  fs::file_time_type written;
};

// The ".jpg" and ".tmp" files of the folder (unfinished writes count too), with their times.
std::vector<Entry> listed(const fs::path& folder) {
  std::vector<Entry> out;
  std::error_code ec;
  // An error while opening or stepping ends the walk, and what was gathered so far is returned.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const fs::path ext = p.extension();
    if (ext != ".jpg" && ext != ".tmp") continue;
    std::error_code time_ec;
    const fs::file_time_type written = it->last_write_time(time_ec);
    if (!time_ec) out.push_back({p, written});
  }
  return out;
}

void prune(const fs::path& folder) {
  std::vector<Entry> entries = listed(folder);
  if (entries.size() <= kKeptFiles) return;
  // Newest first, so the entries from index kKeptFiles on are the oldest: with 153 files, indexes
  // 150 to 152 go.
  std::ranges::stable_sort(entries, [](const Entry& a, const Entry& b) { return a.written > b.written; });
  for (std::size_t i = kKeptFiles; i < entries.size(); ++i) {
    std::error_code ec;
    fs::remove(entries[i].path, ec);
  }
}

bool is_regular_file_here(const fs::path& path, std::uintmax_t& size, fs::file_time_type& written) {
  std::error_code ec;
  // Looks at the entry itself and not at a link's target, so a symbolic link is refused even when
  // it leads to a regular file.
  const fs::file_status st = fs::symlink_status(path, ec);
  if (ec || !fs::is_regular_file(st)) return false;
  size = fs::file_size(path, ec);
  if (ec) return false;
  written = fs::last_write_time(path, ec);
  return !ec;
}

}  // namespace

fs::path dir(const fs::path& data_dir) { return data_dir / paths::kThumbnailsDir; }

bool is_eligible(std::string_view url) {
  return (url.starts_with("https://") || url.starts_with("http://")) && !omnibox::is_internal_url(url);
}

std::string profile_key(std::string_view profile_id) {
  std::string text = "talvo-thumb-profile:";
  text.append(profile_id);
  return digest::sha256_hex(text);
}

fs::path file_path(const fs::path& folder, std::string_view profile_id, std::string_view url) {
  std::string message;
  // With no key loaded the hash covers the rest alone and gives another name, so a picture written
  // with the key is not found without it.
  if (const std::optional<vault::Key> key = vault::key()) message.append(key->begin(), key->end());
  message.append("talvo-thumb:");
  message.append(profile_id);
  message.push_back('\n');
  message.append(url);
  return folder / (profile_key(profile_id) + "-" + digest::sha256_hex(message) + ".jpg");
}

void writer_thread(WriteJob job) {
  if (!job.jpeg || job.jpeg->empty() || job.jpeg->size() > kMaxWriteBytes) return;
  if (!is_eligible(job.url)) return;
  if (!files::create_dirs(job.folder)) return;
  const std::string_view bytes(reinterpret_cast<const char*>(job.jpeg->data()), job.jpeg->size());
  (void)vault::write_file(file_path(job.folder, job.profile_id, job.url), bytes);
  prune(job.folder);
}

std::optional<std::string> read(const fs::path& folder, std::string_view profile_id, std::string_view url) {
  if (!is_eligible(url)) return std::nullopt;
  const fs::path path = file_path(folder, profile_id, url);
  std::uintmax_t size = 0;
  fs::file_time_type written;
  if (!is_regular_file_here(path, size, written)) return std::nullopt;
  if (size == 0 || size > kMaxReadBytes) return std::nullopt;
  // A future time gives a negative age, which passes this test.
  if (fs::file_time_type::clock::now() - written > std::chrono::seconds(kMaxAgeSeconds)) {
    std::error_code ec;
    fs::remove(path, ec);
    return std::nullopt;
  }
  // The cap is given again because the file can change between the size check and this read.
  Result<std::string> raw = files::read_all_no_link(path, kMaxReadBytes);
  if (!raw || raw->empty()) return std::nullopt;
  Result<std::string> plain = vault::decrypt(*raw);
  if (!plain || plain->empty()) return std::nullopt;
  return std::move(*plain);
}

bool delete_profile(const fs::path& folder, std::string_view profile_id) {
  return files::remove_entries(folder, profile_key(profile_id) + "-");
}

}  // namespace talvo_browser::core::thumbnails
