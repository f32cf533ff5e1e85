#include "core/ipc/cmd.h"

#include <array>

#include "core/ipc/cmd_readers.h"
#include "core/ipc/message_reader.h"
#include "core/log/log.h"
#include "core/unicode.h"

namespace talvo_browser::core::ipc {
namespace {

constexpr std::string_view kTarget = "talvo_browser::core::ipc";
constexpr std::size_t kLoggedChars = 200;

const std::array<cmd_readers::Slice, cmd_readers::kSlices>& slices() {
  static const std::array<cmd_readers::Slice, cmd_readers::kSlices> all{
      cmd_readers::slice<0>(), cmd_readers::slice<1>(), cmd_readers::slice<2>(), cmd_readers::slice<3>()};
  return all;
}

// The slice that reads variant `index`.
std::size_t slice_of(std::size_t index) {
  std::size_t p = cmd_readers::kSlices - 1;
  while (index < cmd_readers::begin(p)) --p;
  return p;
}

}  // namespace

json::Result<Cmd> SplitReaders<Cmd>::read_content(std::size_t index, const json::Content& content) {
  const std::size_t p = slice_of(index);
  return slices()[p].content[index - cmd_readers::begin(p)](content);
}

json::Result<Cmd> SplitReaders<Cmd>::read_value(std::size_t index, const json::Value& value) {
  const std::size_t p = slice_of(index);
  return slices()[p].value[index - cmd_readers::begin(p)](value);
}

std::string_view cmd_variant_name(std::size_t index) { return variant_names<Cmd>()[index]; }
std::string_view cmd_variant_tag(std::size_t index) { return variant_tags<Cmd>()[index]; }

json::Result<std::size_t> cmd_variant_from_name(std::string_view tag) { return variant_from_tag<Cmd>(tag); }
json::Result<std::size_t> read_cmd_tag(json::Reader& reader) { return read_tag<Cmd>(reader); }

json::Result<Cmd> decode_cmd(std::string_view text) { return message_from_text<Cmd>(text); }

std::optional<Cmd> parse_cmd(std::string_view text) {
  auto cmd = decode_cmd(text);
  if (cmd) return std::move(*cmd);
  // The text goes to the log as sent; the file logger escapes control characters, so a
  // page cannot start a line of its own there.
  log::warn(kTarget, "IPC không hợp lệ ({}): {}", cmd.error().text(), unicode::first_chars(text, kLoggedChars));
  return std::nullopt;
}

json::Result<Cmd> cmd_from_value(json::Value value) { return message_from_value<Cmd>(std::move(value)); }

const json::Record<Rect>& json_record(const Rect*) { return record_table<Rect>(Rect::kExpecting); }
const json::Record<Boost>& json_record(const Boost*) { return record_table<Boost>(Boost::kExpecting); }

json::Result<Rect> read_rect(const json::Content& content) {
  return json_record(static_cast<const Rect*>(nullptr)).from_content(content, json::Words::Message);
}
json::Result<Boost> read_boost(const json::Content& content) {
  return json_record(static_cast<const Boost*>(nullptr)).from_content(content, json::Words::Message);
}

}  // namespace talvo_browser::core::ipc
