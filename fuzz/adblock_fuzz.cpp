// Filter lists and addresses from anywhere: the list part is compiled, saved and loaded
// back, and every address line is matched and asked for its cosmetic rules. An input
// whose first byte is 'I' is given to the loader as a saved image instead.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "adblock/engine.h"

using namespace talvo_browser::adblock;

namespace {

// A few public suffix rules of each kind keep every run small.
const BuildOptions& options() {
  static const BuildOptions o = [] {
    BuildOptions b;
    b.public_suffix_list = "com\norg\nco.uk\nuk\n*.ck\n!www.ck\nblogspot.com\n";
    return b;
  }();
  return o;
}

void exercise(const Engine& engine, std::string_view addresses) {
  while (!addresses.empty()) {
    size_t end = addresses.find('\n');
    std::string_view line = addresses.substr(0, end);
    addresses = end == std::string_view::npos ? std::string_view{} : addresses.substr(end + 1);
    size_t t1 = line.find('\t');
    size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
    Request r;
    r.url = line.substr(0, t1);
    if (t1 != std::string_view::npos) r.source_url = line.substr(t1 + 1, t2 == std::string_view::npos ? t2 : t2 - t1 - 1);
    if (t2 != std::string_view::npos) r.type = request_type_from_text(line.substr(t2 + 1));
    Verdict v = engine.match(r);
    (void)engine.filter_text(v.filter);
    CosmeticRules c = engine.cosmetic(r.source_url);
    std::vector<std::string_view> names = {r.url, "ad", "banner"};
    (void)engine.generic_selectors(r.source_url, names, names);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.starts_with('I')) {
    auto bytes = std::span<const std::byte>(reinterpret_cast<const std::byte*>(data) + 1, size - 1);
    auto loaded = Engine::load(bytes);
    if (loaded) exercise(*loaded, "https://a.com/x\thttps://b.org/\tscript\n");
    return 0;
  }
  // The list, then a line "----", then the addresses.
  size_t split = input.find("\n----\n");
  std::string_view list = input.substr(0, split);
  std::string_view addresses = split == std::string_view::npos ? "https://a.com/ad.js\thttps://b.org/\tscript" : input.substr(split + 6);
  Engine engine = Engine::build(list, options());
  exercise(engine, addresses);
  // What was built must load back.
  auto loaded = Engine::load(engine.bytes());
  if (!loaded) std::abort();
  exercise(*loaded, addresses);
  return 0;
}
