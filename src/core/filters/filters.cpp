/*
 * Turns the chosen list ids into a compiled engine and asks it for verdicts on requests.
 * update_thread drives the work: it narrows the ids to those the switches allow, downloads what is
 * missing or old, then has load_or_build reuse the cached image or compile the files again, and
 * falls back to the built-in rules when no file can be read. The cache is a pair of files, an
 * image and a key text describing its inputs; the image is used only while the key matches
 * exactly.
 */
#include "core/filters/filters.h"

#include <openssl/sha.h>

#include <algorithm>

#include <fmt/format.h>

#include "adblock/format.h"
#include "core/files.h"
#include "core/filters/builtin_lists.h"
#include "core/filters/catalogue.h"
#include "core/hex.h"
#include "core/log/log.h"
#include "core/paths/paths.h"

namespace talvo_browser::core::filters {
namespace {

constexpr std::string_view kLog = "talvo_browser::core::filters";

bool lets_in(const FilterList& list, bool adblock, bool cookie_banners) {
  return list.kind == ListKind::Cookies ? cookie_banners : adblock;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return hex::encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Whether a downloaded body reads as a filter list: text, not a web page, not empty.
bool looks_like_list(std::string_view body) {
  if (body.find('\0') != std::string_view::npos) return false;
  // A UTF-8 byte order mark takes three bytes and is stepped over, or the test of the first
  // visible character would look at the mark instead.
  std::size_t i = body.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\r' || body[i] == '\n')) ++i;
  if (i == body.size()) return false;
  // An error page sent with status 200 starts with < when it is HTML and with { when it is JSON.
  return body[i] != '<' && body[i] != '{';
}

// The list files that can be read, in the order of `ids`, with their texts.
struct ListTexts {
  // ids[i] names the list whose text is texts[i]; both grow together.
  std::vector<std::string> ids;
  std::vector<std::string> texts;
};

ListTexts read_lists(const fs::path& dir, std::span<const std::string> ids) {
  ListTexts out;
  for (const std::string& id : ids) {
    auto text = files::read_all(paths::filter_file(dir, id), kMaxListBytes);
    if (!text) continue;
    out.ids.push_back(id);
    out.texts.push_back(std::move(*text));
  }
  return out;
}

// The digest comes from the caller, so load_or_build can hash texts it already holds while
// engine_key reads the files, and both get the same layout. For easylist alone with only adblock
// on, the first line is followed by "lists easylist", "adblock 1", "cookies 0" and easylist with
// its digest.
std::string key_of(std::span<const std::string> ids, bool adblock, bool cookie_banners,
                   const std::function<std::string(const std::string&)>& digest) {
  std::string key = fmt::format("{} {}\n", std::string_view(adblock::format::kMagic, 8), adblock::format::kVersion);
  key += "lists";
  for (const std::string& id : ids) key += " " + id;
  key += fmt::format("\nadblock {}\ncookies {}\n", adblock ? 1 : 0, cookie_banners ? 1 : 0);
  for (const std::string& id : ids) key += id + " " + digest(id) + "\n";
  return key;
}

// Writing beside the target and renaming means the target changes only after every byte was
// written; a failed write returns before the rename.
Result<void> write_through_temp(const fs::path& target, std::string_view bytes) {
  fs::path temp = target;
  temp += ".tmp";
  TRY(files::write_all(temp, bytes));
  if (auto r = files::replace(temp, target); !r) {
    std::error_code ec;
    fs::remove(temp, ec);
    return r;
  }
  return {};
}

}  // namespace

std::vector<std::string> enabled_lists(std::span<const std::string> ids, bool adblock, bool cookie_banners) {
  std::vector<std::string> out;
  for (const std::string& id : ids) {
    auto entry = catalogue_entry(id);
    if (entry && lets_in(*entry, adblock, cookie_banners)) out.push_back(id);
  }
  return out;
}

EngineHandle builtin_engine(std::span<const std::string> ids, bool adblock, bool cookie_banners) {
  // A privacy or regional list is enough to bring in the ad rules. With ids holding only
  // easylist-cookie and both switches on, ads is false and just the banner rules are compiled.
  const bool ads = std::ranges::any_of(ids, [&](const std::string& id) {
    auto entry = catalogue_entry(id);
    return adblock && entry && entry->kind != ListKind::Cookies;
  });
  std::vector<std::string_view> lists;
  if (ads) lists.push_back(kBuiltinAds);
  if (cookie_banners) lists.push_back(kBuiltinCookieBanners);
  return std::make_shared<const adblock::Engine>(adblock::Engine::build(lists));
}

bool should_block(const adblock::Engine& engine, std::string_view url, std::string_view source_url,
                  std::string_view type, std::string_view method) {
  return request_verdict(engine, url, source_url, adblock::request_type_from_text(type), method).blocked();
}

adblock::Verdict request_verdict(const adblock::Engine& engine, std::string_view url, std::string_view source_url,
                                 adblock::RequestType type, std::string_view method) {
  adblock::Request request;
  request.url = url;
  request.source_url = source_url;
  request.type = type;
  if (!method.empty()) request.method = method;
  return engine.match(request);
}

std::vector<std::string> lists_to_download(std::span<const std::string> ids, bool force,
                                           std::uint64_t last_update_ms, std::int64_t now_ms,
                                           const std::function<bool(std::string_view id)>& readable) {
  // A stored time above INT64_MAX would turn negative in the cast and make the lists look very
  // old; clamped, it cannot be earlier than now.
  const std::int64_t last = last_update_ms > static_cast<std::uint64_t>(INT64_MAX)
                                ? INT64_MAX
                                : static_cast<std::int64_t>(last_update_ms);
  // A last update in the future is not stale. The limit is 4 * 86,400,000 ms, and exactly that age
  // still counts as recent.
  const bool stale = now_ms > last && now_ms - last > kRefreshAfterMs;
  std::vector<std::string> out;
  for (const std::string& id : ids) {
    // readable comes last because the one update_thread passes reads the whole file; forced or
    // stale updates skip that.
    if (force || stale || !readable(id)) out.push_back(id);
  }
  return out;
}

std::string engine_key(const fs::path& dir, std::span<const std::string> ids, bool adblock, bool cookie_banners) {
  return key_of(ids, adblock, cookie_banners, [&](const std::string& id) -> std::string {
    auto text = files::read_all(paths::filter_file(dir, id), kMaxListBytes);
    return text ? sha256_hex(*text) : "-";
  });
}

std::optional<BuiltEngine> load_or_build(const fs::path& dir, std::span<const std::string> ids, bool adblock,
                                         bool cookie_banners) {
  // The files are read once, and the same texts are hashed and compiled, so the key describes what
  // went into the engine even if a file changes meanwhile.
  ListTexts lists = read_lists(dir, ids);
  if (lists.ids.empty()) return std::nullopt;
  // The key covers every requested id, not just the readable ones: a list absent now is entered
  // with a dash, so its later arrival changes the key and forces a rebuild.
  const std::string key = key_of(ids, adblock, cookie_banners, [&](const std::string& id) -> std::string {
    auto at = std::ranges::find(lists.ids, id);
    return at == lists.ids.end() ? "-" : sha256_hex(lists.texts[static_cast<std::size_t>(at - lists.ids.begin())]);
  });
  const fs::path image_path = dir / kEngineFile;
  const fs::path key_path = dir / kEngineKeyFile;

  BuiltEngine out;
  out.lists = lists.ids;
  if (auto stored = files::read_all(key_path, 1 << 20); stored && *stored == key) {
    if (auto loaded = adblock::Engine::load_file(image_path)) {
      out.engine = std::make_shared<const adblock::Engine>(std::move(*loaded));
      out.rules = out.engine->stats().rules;
      out.from_cache = true;
      return out;
    } else {
      core::log::warn(kLog, "bộ lọc đã dựng bị hỏng, dựng lại: {}", loaded.error());
    }
  }

  std::vector<std::string_view> texts(lists.texts.begin(), lists.texts.end());
  adblock::Engine engine = adblock::Engine::build(texts);
  const adblock::BuildStats stats = engine.stats();
  if (stats.skipped > 0) core::log::info(kLog, "bỏ qua {} dòng lọc không dùng được", stats.skipped);
  // The key goes first and comes back last, so a crash in between leaves no key that names
  // an image it did not make.
  std::error_code ec;
  fs::remove(key_path, ec);
  // A failed save costs only the cache: the new key is not written, and this call still returns
  // its engine.
  if (auto saved = engine.save_file(image_path); !saved) {
    core::log::warn(kLog, "không lưu được bộ lọc đã dựng: {}", saved.error());
  } else if (auto written = write_through_temp(key_path, key); !written) {
    core::log::warn(kLog, "không lưu được khóa bộ lọc: {}", written.error().chain_form());
  }
  out.rules = stats.rules;
  out.engine = std::make_shared<const adblock::Engine>(std::move(engine));
  return out;
}

http::Options fetch_options() {
  http::Options o;
  o.https_only = true;
  o.follow_redirects = 5;
  o.timeout = std::chrono::minutes(2);
  o.connect_timeout = std::chrono::seconds(20);
  o.stall_timeout = std::chrono::seconds(30);
  o.decode_compressed = true;
  return o;
}

Result<void> fetch_list(const http::Client& client, std::string_view url, const fs::path& target) {
  if (!url.starts_with("https://")) return fail(fmt::format("địa chỉ danh sách lọc không phải https: {}", url));
  auto got = client.get(url, http::BodyLimit{kMaxListBytes, false});
  if (!got) return fail(fmt::format("không tải được {}: {}", url, got.error().message()));
  if (got->status != 200) return fail(fmt::format("không tải được {}: mã {}", url, got->status));
  if (!looks_like_list(got->body)) return fail(fmt::format("{} không trả về danh sách lọc", url));
  // Only a body that passed every check gets here, so the list from an earlier update survives a
  // failed one.
  return write_through_temp(target, got->body);
}

UpdateResult update_thread(const UpdateRequest& request, const std::function<void(std::string)>& status) {
  const std::vector<std::string> ids = enabled_lists(request.lists, request.adblock, request.cookie_banners);
  UpdateResult result;
  std::size_t failed = 0;
  if (request.download) {
    (void)files::create_dirs(request.dir);
    // Reads under the same size limit as load_or_build, so a file that step would skip is
    // downloaded again.
    auto readable = [&](std::string_view id) {
      return files::read_all(paths::filter_file(request.dir, id), kMaxListBytes).has_value();
    };
    const auto wanted =
        lists_to_download(ids, request.force, request.last_update_ms, request.now_ms, readable);
    if (!wanted.empty()) {
      if (status) status(fmt::format("Đang tải {} danh sách lọc…", wanted.size()));
      http::Client client(request.http);
      for (const std::string& id : wanted) {
        std::string url = request.url_for ? request.url_for(id) : std::string();
        // The lookup cannot be empty here: enabled_lists kept only ids found in the catalogue.
        if (url.empty()) url = std::string(catalogue_entry(id)->url);
        if (auto r = fetch_list(client, url, paths::filter_file(request.dir, id)); !r) {
          // One failure does not stop the other downloads, and an older file of this list can
          // still be compiled below.
          ++failed;
          core::log::warn(kLog, "danh sách lọc {}: {}", id, r.error().chain_form());
        } else {
          result.fresh = true;
        }
      }
    }
  }
  if (auto built = load_or_build(request.dir, ids, request.adblock, request.cookie_banners)) {
    result.engine = std::move(built->engine);
    result.lists = std::move(built->lists);
    result.rules = built->rules;
    // The first number counts lists compiled in, the second failed downloads; a list that failed
    // but has an older readable file is in both.
    result.status = failed > 0 ? fmt::format("{} danh sách lọc, {} danh sách chưa tải được", result.lists.size(), failed)
                               : fmt::format("{} danh sách lọc", result.lists.size());
  } else {
    // The unfiltered request.lists will do, since builtin_engine applies the switches itself.
    result.engine = builtin_engine(request.lists, request.adblock, request.cookie_banners);
    result.rules = result.engine->stats().rules;
    result.status = failed > 0 ? fmt::format("{} (chưa tải được danh sách lọc)", kBuiltinStatus)
                               : std::string(kBuiltinStatus);
  }
  return result;
}

}  // namespace talvo_browser::core::filters
