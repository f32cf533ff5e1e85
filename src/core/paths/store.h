#pragma once
// The JSON state files: one way for every record to reach the disk and come back.
//
// A load never fails. A missing file, or an encrypted file while this process has no key,
// gives the default and leaves the file alone, silently. A file that is there but cannot be
// read (access refused, not a regular file, larger than files::kMaxReadBytes), decrypted or
// parsed is logged (WARN), set aside under its name with the extension "bad" (profiles.json
// -> profiles.bad; an earlier bad copy is kept, the new one becomes profiles.2.bad, ...) and
// the default is used.
//
// A save writes the record as pretty JSON, encrypted when there is a key, to the name with
// the extension "tmp" (session.json -> session.tmp) and renames that over the file, so the
// file is always the old one or the whole new one. Saves log nothing: the caller does. Two
// files are not saved over, as their content would be lost: an encrypted file while there is
// no key, and a file that could be neither read nor set aside; the save is skipped and says
// so in the log once per file.
//
// Records come with their own reader and writer: a json::Record field table (found through
// `json_record` when the record declares one, or passed in), or functions of the owner.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/clock.h"
#include "core/json/json.h"
#include "core/paths/paths.h"
#include "core/result.h"

namespace talvo_browser::core::paths {

fs::path tmp_path(const fs::path& path);  // the extension replaced by "tmp"
fs::path bad_path(const fs::path& path);  // the extension replaced by "bad"

// The plain bytes of a state file (read and decrypted), or none when the default must be
// used; logs and sets the file aside as described above.
std::optional<std::string> read_state_file(const fs::path& path);

// For a file whose plain text the record's reader refused: logs "không đọc được {path}:
// {error}" and sets the file aside.
void set_aside_unparsable(const fs::path& path, std::string_view error);

// For a file that is there but cannot be read (access refused, not a regular file, too large)
// or decrypted: logs it (WARN) and sets the file aside, as read_state_file does.
void set_aside_unreadable(const fs::path& path, const Error& error);

// Writes the text as the state file (parent folders created, encrypted, through the "tmp"
// name). The error of the step that failed.
Result<void> write_state_file(const fs::path& path, std::string_view text);

namespace detail {
inline std::string error_text(const Error& e) { return e.chain_form(); }
inline std::string error_text(const json::Error& e) { return e.text(); }

template <class T>
const json::Record<T>& table_of() {
  return json_record(static_cast<const T*>(nullptr));
}

// Runs the record's writer on a pretty writer and returns the text.
template <class Write>
Result<std::string> pretty(Write&& write) {
  json::Writer out(json::Style::Pretty);
  using Outcome = decltype(write(out));
  if constexpr (!std::is_void_v<Outcome>) {
    if (auto ok = write(out); !ok) return std::unexpected(Error(ok.error()));
  } else {
    write(out);
  }
  auto text = std::move(out).finish();
  if (!text) return std::unexpected(Error(text.error()));
  return std::move(*text);
}
}  // namespace detail

// load_json(path, read, fallback): read(text) gives the record or an error (the program's or
// a JSON reader's). The fallback is the record's default.
template <class T, class Read>
  requires std::invocable<Read&, std::string_view>
T load_json(const fs::path& path, Read&& read, T fallback) {
  auto text = read_state_file(path);
  if (!text) return fallback;
  auto record = read(std::string_view(*text));
  if (!record) {
    set_aside_unparsable(path, detail::error_text(record.error()));
    return fallback;
  }
  return T(std::move(*record));
}

// With a field table: one value of the record's shape, white space around it and nothing else.
template <class T>
T load_json(const fs::path& path, const json::Record<T>& table, T fallback = T{}) {
  return load_json(
      path,
      [&](std::string_view text) -> json::Result<T> {
        json::Reader reader(text);
        auto record = table.from_text(reader);
        if (!record) return record;
        if (auto end = reader.finish(); !end) return std::unexpected(std::move(end).error());
        return record;
      },
      std::move(fallback));
}

// With the record's own table.
template <json::HasRecord T>
T load_json(const fs::path& path, T fallback = T{}) {
  return load_json(path, detail::table_of<T>(), std::move(fallback));
}

// save_json(path, record, write): write(json::Writer&, record) writes the record (returning
// nothing, or a result whose error ends the save).
template <class T, class Write>
  requires std::invocable<Write&, json::Writer&, const T&>
Result<void> save_json(const fs::path& path, const T& record, Write&& write) {
  auto text = detail::pretty([&](json::Writer& out) { return write(out, record); });
  if (!text) return std::unexpected(std::move(text).error());
  return write_state_file(path, *text);
}

template <class T>
Result<void> save_json(const fs::path& path, const T& record, const json::Record<T>& table) {
  return save_json(path, record, [&](json::Writer& out, const T& r) { table.write(out, r); });
}

template <json::HasRecord T>
Result<void> save_json(const fs::path& path, const T& record) {
  return save_json(path, record, detail::table_of<T>());
}

// ---- stats.json: six unsigned counters (members total_blocked, total_cookies_blocked,
// total_https_upgrades, day, today_blocked, today_cookies_blocked), whose record and reader
// belong to the blocking counters; the store writes the six keys and starts a new day.

inline constexpr std::int64_t kMsPerDay = 86'400'000;

// Days since 1970-01-01 UTC.
std::uint64_t day_of(std::int64_t unix_ms);

template <class Stats>
void start_day(Stats& stats, std::uint64_t today) {
  if (stats.day == today) return;
  stats.day = today;
  stats.today_blocked = 0;
  stats.today_cookies_blocked = 0;
}

// read: the record's reader, as for load_json.
template <class Stats, class Read>
  requires std::invocable<Read&, std::string_view> || std::same_as<std::remove_cvref_t<Read>, json::Record<Stats>>
Stats load_stats(const fs::path& data_dir, Read&& read, const Clock& clock = system_clock()) {
  Stats stats = load_json(stats_file(data_dir), std::forward<Read>(read), Stats{});
  start_day(stats, day_of(clock.now_ms()));
  return stats;
}

template <json::HasRecord Stats>
Stats load_stats(const fs::path& data_dir, const Clock& clock = system_clock()) {
  return load_stats<Stats>(data_dir, detail::table_of<Stats>(), clock);
}

template <class Stats>
Result<void> save_stats(const fs::path& data_dir, const Stats& stats) {
  return save_json(stats_file(data_dir), stats, [](json::Writer& w, const Stats& s) {
    w.begin_object()
        .member("totalBlocked", std::uint64_t{s.total_blocked})
        .member("totalCookiesBlocked", std::uint64_t{s.total_cookies_blocked})
        .member("totalHttpsUpgrades", std::uint64_t{s.total_https_upgrades})
        .member("day", std::uint64_t{s.day})
        .member("todayBlocked", std::uint64_t{s.today_blocked})
        .member("todayCookiesBlocked", std::uint64_t{s.today_cookies_blocked})
        .end_object();
  });
}

// ---- Files read quietly (downloads.json, usage.json): any failure gives the empty record and
// nothing is logged. The file is left in place; one that exists but cannot be decrypted or
// read as its record is first copied aside (downloads.bad, downloads.2.bad, ...), since the
// next save replaces it.

// The file's text (invalid UTF-8 replaced by U+FFFD), or none.
std::optional<std::string> read_quiet_text(const fs::path& path);
// Copies the file aside, quietly.
void keep_unreadable(const fs::path& path);

std::optional<std::string> read_downloads_text(const fs::path& data_dir);
void keep_unreadable_downloads(const fs::path& data_dir);

// Raises the counter to at least `at_least` (an atomic maximum: never lowers it, never loses
// a concurrent increment).
void raise_to_at_least(std::atomic<std::uint64_t>& counter, std::uint64_t at_least);

// read(text) gives the list, or an error for text it cannot read; largest_id(list) is the
// largest download id in it (0 when empty). The id counter is raised past it.
template <class Read, class LargestId>
auto load_downloads(const fs::path& data_dir, Read&& read, LargestId&& largest_id, std::atomic<std::uint64_t>& next_id) {
  using List = typename std::remove_cvref_t<std::invoke_result_t<Read&, std::string_view>>::value_type;
  auto text = read_downloads_text(data_dir);
  if (!text) return List{};
  auto list = read(std::string_view(*text));
  if (!list) {
    keep_unreadable_downloads(data_dir);
    return List{};
  }
  raise_to_at_least(next_id, static_cast<std::uint64_t>(largest_id(*list)) + 1);
  return List(std::move(*list));
}

}  // namespace talvo_browser::core::paths
