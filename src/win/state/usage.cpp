/*
 * Keeps the seconds spent per day and host, reads and writes them as JSON, and works out how a
 * host stands against its time limit. The methods that change a Usage first call roll_day, because
 * the extra time and the skipped hosts belong to the one day named in `day`; used_today changes
 * nothing and compares that day itself. For a page, limit_for_url finds the limit through
 * find_limit, and page_limit_json joins it with the usage. Counts are in seconds and limits in
 * minutes, and sums saturate instead of wrapping.
 */
#include "win/state/usage.h"

#include <algorithm>
#include <limits>

#include "core/json/json.h"
#include "core/privacy.h"
#include "core/result.h"
#include "core/text.h"
#include "core/unicode.h"

namespace talvo_browser::win::limits {
namespace {

using core::json::Value;
namespace json = core::json;

constexpr std::size_t kKeptDays = 14;
// The cap holds for each call of add_extra, not for the day's total.
constexpr std::uint64_t kMaxExtraMinutes = 240;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // The room left is tested before adding, since an unsigned sum would wrap to a small number and
  // make a long use look short.
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  // The test for zero keeps the division defined.
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

json::Result<void> expect(json::Reader& r, char open, std::string_view what) {
  // Only peeks: the caller's begin_object or begin_array still has to read the bracket.
  if (r.peek() != open) return std::unexpected(r.unexpected(what));
  return {};
}

// An object read into a map, each member by `read_value`; a repeated key refuses the text.
template <class T, class Read>
json::Result<std::map<std::string, T>> read_map(json::Reader& r, Read&& read_value) {
  TRY(expect(r, '{', "an object"));
  TRY(r.begin_object());
  std::map<std::string, T> out;
  json::Reader::Items items;
  while (true) {
    std::optional<std::string_view> key = TRY(r.next_key(items));
    if (!key) break;
    std::string name(*key);
    if (out.contains(name)) return std::unexpected(r.object_error(json::duplicate_field(name)));
    TRY(r.colon());
    out[std::move(name)] = TRY(read_value(r));
  }
  TRY(r.end_object());
  return out;
}

json::Result<std::map<std::string, std::uint64_t>> read_counts(json::Reader& r) {
  return read_map<std::uint64_t>(r, [](json::Reader& in) { return in.read_integer<std::uint64_t>(); });
}

json::Result<std::map<std::string, std::map<std::string, std::uint64_t>>> read_days(json::Reader& r) {
  return read_map<std::map<std::string, std::uint64_t>>(r, read_counts);
}

json::Result<std::vector<std::string>> read_hosts(json::Reader& r) {
  TRY(expect(r, '[', "an array"));
  TRY(r.begin_array());
  std::vector<std::string> out;
  json::Reader::Items items;
  while (TRY(r.next_element(items))) {
    std::string host(TRY(r.read_string()));
    // A repeated host is dropped quietly and the first one keeps its place, whereas a repeated key
    // in read_map refuses the whole text.
    if (std::ranges::find(out, host) == out.end()) out.push_back(std::move(host));
  }
  TRY(r.end_array());
  return out;
}

json::Result<Usage> read_usage(std::string_view text) {
  json::Reader r(text);
  TRY(expect(r, '{', "an object"));
  TRY(r.begin_object());
  // A key absent from the text leaves its field as a new Usage has it.
  Usage usage;
  bool seen[4] = {};
  constexpr std::string_view kKeys[4] = {"days", "today", "extra", "skipped"};
  json::Reader::Items items;
  while (true) {
    std::optional<std::string_view> key = TRY(r.next_key(items));
    if (!key) break;
    const auto* at = std::ranges::find(kKeys, *key);
    // Unknown keys are read past, so a text with further members still loads.
    if (at == std::end(kKeys)) {
      TRY(r.colon());
      TRY(r.skip_value());
      continue;
    }
    // The position in kKeys selects both the `seen` flag and the switch case, so the order of the
    // names and the case numbers must change together.
    const auto index = static_cast<std::size_t>(at - std::begin(kKeys));
    if (seen[index]) return std::unexpected(r.object_error(json::duplicate_field(*at)));
    seen[index] = true;
    TRY(r.colon());
    switch (index) {
      case 0: usage.seconds = TRY(read_days(r)); break;
      case 1: usage.day = std::string(TRY(r.read_string())); break;
      case 2: usage.extra = TRY(read_counts(r)); break;
      default: usage.skipped = TRY(read_hosts(r)); break;
    }
  }
  TRY(r.end_object());
  TRY(r.finish());
  return usage;
}

void write_counts(json::Writer& w, const std::map<std::string, std::uint64_t>& counts) {
  w.begin_object();
  for (const auto& [host, n] : counts) w.key(host).put(n);
  w.end_object();
}

std::uint64_t count_of(const Usage& usage, std::string_view today, std::string_view host) {
  // Looked up with find, as operator[] would add empty days and hosts and cannot be used on a
  // const record.
  auto d = usage.seconds.find(std::string(today));
  if (d == usage.seconds.end()) return 0;
  auto h = d->second.find(std::string(host));
  return h == d->second.end() ? 0 : h->second;
}

std::string_view trimmed_host(std::string_view host) {
  host = core::unicode::trim_white_space(host);
  while (host.ends_with('.')) host.remove_suffix(1);
  return host;
}

}  // namespace

Value limit_state_json(LimitStatus status) {
  switch (status) {
    case LimitStatus::Within: return "within";
    case LimitStatus::Warning: return "warning";
    case LimitStatus::Over: return "over";
    case LimitStatus::Skipped: return "skipped";
  }
  return "within";
}

std::string_view limit_state_name(LimitStatus status) {
  switch (status) {
    case LimitStatus::Within: return "Within";
    case LimitStatus::Warning: return "Warning";
    case LimitStatus::Over: return "Over";
    case LimitStatus::Skipped: return "Skipped";
  }
  return "Within";
}

Value limit_status_json(const UsageToday& status) {
  // `allowed` and `used` are in seconds, but `limit` is in minutes: a 30 minute limit without
  // extra time gives limit 30 and allowed 1800.
  return Value{{"allowed", status.allowed},
               {"host", status.host},
               {"limit", status.minutes},
               {"state", limit_state_json(status.status)},
               {"used", status.used}};
}

std::optional<Usage> Usage::parse(std::string_view text) {
  auto usage = read_usage(text);
  if (!usage) return std::nullopt;
  return std::move(*usage);
}

// Text that fails anywhere counts as no usage at all; nothing read before the error is kept.
Usage Usage::load(std::string_view text) { return parse(text).value_or(Usage{}); }

std::string Usage::to_text() const {
  json::Writer w(json::Style::Pretty);
  // The four keys must stay the ones read_usage knows, or the values would be skipped as unknown
  // at the next load.
  w.begin_object().key("days").begin_object();
  for (const auto& [d, counts] : seconds) {
    w.key(d);
    write_counts(w, counts);
  }
  w.end_object().key("today").put(day).key("extra");
  write_counts(w, extra);
  w.key("skipped").begin_array();
  for (const std::string& host : skipped) w.put(host);
  w.end_array().end_object();
  return std::move(w).finish().value_or(std::string("{}"));
}

void Usage::roll_day(std::string_view today) {
  // Any other date starts a new day, an earlier one included. On the same day this returns at
  // once, so grants and skips last until the date changes.
  if (day == today) return;
  day = std::string(today);
  extra.clear();
  skipped.clear();
  // Date keys sort as the days do, so the smallest key is the oldest day.
  while (seconds.size() > kKeptDays) seconds.erase(seconds.begin());
}

void Usage::add_seconds(std::string_view today, std::string_view host, std::uint64_t s) {
  roll_day(today);
  // A day or host not seen before starts at zero.
  std::uint64_t& n = seconds[std::string(today)][std::string(host)];
  n = saturating_add(n, s);
}

void Usage::skip_today(std::string_view today, std::string_view host) {
  roll_day(today);
  if (std::ranges::find(skipped, host) == skipped.end()) skipped.emplace_back(host);
}

// Extra time counts from whichever is later, the present allowance or the time already used, so a
// host past its limit still gets the full grant. With a 30 minute limit, 2400 s used and 10
// minutes asked for, the larger of 1800 and 2400 plus 600 gives 3000, and 1200 is stored as extra.
void Usage::add_extra(std::string_view today, const core::settings::TimeLimit& limit, std::uint64_t minutes) {
  roll_day(today);
  const std::uint64_t used = count_of(*this, today, limit.host);
  const std::uint64_t base = std::uint64_t{limit.minutes} * 60;
  std::uint64_t& granted = extra[limit.host];
  const std::uint64_t current = saturating_add(base, granted);
  const std::uint64_t grown = saturating_add(std::max(current, used), 60 * std::min(minutes, kMaxExtraMinutes));
  // Only the part above the limit is stored, because used_today adds the limit again. `grown` is
  // never below `base`, so this cannot wrap.
  granted = grown - base;
}

UsageToday Usage::used_today(std::string_view today, const core::settings::TimeLimit& limit) const {
  UsageToday out;
  out.host = limit.host;
  out.minutes = limit.minutes;
  out.used = count_of(*this, today, limit.host);
  // The record may still be on an earlier day, as nothing is rolled here; its grants and skips
  // must then not count for today.
  const bool current = day == today;
  std::uint64_t granted = 0;
  if (current) {
    if (auto e = extra.find(limit.host); e != extra.end()) granted = e->second;
  }
  out.allowed = saturating_add(saturating_mul(limit.minutes, 60), granted);
  // Tested first, so a skipped host is never reported as over or warned about.
  if (current && std::ranges::find(skipped, limit.host) != skipped.end()) {
    out.status = LimitStatus::Skipped;
  } else if (out.used >= out.allowed) {
    // Reaching the allowance exactly is already over, so a limit of 0 minutes without extra time
    // is over before any use.
    out.status = LimitStatus::Over;
  } else if (out.allowed - out.used <= 60 + std::min<std::uint64_t>(out.allowed / 10, 240)) {
    // The warning covers the last minute plus a tenth of the allowance, the tenth capped at 240 s.
    // An allowance of 1800 warns from 1560 used (60 + 180 left), one of 3600 from 3300 (60 + 240
    // left).
    out.status = LimitStatus::Warning;
  }
  return out;
}

std::optional<core::settings::TimeLimit> find_limit(std::span<const core::settings::TimeLimit> limits,
                                                    std::string_view host) {
  // Only the host asked about is normalised. The hosts in `limits` are compared as they stand, so
  // they must be in lower case to match.
  std::string key(trimmed_host(host));
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::string_view h = key;
  h = core::text::without_www(h, core::text::WwwLabels::One);
  const core::settings::TimeLimit* best = nullptr;
  for (const core::settings::TimeLimit& limit : limits) {
    // An empty entry would otherwise equal a host that trimming left empty.
    if (limit.host.empty()) continue;
    // A limit covers its subdomains, and the dot check keeps whole labels: "shop.example" matches
    // "old.shop.example" but not "myshop.example".
    const bool match = h == limit.host || (h.size() > limit.host.size() && h.ends_with(limit.host) &&
                                           h[h.size() - limit.host.size() - 1] == '.');
    // The longest match is the most specific and wins; between equal entries the first one stays.
    if (match && (best == nullptr || limit.host.size() > best->host.size())) best = &limit;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

std::optional<core::settings::TimeLimit> limit_for_url(const core::settings::Settings& settings,
                                                       std::string_view url) {
  if (!settings.time_limits_on || settings.time_limits.empty()) return std::nullopt;
  // The prefix admits https as well; a page such as about:blank has no limit.
  if (url.size() < 4 || !url.starts_with("http")) return std::nullopt;
  auto host = core::privacy::url_host(url);
  if (!host) return std::nullopt;
  return find_limit(settings.time_limits, *host);
}

Value page_limit_json(const core::settings::Settings& settings, const Usage& usage, std::string_view today,
                      std::string_view url) {
  std::optional<core::settings::TimeLimit> limit = limit_for_url(settings, url);
  if (!limit) return nullptr;
  const UsageToday status = usage.used_today(today, *limit);
  Value out = limit_status_json(status);
  // Compared before subtracting, since the counts are unsigned: 2000 used of 1800 leaves 0.
  out["left"] = status.allowed > status.used ? status.allowed - status.used : 0;
  return out;
}

}  // namespace talvo_browser::win::limits
