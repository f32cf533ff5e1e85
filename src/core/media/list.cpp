/*
 * Turns untrusted media reports into bounded entries and keeps them in a map, with a separate
 * vector for their start order. record() cleans a report, compares it with the stored entry, and
 * on a real change stores it, updates the order and evicts down to the limit. Both containers have
 * to hold the same keys, since the display order is worked out from the two together.
 */
#include "core/media/list.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/unicode.h"

namespace talvo_browser::core::media {
namespace {

std::string clean_text(const std::optional<std::string>& text, std::size_t chars) {
  if (!text) return {};
  return unicode::first_chars(unicode::collapse_white_space(*text), chars);
}

std::string clean_artwork(const std::optional<std::string>& artwork) {
  if (!artwork) return {};
  std::string_view url = unicode::trim_white_space(*artwork);
  // An address that is too long is dropped, not cut, because a shortened one would point
  // elsewhere.
  if (url.size() > kArtworkBytes) return {};
  if (!url.starts_with("https://") && !url.starts_with("http://")) return {};
  // The pages put it into an attribute: nothing in it may end the attribute or the tag.
  if (url.find_first_of("<>\"' \n") != std::string_view::npos) return {};
  return std::string(url);
}

double clean_seconds(std::optional<double> value) {
  // Missing, NaN, infinite and negative values all become 0, so a stream reporting an infinite
  // duration is stored with 0.
  if (!value || !std::isfinite(*value) || *value <= 0) return 0;
  return std::min(*value, kMaxSeconds);
}

double clean_rate(std::optional<double> value) {
  // Rates out of range fall back to normal speed instead of being clamped: 0.05 and 20 both give
  // 1, while 16 is kept.
  if (!value || !std::isfinite(*value) || *value <= kMinRate || *value > kMaxRate) return 1;
  return *value;
}

// Everything but the position and the time it was taken.
bool same_but_position(const MediaEntry& a, const MediaEntry& b) {
  return a.playing == b.playing && a.duration == b.duration && a.rate == b.rate && a.video == b.video &&
         a.can_prev == b.can_prev && a.can_next == b.can_next && a.pip == b.pip && a.title == b.title &&
         a.artist == b.artist && a.album == b.album && a.artwork == b.artwork;
}

}  // namespace

MediaEntry clean_report(const ipc::MediaReport& report, std::uint64_t now) {
  MediaEntry e;
  e.title = clean_text(report.title, kTitleChars);
  e.artist = clean_text(report.artist, kArtistChars);
  e.album = clean_text(report.album, kArtistChars);
  e.artwork = clean_artwork(report.artwork);
  e.position = clean_seconds(report.position);
  e.duration = clean_seconds(report.duration);
  e.rate = clean_rate(report.rate);
  e.at = now;
  e.playing = report.playing;
  e.video = report.video.value_or(false);
  e.can_prev = report.can_prev.value_or(false);
  e.can_next = report.can_next.value_or(false);
  e.pip = report.pip.value_or(false);
  return e;
}

double position_at(const MediaEntry& entry, std::uint64_t now) {
  if (!entry.playing || now <= entry.at) return entry.position;
  // From position 10 at rate 2, 3000 ms later gives 10 + 3 * 2 = 16. The result is not capped at
  // the duration.
  return entry.position + static_cast<double>(now - entry.at) / 1000.0 * entry.rate;
}

bool MediaList::record(std::uint64_t key, const ipc::MediaReport& report, std::uint64_t now) {
  if (report.none.value_or(false)) return remove(key);
  MediaEntry candidate = clean_report(report, now);
  auto stored = entries.find(key);
  if (stored == entries.end() && !candidate.playing) return false;
  bool starts = stored == entries.end();
  if (stored != entries.end()) {
    const MediaEntry& old = stored->second;
    // The new position is compared with where the stored entry would be by now. An entry playing
    // from 10 at rate 1 is expected at 14 after 4 seconds, so a report of 14.8 changes nothing.
    // The stored entry keeps its old time, so small differences cannot add up unnoticed.
    if (same_but_position(candidate, old) &&
        std::abs(candidate.position - position_at(old, now)) < kSamePositionSeconds) {
      return false;
    }
    // Worked out before the entry is overwritten below, since old refers into the map. Only a
    // change from paused to playing counts as a start; pausing or seeking keeps the place in the
    // order.
    starts = !old.playing && candidate.playing;
  }
  entries[key] = std::move(candidate);

  auto placed = std::ranges::find(order, key);
  if (starts && placed != order.end()) {
    order.erase(placed);
    placed = order.end();
  }
  if (placed == order.end()) order.push_back(key);

  while (order.size() > kMaxSources) {
    // Picks the source earliest in the order that is not playing, or a key without an entry. If
    // all of them play, the front one goes. A newly added key sits at the end and must be playing,
    // so it is not the one evicted.
    auto victim = std::ranges::find_if(order, [&](std::uint64_t k) {
      auto e = entries.find(k);
      return e == entries.end() || !e->second.playing;
    });
    if (victim == order.end()) victim = order.begin();
    entries.erase(*victim);
    order.erase(victim);
  }
  return true;
}

bool MediaList::remove(std::uint64_t key) {
  std::erase(order, key);
  return entries.erase(key) > 0;
}

std::optional<std::uint64_t> MediaList::current() const { return top_session(order, entries); }

std::vector<std::uint64_t> MediaList::ordered() const { return ordered_sessions(order, entries); }

}  // namespace talvo_browser::core::media
