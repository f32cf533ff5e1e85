/*
 * Covers what follows the parsing of single feeds. merge blends several lists by letting the feeds
 * take turns, and fetch_news picks sources by id, calls a fetch function for each and merges what
 * comes back. That function is passed in, so the tests can send each feed address to a loopback
 * server while fetch_feed still makes real HTTP requests. The last test gives it bad replies and
 * asks only whether a list comes back.
 */
#include "core/news/news.h"

#include <gtest/gtest.h>

#include <map>

#include "loopback_server.h"

namespace talvo_browser::core::news {
namespace {

using talvo_browser::testing::LoopbackServer;

NewsItem item(std::string link, std::int64_t published) { return {"t", std::move(link), "", "s", published, ""}; }

std::vector<std::string> links(const std::vector<NewsItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.link);
  return out;
}

// The repeated link is taken from the feed met first; the other feed gets no extra turn.
TEST(NewsMerge, RoundRobinNewestFirstWithoutRepeats) {
  // The first pass takes a-new and shared, and the fourth feed loses its turn to the repeat. The
  // second takes a-old, b2 and d2, the third a-undated, whose date of 0 puts it last in its feed.
  std::vector<std::vector<NewsItem>> feeds = {
      {item("a-old", 1), item("a-undated", 0), item("a-new", 3)},
      {item("shared", 5), item("b2", 2)},
      {},
      {item("shared", 9), item("d2", 8)},
  };
  EXPECT_EQ(links(merge(feeds, 24)),
            (std::vector<std::string>{"a-new", "shared", "a-old", "b2", "d2", "a-undated"}));
  // The limit is checked between passes, then the list is cut.
  EXPECT_EQ(links(merge(feeds, 2)), (std::vector<std::string>{"a-new", "shared"}));
  EXPECT_TRUE(merge({}, 24).empty());
}

TEST(NewsMerge, FiveFullFeedsGiveExactly24InTurn) {
  std::vector<std::vector<NewsItem>> feeds(5);
  for (int f = 0; f < 5; ++f) {
    // The dates fall as i grows, so item 0 is the newest of its feed and sorting keeps this order.
    for (int i = 0; i < 10; ++i) feeds[f].push_back(item(std::to_string(f) + "-" + std::to_string(i), 100 - i));
  }
  auto merged = merge(feeds, 24);
  ASSERT_EQ(merged.size(), 24u);
  // Place k belongs to feed k % 5 in pass k / 5, so place 7 holds "2-1". The fifth pass reaches 25
  // items and the cut removes "4-4".
  for (int k = 0; k < 24; ++k) EXPECT_EQ(merged[k].link, std::to_string(k % 5) + "-" + std::to_string(k / 5));
}

std::string feed_of(const std::string& prefix, int count) {
  std::string body = "<rss><channel>";
  // Item i is dated i minutes past ten, so the highest number is the newest. The padding keeps
  // minutes at two digits, which holds for counts up to 60.
  for (int i = 0; i < count; ++i) {
    body += "<item><title>" + prefix + " " + std::to_string(i) + "</title><link>https://" + prefix + "/" +
            std::to_string(i) + "</link><pubDate>2024-01-01T10:" + (i < 10 ? "0" : "") + std::to_string(i) +
            ":00Z</pubDate></item>";
  }
  return body + "</channel></rss>";
}

TEST(NewsFetch, FeedsInTableOrderFromTheServer) {
  LoopbackServer server({});
  for (const auto& s : kSources) server.set("/" + std::string(s.id), {"application/rss+xml", feed_of(std::string(s.id), 6)});
  std::vector<std::string> asked;
  http::Client client = http_agent(8);
  // Maps the table's feed address to the local path and records it, so asked shows which feeds
  // were fetched and in which order. "/unknown" there would mean an address outside the table.
  auto fetch = [&](std::string_view url) {
    std::string path = "/unknown";
    for (const auto& s : kSources) {
      if (s.feed == url) path = "/" + std::string(s.id);
    }
    asked.push_back(path);
    return fetch_feed(client, server.url(path));
  };
  // Order, repeats and unknown ids of the selection do nothing.
  auto items = fetch_news({"vietnamnet", "nope", "vnexpress", "vnexpress", "thanhnien", "dantri", "tuoitre"}, 24, fetch);
  EXPECT_EQ(asked, (std::vector<std::string>{"/vnexpress", "/tuoitre", "/thanhnien", "/dantri", "/vietnamnet"}));
  // Five sources with six items each offer 30, so the limit of 24 really cuts.
  ASSERT_EQ(items.size(), 24u);
  EXPECT_EQ(items[0].link, "https://vnexpress/5");
  EXPECT_EQ(items[0].source, "VnExpress");
  EXPECT_EQ(items[1].source, "Tuổi Trẻ");
  // Five sources make one pass, so index 5 opens the second pass with the next older item of the
  // first source.
  EXPECT_EQ(items[5].link, "https://vnexpress/4");
  auto seen = server.requests();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].headers["user-agent"], "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Talvo/0.1.29");

  asked.clear();
  EXPECT_TRUE(fetch_news({}, 24, fetch).empty());
  // Ids must match exactly: "VnExpress" is the display name, not the id, so no request is made.
  EXPECT_TRUE(fetch_news({"nope", "VnExpress"}, 24, fetch).empty());
  EXPECT_TRUE(asked.empty());
}

TEST(NewsFetch, FailedOversizedOrStalledFeedsGiveNothing) {
  LoopbackServer::Reply big{"application/rss+xml", std::string(1024, ' ')};
  // One copy more than fits under the cap makes the reply too large, but only just.
  big.repeat = kMaxFeedBytes / 1024 + 1;
  LoopbackServer::Reply at_cap{"application/rss+xml", feed_of("cap", 1)};
  // Spaces fill the body to exactly kMaxFeedBytes, a size that is still accepted.
  at_cap.body += std::string(kMaxFeedBytes - at_cap.body.size(), ' ');
  LoopbackServer::Reply stalled{"application/rss+xml", feed_of("slow", 3)};
  // A feed received only in part counts as failed; it does not become a shorter list.
  stalled.stall_after = 20;
  LoopbackServer server({{"/ok", {"application/rss+xml", feed_of("ok", 2)}},
                         {"/gone", {"text/plain", "", 404}},
                         {"/broken", {"text/plain", "", 503}},
                         {"/big", big},
                         {"/at-cap", at_cap},
                         {"/latin1", {"application/rss+xml", "<item><title>caf\xE9</title><link>https://x/</link></item>"}},
                         {"/stalled", stalled},
                         {"/moved", LoopbackServer::redirect("/ok")}});
  http::Client client = http_agent(1);
  // A redirect is followed to its target. In "/latin1" the single byte E9 is not valid UTF-8, and
  // that refuses the whole feed.
  const std::pair<std::string, bool> cases[] = {
      {"/ok", true},     {"/moved", true},  {"/at-cap", true},   {"/gone", false},
      {"/broken", false}, {"/big", false},  {"/latin1", false},  {"/stalled", false},
  };
  for (const auto& [path, ok] : cases) EXPECT_EQ(fetch_feed(client, server.url(path)).has_value(), ok) << path;
}

}  // namespace
}  // namespace talvo_browser::core::news
