// The JSON engine under arbitrary input: the value, content and skip walks must agree,
// and a value written compact or pretty must read back as the same value.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"

namespace json = talvo_browser::core::json;

namespace {

// Reads the same bytes as a value, as content and by skipping, and aborts through check at the
// first disagreement, which is how the fuzzer learns of it. An accepted value goes on through both
// writers and back; a refused one has its error compared instead. Whatever the outcome, the text
// is then also read as a typed record.
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "json_fuzz: %s\n", what);
    std::abort();
  }
}

// Gives the record reader a required text, an optional number, a list with a default and a field
// that holds a value of any shape.
struct Item {
  std::string name;
  std::optional<std::uint32_t> count;
  std::vector<double> sizes;
  json::Value extra;
};

const json::Record<Item>& item_record() {
  // Built on the first input and reused for the later ones.
  static const json::Record<Item> record("struct Item", {
      json::required<&Item::name>("name"),
      json::optional<&Item::count>("count"),
      json::with_default<&Item::sizes>("sizes").or_key("s"),
      json::with_default<&Item::extra>("extra"),
  });
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto value = json::parse(text);

  json::Reader content_reader(text);
  auto content = json::read_content(content_reader);
  std::optional<json::Error> content_error;
  // Reading one content is not yet acceptance: finish must succeed too. The error kept is that of
  // the first step to fail.
  if (!content) content_error = content.error();
  else if (auto end = content_reader.finish(); !end) content_error = end.error();

  // Checked in one direction only: skipping must accept what the value reader accepts, but its
  // result is not looked at when the value is refused.
  json::Reader skip_reader(text);
  auto skipped = skip_reader.skip_value();
  if (skipped) skipped = skip_reader.finish();

  if (value) {
    check(!content_error, "content refused what the value accepted");
    check(json::identical(json::to_value(*content), *value), "content and value differ");
    check(json::identical(json::to_value(std::move(*content)), *value), "moved content and value differ");
    check(bool(skipped), "skip refused what the value accepted");
    auto compact = json::to_compact(*value);
    check(bool(compact), "a parsed value could not be written");
    auto again = json::parse(*compact);
    check(again && json::identical(*again, *value), "compact text did not read back the same");
    auto pretty = json::to_pretty(*value);
    check(bool(pretty), "a parsed value could not be written pretty");
    auto pretty_again = json::parse(*pretty);
    check(pretty_again && json::identical(*pretty_again, *value), "pretty text did not read back the same");
    (void)item_record().from_value(*value, json::Words::Message);
  } else {
    // An empty content_error fails here too, since it means content accepted a text the value
    // reader refused.
    check(content_error && *content_error == value.error(), "content and value refused differently");
    check(value.error().has_position(), "a text error without position");
  }

  // The lowest bit of the size switches budgeted skipping, on for 7 bytes and off for 8, so both
  // modes get exercised while a given input always repeats the same way.
  json::Reader record_reader(text, {.budgeted_skip = (size & 1) != 0, .words = json::Words::Settings});
  auto item = item_record().from_text(record_reader);
  if (item) {
    json::Writer w(json::Style::Pretty);
    item_record().write(w, *item);
    (void)std::move(w).finish();
  } else {
    check(item.error().has_position(), "a record error from text without position");
  }
  if (content) (void)item_record().from_content(*content, json::Words::Message);
  return 0;
}
