// setup-cmd: a page message -> the command with all its fields as compact JSON, or none.
// setup-asset: a request path -> "200 <Content-Type>" or "404".
// setup-size-mb: a byte count -> the size as "init" carries it.
// setup-window-pos: [left, top, width, height, dpi] -> [x, y].
// setup-init: {"installed":[dir, version]|null, "sizeBytes":n, "isDefault":bool} -> the message.
// setup-dir-message: {"installed":dir|null, "chosen":dir, "default":dir} -> the message.

#include <charconv>

#include "core/json/json.h"
#include "probe.h"
#include "setup/ui/cmd.h"
#include "setup/ui/page.h"

namespace talvo_browser::probe {
namespace {

namespace json = core::json;
namespace ui = setup::ui;

// Gives every JSON answer here its form: a value that cannot be serialised becomes a refusal
// carrying the writer's message, so a caller never takes a failure for an empty answer.
Outcome compact(const json::Value& value) {
  auto text = json::to_compact(value);
  if (!text) return refused(text.error().message());
  return {*text};
}

// A message that does not decode is a regular result, "none", and not a refusal, because rejecting
// a message is one of the outcomes this domain reports.
Outcome cmd(const std::string& input, const std::vector<std::string>&) {
  auto decoded = ui::decode_cmd(input);
  if (!decoded) return {"none"};
  return compact(ui::cmd_to_value(*decoded));
}

Outcome asset(const std::string& input, const std::vector<std::string>&) {
  ui::AssetAnswer answer = ui::serve_asset(input);
  // Any status but 200 is reported as 404. The check must come before the next line, which
  // dereferences content_type without testing it.
  if (answer.status != 200) return {"404"};
  return {"200 " + std::string(*answer.content_type)};
}

Outcome size_mb(const std::string& input, const std::vector<std::string>&) {
  std::uint64_t bytes = 0;
  auto [end, ec] = std::from_chars(input.data(), input.data() + input.size(), bytes);
  // The whole input has to be digits: from_chars skips no leading blanks, and the end check turns
  // down leftovers, so "1048576\n" is refused because of its newline. Empty input and a value
  // above 64 bits are caught through ec.
  if (ec != std::errc() || end != input.data() + input.size()) return refused("the input is not a byte count");
  return compact(json::Value(ui::size_mb_rounded(ui::size_mb_of(bytes))));
}

Outcome window_pos(const std::string& input, const std::vector<std::string>&) {
  auto value = json::parse(input);
  if (!value) return refused(value.error().message());
  // The array test is needed beside the count, since an object with five members also has size 5.
  if (!value->is_array() || value->size() != 5) return refused("the input is not [left, top, width, height, dpi]");
  double n[5];
  for (std::size_t i = 0; i < 5; ++i) {
    if (!(*value)[i].is_number()) return refused("the input is not [left, top, width, height, dpi]");
    n[i] = (*value)[i].get<double>();
  }
  ui::LogicalPosition at = ui::window_position(n[0], n[1], n[2], n[3], n[4]);
  return compact(json::Value::array({at.x, at.y}));
}

Outcome init(const std::string& input, const std::vector<std::string>&) {
  auto value = json::parse(input);
  if (!value) return refused(value.error().message());
  if (!value->is_object()) return refused("the input is not an object");
  std::optional<install::InstallInfo> installed;
  auto in = value->find("installed");
  // A missing key and an explicit null both mean that nothing is installed. Any other shape is
  // refused, so a pair such as ["C:\\App", "1.2.0"] passes while ["C:\\App"] does not.
  if (in != value->end() && !in->is_null()) {
    if (!in->is_array() || in->size() != 2 || !(*in)[0].is_string() || !(*in)[1].is_string()) {
      return refused("\"installed\" is not [dir, version] or null");
    }
    installed = install::InstallInfo{(*in)[0].get<std::string>(), (*in)[1].get<std::string>()};
  }
  auto bytes = value->find("sizeBytes");
  auto is_default = value->find("isDefault");
  // Only a non-negative JSON integer passes: -1 and 1.5 are both refused before the 64-bit read.
  if (bytes == value->end() || !bytes->is_number_unsigned()) return refused("\"sizeBytes\" is not a byte count");
  if (is_default == value->end() || !is_default->is_boolean()) return refused("\"isDefault\" is not a boolean");
  // init_message receives the plain result of size_mb_of, whereas setup-size-mb applies
  // size_mb_rounded itself.
  return compact(ui::init_message(installed, ui::size_mb_of(bytes->get<std::uint64_t>()), is_default->get<bool>()));
}

Outcome dir_message(const std::string& input, const std::vector<std::string>&) {
  auto value = json::parse(input);
  if (!value) return refused(value.error().message());
  // Folds an absent key, a value that is not a string and an input that is not an object into
  // nullopt, so the last case surfaces below as the refusal about "chosen" and "default".
  auto text = [&](const char* key) -> std::optional<std::string> {
    if (!value->is_object()) return std::nullopt;
    auto it = value->find(key);
    if (it == value->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto chosen = text("chosen");
  auto def = text("default");
  if (!chosen || !def) return refused("\"chosen\" and \"default\" must be paths");
  std::optional<std::filesystem::path> installed;
  // Unlike in setup-init, an "installed" of the wrong type is not refused here but counts as not
  // installed.
  if (auto dir = text("installed")) installed = *dir;
  return compact(ui::dir_message(installed, *chosen, *def));
}

}  // namespace

TALVO_PROBE_DOMAIN("setup-cmd", cmd);
TALVO_PROBE_DOMAIN("setup-asset", asset);
TALVO_PROBE_DOMAIN("setup-size-mb", size_mb);
TALVO_PROBE_DOMAIN("setup-window-pos", window_pos);
TALVO_PROBE_DOMAIN("setup-init", init);
TALVO_PROBE_DOMAIN("setup-dir-message", dir_message);

}  // namespace talvo_browser::probe
