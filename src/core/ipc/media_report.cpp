#include "core/ipc/media_report.h"

#include "core/ipc/message_reader.h"

namespace talvo_browser::core::ipc {

json::Result<MediaReport> read_media_report(const json::Content& content) {
  // A table of its own: the message engine names the same fields "struct variant
  // ContentMsg::Media" when it reads them as the body of that variant.
  static const json::Record<MediaReport> table(
      "struct MediaReport", detail::json_fields<MediaReport>(std::make_index_sequence<field_count_v<MediaReport>>{}));
  return table.from_content(content, json::Words::Message);
}

std::optional<std::size_t> media_report_field_from_str(std::string_view key) { return field_index<MediaReport>(key); }

std::optional<std::size_t> media_report_field_from_bytes(std::span<const std::uint8_t> key) {
  return field_index<MediaReport>(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

json::Value write_media_report(const MediaSession& s) {
  json::Value out = json::Value::object();
  out["title"] = s.title;
  out["artist"] = s.artist;
  out["album"] = s.album;
  out["artwork"] = s.artwork;
  // A float that is not finite is written as null; the media store keeps them finite.
  out["position"] = s.position;
  out["duration"] = s.duration;
  out["rate"] = s.rate;
  out["at"] = s.at;
  out["playing"] = s.playing;
  out["video"] = s.video;
  out["canPrev"] = s.can_prev;
  out["canNext"] = s.can_next;
  out["pip"] = s.pip;
  return out;
}

}  // namespace talvo_browser::core::ipc
