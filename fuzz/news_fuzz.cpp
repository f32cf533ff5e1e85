// The feed scanner and the text it cleans, on any bytes: nothing may crash, every item kept
// has a title and a web link, and cleaned text carries no tag marks or stray white space.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/news/feed.h"
#include "core/unicode.h"

namespace news = talvo_browser::core::news;
namespace unicode = talvo_browser::core::unicode;

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "news_fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& item : news::parse_feed(text, news::kSources[0])) {
    check(!item.title.empty(), "an item without a title");
    check(item.link.starts_with("http://") || item.link.starts_with("https://"), "an item whose link is no web address");
    check(item.image.empty() || item.image.starts_with("http://") || item.image.starts_with("https://"),
          "a picture that is no web address");
    check(unicode::char_count(item.summary) <= 220, "a summary over 220 characters");
  }
  (void)news::parse_date(text);
  std::string cleaned = news::clean_text(news::decode_entities(text));
  check(cleaned.find('<') == std::string::npos && cleaned.find('>') == std::string::npos, "a tag mark left");
  check(unicode::trim_white_space(cleaned).size() == cleaned.size(), "white space at an end");
  return 0;
}
