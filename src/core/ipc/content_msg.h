#pragma once
// Messages from the scripts the program puts into web pages (the page helper, the reading
// view, the element zapper), tagged by "t". Web pages are not trusted: a text is capped
// before it is read, and a text that is refused leaves no trace at all (no log line, no
// answer), so a page cannot fill the log or learn what the program accepts.
//
// The variant order below is the wire order of the message set and never changes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/ipc/fields.h"
#include "core/ipc/media_report.h"
#include "core/json/content.h"
#include "core/json/error.h"
#include "core/json/reader.h"
#include "core/json/value.h"

namespace talvo_browser::core::json {
template <class T>
class Record;
}  // namespace talvo_browser::core::json

namespace talvo_browser::core::ipc {

// Texts longer than this are dropped unread.
inline constexpr std::size_t kContentMsgMaxBytes = 262144;

// One more version of a media file that a page offers: {"url","label"} or [url, label].
struct MediaVariantIn {
  std::string url;
  std::string label;  // absent: empty; null is refused
  TALVO_IPC_RECORD(MediaVariantIn, field("url", &MediaVariantIn::url),
                   field("label", &MediaVariantIn::label).defaulted())
};
const json::Record<MediaVariantIn>& json_record(const MediaVariantIn*);

struct ContentMsg {
  static constexpr std::string_view kTagKey = "t";
  static constexpr std::string_view kSetName = "ContentMsg";

  struct Cosmetic {
    std::string url;
    TALVO_IPC_RECORD(Cosmetic, field("url", &Cosmetic::url))
  };
  struct ClassIds {
    std::vector<std::string> classes;
    std::vector<std::string> ids;
    TALVO_IPC_RECORD(ClassIds, field("classes", &ClassIds::classes), field("ids", &ClassIds::ids))
  };
  using Media = MediaReport;
  struct Warm {
    std::string host;
    TALVO_IPC_RECORD(Warm, field("host", &Warm::host))
  };
  // The link's box in CSS pixels of the viewport, as the page measured it: any float,
  // negative, huge and not-a-scale ones included. Receivers turn them into window pixels
  // through page_numbers.h, never by a bare cast.
  struct LinkHover {
    std::string url;
    double x = 0, y = 0, w = 0, h = 0, dpr = 0;
    TALVO_IPC_RECORD(LinkHover, field("url", &LinkHover::url), field("x", &LinkHover::x), field("y", &LinkHover::y),
                     field("w", &LinkHover::w), field("h", &LinkHover::h), field("dpr", &LinkHover::dpr))
  };
  struct LinkHoverEnd { TALVO_IPC_UNIT(LinkHoverEnd) };
  struct Peek {
    std::string url;
    TALVO_IPC_RECORD(Peek, field("url", &Peek::url))
  };
  struct PeekEscape { TALVO_IPC_UNIT(PeekEscape) };
  struct MediaFound {
    std::string url;
    std::string kind;
    std::optional<double> duration;
    std::optional<std::string> label;
    std::optional<std::uint32_t> height;
    std::optional<std::vector<MediaVariantIn>> variants;
    TALVO_IPC_RECORD(MediaFound, field("url", &MediaFound::url), field("kind", &MediaFound::kind),
                     field("duration", &MediaFound::duration), field("label", &MediaFound::label),
                     field("height", &MediaFound::height), field("variants", &MediaFound::variants))
  };
  struct Scroll { TALVO_IPC_UNIT(Scroll) };
  struct Reader {
    bool available = false;
    TALVO_IPC_RECORD(Reader, field("available", &Reader::available))
  };
  struct ReaderState {
    bool open = false;
    TALVO_IPC_RECORD(ReaderState, field("open", &ReaderState::open))
  };
  struct ReaderPrefs {
    std::uint32_t size = 0;
    std::string theme;
    std::string font;
    TALVO_IPC_RECORD(ReaderPrefs, field("size", &ReaderPrefs::size), field("theme", &ReaderPrefs::theme),
                     field("font", &ReaderPrefs::font))
  };
  struct Zap {
    std::string selector;
    TALVO_IPC_RECORD(Zap, field("selector", &Zap::selector))
  };
  struct ZapUndo {
    std::string selector;
    TALVO_IPC_RECORD(ZapUndo, field("selector", &ZapUndo::selector))
  };
  struct ZapDone { TALVO_IPC_UNIT(ZapDone) };
  struct LimitMenu { TALVO_IPC_UNIT(LimitMenu) };
  struct Dismiss { TALVO_IPC_UNIT(Dismiss) };
  struct PopupBlocked {
    std::string url;
    TALVO_IPC_RECORD(PopupBlocked, field("url", &PopupBlocked::url))
  };
  // The page's colour as it reports it; normalize_hex_color tells whether it is one.
  struct Theme {
    std::string color;
    TALVO_IPC_RECORD(Theme, field("color", &Theme::color))
  };
  struct ExtStorePrompt { TALVO_IPC_UNIT(ExtStorePrompt) };

  using Variant = std::variant<Cosmetic, ClassIds, Media, Warm, LinkHover, LinkHoverEnd, Peek, PeekEscape, MediaFound,
                               Scroll, Reader, ReaderState, ReaderPrefs, Zap, ZapUndo, ZapDone, LimitMenu, Dismiss,
                               PopupBlocked, Theme, ExtStorePrompt>;
  Variant value;

  friend bool operator==(const ContentMsg&, const ContentMsg&) = default;
};

// ---- Entry points

// The message in a text a web page posted, or none: over kContentMsgMaxBytes, not one
// JSON value followed by white space only, or not a valid message. Silent on refusal.
std::optional<ContentMsg> parse_content_msg(std::string_view text);

// The page's theme colour as "#" and six lower-case hex digits, or none. Unicode white
// space around it is ignored.
std::optional<std::string> normalize_hex_color(std::string_view text);

// ---- The reader behind parse_content_msg, for tests and tools that want the error

// One message at the reader (tag "t" anywhere in the object, or first in the array);
// what follows the value is the caller's concern.
json::Result<ContentMsg> deserialize_content_msg(json::Reader& reader);
// The whole text (no size cap): the message, then white space only.
json::Result<ContentMsg> decode_content_msg(std::string_view text);

// The tag at the reader, as the variant's index 0..20.
json::Result<std::size_t> read_content_msg_tag(json::Reader& reader);
std::span<const std::string_view> content_msg_tags();

// Field readers over buffered values (the variant readers use the same rules).
json::Result<std::vector<std::string>> read_string_list(const json::Content& value);
json::Result<std::vector<MediaVariantIn>> read_media_variants(const json::Content& value);

// Which field of mediaFound a key names: 0 url, 1 kind, 2 duration, 3 label, 4 height,
// 5 variants, 6 any other key (skipped).
std::size_t media_found_field_from_str(std::string_view key);
std::size_t media_found_field_from_bytes(std::span<const std::uint8_t> key);

// The message as a value: an object with "t", or the array with the tag first. Optional
// fields that are none are left out of the object and null in the array.
json::Value content_msg_to_value(const ContentMsg& message, bool array_form);

}  // namespace talvo_browser::core::ipc
