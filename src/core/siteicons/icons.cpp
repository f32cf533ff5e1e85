/*
 * Stores site icons as encrypted files and downloads the ones that are missing. Loading, storing,
 * fetching and migrating all find a file through icon_path, so they agree on its name only while
 * the vault's data key is in the same state: an icon stored with the key loaded is not found
 * without it. Bytes must pass the picture test before they are written and again after they are
 * decrypted.
 */
#include "core/siteicons/icons.h"

#include <system_error>

#include "core/digest.h"
#include "core/files.h"
#include "core/hex.h"
#include "core/news/news.h"
#include "core/paths/paths.h"
#include "core/siteicons/picture.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/vault/vault.h"

namespace talvo_browser::core::siteicons {
namespace {

// 16 bytes: the text and its terminating zero.
constexpr std::string_view kDomain{"talvo site icon\0", 16};
constexpr std::size_t kMaxKeyBytes = 199;

bool key_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Looks at the entry itself and not at a link's target, so a dangling link counts as taken and is
// not written over. A failed lookup counts as free.
bool taken(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Visible ASCII and tab: a header value that can be judged as text.
bool readable(std::string_view value) {
  for (unsigned char c : value) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

// Only a legible type that is not an image is refused. A missing or garbled header passes, and the
// bytes of the body decide instead.
bool refused_type(const http::Response& head) {
  const std::optional<std::string_view> type = head.header("Content-Type");
  return type && readable(*type) && !type->starts_with("image/");
}

// The first accepted picture of the host's two addresses.
std::optional<std::string> fetch_one(std::string_view host, const http::Client& client) {
  for (std::string_view form : {"https://{}/apple-touch-icon.png", "https://{}/favicon.ico"}) {
    std::string url(form);
    url.replace(url.find("{}"), 2, host);
    // A refused type takes no body at all; any other is read up to the cap.
    const http::LimitFor limit = [](const http::Response& head) {
      return refused_type(head) ? http::BodyLimit{0, true} : http::BodyLimit{kMaxIconBytes, false};
    };
    auto got = client.get(url, limit);
    // Tested again on the finished response, because the limit only kept the body away. Each
    // failure here moves on to the next address, so a missing touch icon still leaves favicon.ico
    // to try.
    if (!got || refused_type(*got)) continue;
    if (got->body.size() < kMinFetchedBytes || !is_image(got->body)) continue;
    return std::move(got->body);
  }
  return std::nullopt;
}

// The view borrows the string's bytes, so the string must outlive it.
std::string_view as_text(const std::u8string& name) {
  return {reinterpret_cast<const char*>(name.data()), name.size()};
}

// The folder's entries, listed before any is changed.
std::vector<fs::path> entries(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  // A missing folder gives an empty list, and an error midway ends the listing with what was found
  // so far. migrate_legacy needs this snapshot because it adds and removes files in the same
  // folder.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
  return out;
}

// 36 is 32 hex digits plus ".img". The suffix itself is not looked at here; the caller has tested
// it before.
bool digest_name(std::string_view name) {
  if (name.size() != 36) return false;
  for (char c : name.substr(0, 32)) {
    if (hex::digit_value(c) < 0) return false;
  }
  return true;
}

}  // namespace

fs::path dir(const fs::path& data_dir) { return data_dir / paths::kSiteIconsDir; }

std::optional<std::string> host_key(std::string_view host) {
  std::string_view rest = unicode::trim_white_space(host);
  std::string key = text::ascii_lowercase(core::text::without_www(rest, core::text::WwwLabels::Every));
  if (key.empty() || key.size() > kMaxKeyBytes || key.find("..") != std::string::npos) return std::nullopt;
  // A bare host is expected: "example.com:8080" or "example.com/a" gives none because of the colon
  // or the slash.
  for (char c : key) {
    if (!key_char(c)) return std::nullopt;
  }
  return key;
}

std::optional<fs::path> icon_path(const fs::path& folder, std::string_view host) {
  std::optional<std::string> key = host_key(host);
  if (!key) return std::nullopt;
  std::string message;
  // Without a loaded key the name depends on the host alone. The order of the parts is fixed by
  // the files already stored; changing it would leave them unfindable.
  if (const std::optional<vault::Key> data_key = vault::key()) message.append(data_key->begin(), data_key->end());
  message.append(kDomain);
  message.append(*key);
  const std::string sum = digest::sha256(message);
  if (sum.size() < 16) return std::nullopt;
  // 16 bytes make 32 hex digits, the shape digest_name recognises, so migrate_legacy leaves these
  // files alone.
  return folder / (hex::encode(std::string_view(sum).substr(0, 16)) + ".img");
}

std::optional<std::string> load(const fs::path& folder, std::string_view host) {
  std::optional<fs::path> path = icon_path(folder, host);
  if (!path) return std::nullopt;
  Result<std::string> raw = files::read_all_no_link(*path, kMaxIconFileBytes);
  if (!raw) return std::nullopt;
  Result<std::string> plain = vault::decrypt(*raw);
  // A file that decrypts to something other than an accepted picture is treated like a missing
  // one.
  if (!plain || !is_image(*plain)) return std::nullopt;
  return std::move(*plain);
}


// Unlike fetch, this does not ask whether an icon is already there, so the newest one wins.
void store(const fs::path& folder, std::string_view host, std::string_view bytes) {
  if (bytes.size() > kMaxIconBytes || !is_image(bytes)) return;
  std::optional<fs::path> path = icon_path(folder, host);
  if (!path) return;
  (void)files::create_dirs(folder);
  (void)vault::write_file(*path, bytes);
}


std::uint32_t fetch(const fs::path& folder, const std::vector<std::string>& hosts, const http::Client& client) {
  (void)files::create_dirs(folder);
  std::uint32_t stored = 0;
  for (const std::string& host : hosts) {
    std::optional<fs::path> path = icon_path(folder, host);
    if (!path || taken(*path)) continue;
    if (std::optional<std::string> icon = fetch_one(host, client)) {
      // A failed write is not counted, and the loop goes on with the next host.
      if (vault::write_file(*path, *icon)) ++stored;
    }
  }
  return stored;
}

http::Client fetch_agent() {
  http::Client client = news::http_agent(5);
  client.options().https_only = true;
  return client;
}

// `done` runs on the calling thread after the last host, also when nothing was stored.
void fetch_thread(const fs::path& folder, const std::vector<std::string>& hosts, const std::function<void()>& done) {
  (void)fetch(folder, hosts, fetch_agent());
  done();
}

std::uint32_t migrate_legacy(const fs::path& folder) {
  std::uint32_t removed = 0;
  for (const fs::path& path : entries(folder)) {
    // Kept in a variable because `name` and `host` are views into it.
    const std::u8string raw_name = path.filename().u8string();
    const std::string_view name = as_text(raw_name);
    if (!name.ends_with(".img") || digest_name(name)) continue;
    // Only the older layout's own files: a link or anything else planted here stays.
    Result<std::string> bytes = files::read_all_no_link(path, kMaxIconFileBytes);
    if (!bytes) continue;
    // Drops the 4 bytes of ".img": "example.com.img" gives "example.com".
    const std::string_view host = name.substr(0, name.size() - 4);
    if (std::optional<fs::path> target = icon_path(folder, host)) {
      if (is_image(*bytes) && bytes->size() <= kMaxIconBytes && !taken(*target))
        (void)vault::write_file(*target, *bytes);
    }
    std::error_code remove_ec;
    // Reached also for a file that was not converted because its name gives no key, it holds no
    // accepted picture, it is too large or its target exists. Files that could not be read were
    // skipped above and stay.
    if (fs::remove(path, remove_ec)) ++removed;
  }
  return removed;
}

bool delete_all(const fs::path& folder) { return files::remove_entries(folder); }

}  // namespace talvo_browser::core::siteicons
