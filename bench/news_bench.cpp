// The feed scanner beside libexpat reading the same bytes with empty handlers (a real XML
// parser doing the least it can), and the link card's head scan on a large head.

#include <benchmark/benchmark.h>
#include <expat.h>

#include <string>

#include "core/linkcard/linkcard.h"
#include "core/news/feed.h"

using namespace talvo_browser::core;

namespace {

// About 1 MB of RSS with 300 items, each with the fields a real feed carries.
const std::string& generated_feed() {
  // Built once on first use, so both feed benchmarks read the same bytes.
  static const std::string feed = [] {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>Tin mới</title>";
    std::string filler;
    // Repeated 60 times in each of 300 items, this sentence makes up most of the feed's size.
    for (int i = 0; i < 60; ++i) filler += "Mưa lớn kéo dài ở miền Trung, nhiều nơi ngập sâu. ";
    for (int i = 0; i < 300; ++i) {
      std::string n = std::to_string(i);
      // The CDATA sections are needed for expat: the stray </br> and the unclosed img would make
      // the document ill-formed outside them. Inside, &amp; also stays as literal text for an XML
      // parser.
      out += "<item><title><![CDATA[Tin số " + n + " &amp; ảnh]]></title><link>https://news.example/" + n +
             ".htm</link><description><![CDATA[<a href=\"https://news.example/" + n +
             "\"><img src=\"https://img.example/" + n + ".jpg\"></a></br>" + filler +
             "]]></description><pubDate>Mon, 01 Jan 2024 10:30:00 +0700</pubDate><guid>" + n + "</guid></item>";
    }
    return out + "</channel></rss>";
  }();
  return feed;
}

void ParseFeed(benchmark::State& state) {
  const std::string& feed = generated_feed();
  for (auto _ : state) benchmark::DoNotOptimize(news::parse_feed(feed, news::kSources[0]));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * feed.size()));
  // One more parse after the timed loop, to report the item count; a scanner that lost items would
  // show fewer than 300.
  state.counters["items"] = static_cast<double>(news::parse_feed(feed, news::kSources[0]).size());
}
BENCHMARK(ParseFeed)->Unit(benchmark::kMicrosecond);

void ExpatEmptyHandlers(benchmark::State& state) {
  const std::string& feed = generated_feed();
  for (auto _ : state) {
    // Created and freed in every round, since a parser that has taken its final chunk cannot start
    // another document without a reset. Both costs are part of the figure.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetElementHandler(parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    // The final 1 marks the last chunk, so an element left open counts as an error.
    if (XML_Parse(parser, feed.data(), static_cast<int>(feed.size()), 1) != XML_STATUS_OK) {
      // Does not leave the function, so the parser below is still freed.
      state.SkipWithError("expat refused the feed");
    }
    XML_ParserFree(parser);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * feed.size()));
}
BENCHMARK(ExpatEmptyHandlers)->Unit(benchmark::kMicrosecond);

void ExtractCardLargeHead(benchmark::State& state) {
  std::string head = "<html><head><title>Trang</title>";
  while (head.size() < 512 * 1024) {
    head += "<meta name=\"keywords\" content=\"tin tức, thời sự, ảnh\"><link rel=\"stylesheet\" href=\"/a.css\">"
            "<script>var x = 1 < 2 && 3 > 2;</script>";
  }
  // Placed after half a megabyte of other tags, so a scan has to pass all of them to reach this
  // title.
  head += "<meta property=\"og:title\" content=\"Cuối\"></head><body>";
  auto page = *talvo_browser::url::Url::parse("https://www.example.com/a.html");
  for (auto _ : state) benchmark::DoNotOptimize(linkcard::extract_card(head, page));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * head.size()));
}
BENCHMARK(ExtractCardLargeHead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
