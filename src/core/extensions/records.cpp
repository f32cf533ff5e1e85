/*
 * Keeps a profile's extension records and their folders on disk in step. Stored text goes through
 * read_extensions, which drops or narrows what could lead outside the Extensions folder, and load
 * then keeps the records that still have a manifest. Callers change the Store in memory and save
 * writes its whole list back; remove does both and deletes the folder as well. The joins of a
 * record's dir onto a path rely on that earlier filtering, so a record built in memory needs its
 * own check.
 */
#include "core/extensions/records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/extensions/manifest.h"
#include "core/log/log.h"
#include "core/paths/paths.h"
#include "core/paths/store.h"
#include "core/siteicons/picture.h"

namespace talvo_browser::core::extensions {
namespace {

constexpr std::string_view kTarget = "talvo_browser::core::extensions";

void keep_safe(std::optional<std::string>& path) {
  if (path) path = safe_relative_text(*path);
}

// At most `limit` + 1 bytes of a regular file (never through a link), or none.
std::optional<std::string> read_capped(const fs::path& path, std::size_t limit) {
  // O_NONBLOCK lets the open of a FIFO return at once, so that the fstat below can turn it away.
  // O_NOFOLLOW refuses a link only as the last part of the path.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string out;
  struct stat st {};
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buf[65536];
  // The size is tested before each read, so an oversized file ends the loop with more than `limit`
  // bytes in hand, which is how icon_bytes knows to refuse it.
  while (regular && out.size() <= limit) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Clearing the flag makes a failed read give none instead of the part read so far.
    if (n < 0) regular = false;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!regular) return std::nullopt;
  return out;
}

}  // namespace

fs::path extensions_file(const fs::path& profile_dir) { return profile_dir / paths::kExtensionsFile; }
fs::path extensions_dir(const fs::path& profile_dir) { return profile_dir / paths::kExtensionsDir; }

// A NUL is refused too: it would end the path early in a system call, which would then act on
// another name than the one checked.
bool is_plain_folder_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

json::Result<std::vector<Extension>> read_extensions(std::string_view text) {
  json::Reader reader(text);
  auto list = json::Codec<std::vector<Extension>>::from_text(reader, "a sequence");
  if (!list) return list;
  if (auto end = reader.finish(); !end) return std::unexpected(std::move(end).error());
  std::erase_if(*list, [](const Extension& ext) { return !is_plain_folder_name(ext.dir); });
  // A bad path costs the record only that path, while a bad dir above costs the whole record.
  for (Extension& ext : *list) {
    keep_safe(ext.popup);
    keep_safe(ext.options);
    keep_safe(ext.icon);
  }
  return list;
}

Result<std::string> serialize_extensions(const std::vector<Extension>& list) {
  json::Writer out(json::Style::Pretty);
  json::Codec<std::vector<Extension>>::write(out, list);
  auto text = std::move(out).finish();
  if (!text) return std::unexpected(Error(text.error().text()));
  return std::move(*text);
}

// An empty dir would make the join name the Extensions folder itself, so it is refused first.
bool has_manifest(const fs::path& profile_dir, const Extension& ext) {
  return !ext.dir.empty() && has_manifest_file(extensions_dir(profile_dir) / ext.dir);
}

Store load(const fs::path& profile_dir) {
  Store store{profile_dir, {}};
  store.list = paths::load_json(extensions_file(profile_dir), read_extensions, std::vector<Extension>{});
  std::erase_if(store.list, [&](const Extension& ext) { return !has_manifest(profile_dir, ext); });
  return store;
}

void save(const Store& store) {
  auto written = [&]() -> Result<void> {
    auto text = serialize_extensions(store.list);
    if (!text) return std::unexpected(std::move(text).error());
    return paths::write_state_file(extensions_file(store.profile_dir), *text);
  }();
  if (!written) log::error(kTarget, "lưu danh sách tiện ích thất bại: {}", written.error().chain_form());
}

// The pointer goes into store.list, so it holds only until the list is changed or the store goes.
Extension* find_by_dir(Store& store, std::string_view dir) {
  for (Extension& ext : store.list) {
    if (ext.dir == dir) return &ext;
  }
  return nullptr;
}

std::optional<Extension> remove(Store& store, std::string_view dir) {
  auto it = std::ranges::find(store.list, dir, &Extension::dir);
  if (it == store.list.end()) return std::nullopt;
  Extension removed = std::move(*it);
  store.list.erase(it);
  // A record made in memory has not passed the load's check: never delete outside.
  if (is_plain_folder_name(removed.dir)) {
    std::error_code ec;
    fs::remove_all(extensions_dir(store.profile_dir) / removed.dir, ec);
  }
  // The record goes even when its folder could not be deleted; load starts from the records, so a
  // leftover folder is not listed again.
  save(store);
  return removed;
}

std::optional<std::string> icon_bytes(const fs::path& data_dir, std::string_view profile_id, std::string_view dir) {
  Store store = load(paths::profile_dir(data_dir, profile_id));
  const Extension* ext = find_by_dir(store, dir);
  if (ext == nullptr || !ext->icon) return std::nullopt;
  auto bytes = read_capped(extensions_dir(store.profile_dir) / ext->dir / *ext->icon, kMaxIconBytes);
  if (!bytes || bytes->size() > kMaxIconBytes || !siteicons::is_image(*bytes)) return std::nullopt;
  return bytes;
}

}  // namespace talvo_browser::core::extensions
