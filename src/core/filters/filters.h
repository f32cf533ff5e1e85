#pragma once
// The filter engine of the content views: made from the built-in lists at start-up, then
// from the downloaded lists of the catalogue (kept in the Filters folder) by the filter
// thread, with the compiled engine cached beside them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "adblock/engine.h"
#include "core/http/client.h"
#include "core/result.h"

namespace talvo_browser::core::filters {

namespace fs = std::filesystem;

using EngineHandle = std::shared_ptr<const adblock::Engine>;

inline constexpr std::string_view kEngineFile = "engine.dat";
inline constexpr std::string_view kEngineKeyFile = "engine.key";
inline constexpr std::string_view kBuiltinStatus = "Bộ lọc tích hợp";
// The lists are fetched again once this much time has passed since the last update.
inline constexpr std::int64_t kRefreshAfterMs = 345'600'000;
// A list longer than this is not a filter list.
inline constexpr std::uint64_t kMaxListBytes = std::uint64_t{48} << 20;

// The catalogue ids of `ids` that the switches let in (cookie lists with the cookie-banner
// switch, every other kind with adblock), in the order given; unknown ids are dropped.
std::vector<std::string> enabled_lists(std::span<const std::string> ids, bool adblock, bool cookie_banners);

// The engine of the two built-in lists: the ad list while adblock is on and an ad, privacy,
// regional or annoyance list is chosen; the cookie-banner list while that switch is on.
EngineHandle builtin_engine(std::span<const std::string> ids, bool adblock, bool cookie_banners);

// The engine's verdict on one request, with the request's own method ("GET", "POST", ...).
adblock::Verdict request_verdict(const adblock::Engine& engine, std::string_view url, std::string_view source_url,
                                 adblock::RequestType type, std::string_view method);
// Whether the engine blocks the request; the type by its name ("script", "image", "other", ...).
bool should_block(const adblock::Engine& engine, std::string_view url, std::string_view source_url,
                  std::string_view type, std::string_view method);

// Which lists the update downloads: every one when forced; otherwise those whose file cannot
// be read, and all of them when more than four days have passed since the last update.
std::vector<std::string> lists_to_download(std::span<const std::string> ids, bool force,
                                           std::uint64_t last_update_ms, std::int64_t now_ms,
                                           const std::function<bool(std::string_view id)>& readable);

// What names a compiled engine: the engine format, the chosen lists in order, the two
// switches, and a SHA-256 of each list file ("-" for one that cannot be read).
std::string engine_key(const fs::path& dir, std::span<const std::string> ids, bool adblock, bool cookie_banners);

struct BuiltEngine {
  EngineHandle engine;
  std::vector<std::string> lists;  // ids whose files went into it
  std::uint64_t rules = 0;
  bool from_cache = false;
};

// The engine of the list files in `dir`: engine.dat when engine.key names exactly these
// lists, switches and file contents and the image loads; otherwise built again and cached.
// None when no chosen list file can be read.
std::optional<BuiltEngine> load_or_build(const fs::path& dir, std::span<const std::string> ids, bool adblock,
                                         bool cookie_banners);

// Downloads one list over https into `target` through a temporary file. A failed, empty or
// non-list answer leaves whatever `target` held.
Result<void> fetch_list(const http::Client& client, std::string_view url, const fs::path& target);

// The client options of the list fetcher: https only, time limits, redirects.
http::Options fetch_options();

// What the filter thread needs, copied out of the application state.
struct UpdateRequest {
  std::vector<std::string> lists;  // the filterLists setting, sorted, no repeats
  bool adblock = true;
  bool cookie_banners = true;
  std::uint64_t last_update_ms = 0;
  bool download = true;
  bool force = false;
  std::int64_t now_ms = 0;
  fs::path dir;  // the Filters folder
  // The download address of a list; empty: the catalogue's.
  std::function<std::string(std::string_view id)> url_for;
  http::Options http = fetch_options();
};

// The thread's one result (the FilterEngine event's fields).
struct UpdateResult {
  std::vector<std::string> lists;
  std::string status;
  EngineHandle engine;
  std::uint64_t rules = 0;
  bool fresh = false;  // lists were downloaded
};

// The body of the filter thread: downloads what the rule asks (reporting "Đang tải {n} danh
// sách lọc…" through `status` first), then loads or builds the engine. Always gives an engine:
// the built-in one when no list file can be read.
UpdateResult update_thread(const UpdateRequest& request, const std::function<void(std::string)>& status);

}  // namespace talvo_browser::core::filters
