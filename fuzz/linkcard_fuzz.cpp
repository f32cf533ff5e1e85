// The head scan of link cards on any bytes: nothing may crash, the card keeps its limits and
// only names a web address as its picture.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/linkcard/linkcard.h"
#include "core/unicode.h"

namespace linkcard = talvo_browser::core::linkcard;
namespace unicode = talvo_browser::core::unicode;

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "linkcard_fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static const auto page = *talvo_browser::url::Url::parse("https://www.example.com/a/b.html");
  std::string html = unicode::lossy_utf8(bytes);
  linkcard::LinkPreview card = linkcard::extract_card(html, page);
  check(unicode::char_count(card.title) <= 161, "a title over its limit");
  check(unicode::char_count(card.description) <= 241, "a description over its limit");
  check(unicode::char_count(card.site) <= 61, "a site over its limit");
  check(!card.image || card.image->starts_with("http://") || card.image->starts_with("https://"),
        "a picture that is no web address");
  for (const auto& [name, value] : linkcard::tag_attributes(bytes)) {
    check(!name.empty(), "an attribute without a name");
    for (char c : name) check(!(c >= 'A' && c <= 'Z'), "an attribute name not lowered");
  }
  return 0;
}
