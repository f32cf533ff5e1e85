#pragma once
// What a web page says it plays (the body of its "media" message), and the state the
// program keeps for one playing source, written as the JSON the players draw from.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "core/ipc/fields.h"
#include "core/json/content.h"
#include "core/json/error.h"
#include "core/json/value.h"

namespace talvo_browser::core::ipc {

// Every field may be left out, and an array may stop early: `playing` is then false and
// the others none. Only `playing` refuses null. As a variant of ContentMsg the record is
// named Media (its tag is "media").
struct MediaReport {
  bool playing = false;
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  std::optional<std::string> artwork;
  std::optional<double> position;
  std::optional<double> duration;
  std::optional<double> rate;
  std::optional<bool> video;
  std::optional<bool> can_prev;
  std::optional<bool> can_next;
  std::optional<bool> pip;
  std::optional<bool> none;
  static constexpr std::string_view kName = "Media";
  static constexpr auto fields() {
    return std::tuple{field("playing", &MediaReport::playing).defaulted(),
                   field("title", &MediaReport::title).defaulted(), field("artist", &MediaReport::artist).defaulted(),
                   field("album", &MediaReport::album).defaulted(),
                   field("artwork", &MediaReport::artwork).defaulted(),
                   field("position", &MediaReport::position).defaulted(),
                   field("duration", &MediaReport::duration).defaulted(),
                   field("rate", &MediaReport::rate).defaulted(), field("video", &MediaReport::video).defaulted(),
                   field("canPrev", &MediaReport::can_prev).defaulted(),
                   field("canNext", &MediaReport::can_next).defaulted(), field("pip", &MediaReport::pip).defaulted(),
                   field("none", &MediaReport::none).defaulted()};
  }
  friend bool operator==(const MediaReport&, const MediaReport&) = default;
};

// The body of a "media" message from its buffered content (the entries beside "t", or the
// elements after the tag).
json::Result<MediaReport> read_media_report(const json::Content& content);

// A report key's place 0..12 in the field list, or none for a key the report does not
// have (exact and case-sensitive: "Title" is not "title").
std::optional<std::size_t> media_report_field_from_str(std::string_view key);
std::optional<std::size_t> media_report_field_from_bytes(std::span<const std::uint8_t> key);

// The state of one playing source (a tab or a side-panel web view), as the media store
// keeps it: the values already cleaned and the floats finite.
struct MediaSession {
  std::string title;
  std::string artist;
  std::string album;
  std::string artwork;  // empty when none
  double position = 0;  // seconds, at the time `at`
  double duration = 0;  // seconds, 0 when unknown
  double rate = 1;
  std::uint64_t at = 0;  // arrival of the report, Unix ms
  bool playing = false;
  bool video = false;
  bool can_prev = false;
  bool can_next = false;
  bool pip = false;
  friend bool operator==(const MediaSession&, const MediaSession&) = default;
};

// The session as a JSON object of its 13 keys, none left out.
json::Value write_media_report(const MediaSession& session);

}  // namespace talvo_browser::core::ipc
