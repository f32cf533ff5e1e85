#pragma once
// The two records that commands carry inside a field.

#include <string>
#include <string_view>

#include "core/ipc/fields.h"

namespace talvo_browser::core::json {
template <class T>
class Record;
}  // namespace talvo_browser::core::json

namespace talvo_browser::core::ipc {

// A rectangle in the sending page's CSS pixels (a popup's anchor, a hovered tab). Pages
// write width and height as "w" and "h". The numbers are taken as sent, negative, zero and
// huge ones included: page_numbers.h turns them into window pixels.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  static constexpr std::string_view kExpecting = "struct Rect";
  TALVO_IPC_RECORD(Rect, field("x", &Rect::x), field("y", &Rect::y), field("width", &Rect::width).or_key("w"),
                   field("height", &Rect::height).or_key("h"))
};

// A site's style boost as the boost panel sends it; a member left out takes the value here.
struct Boost {
  bool on = true;
  std::string font;
  std::string look;
  std::string css;
  static constexpr std::string_view kExpecting = "struct Boost";
  TALVO_IPC_RECORD(Boost, field("on", &Boost::on).defaulted(), field("font", &Boost::font).defaulted(),
                   field("look", &Boost::look).defaulted(), field("css", &Boost::css).defaulted())
};

// Their reading tables, found by the JSON field kinds of the commands that carry them.
const json::Record<Rect>& json_record(const Rect*);
const json::Record<Boost>& json_record(const Boost*);

}  // namespace talvo_browser::core::ipc
