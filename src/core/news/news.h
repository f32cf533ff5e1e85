#pragma once
// The new-tab page's headlines: the five news sources, their RSS feeds fetched one after
// another, each feed's items read by a tolerant text scanner (feed.h), and the feeds
// interleaved newest first into at most 24 items.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/http/client.h"

namespace talvo_browser::core::news {

// A source of the new-tab feed.
struct NewsSource {
  std::string_view id;
  std::string_view name;  // as the new-tab page shows it
  std::string_view feed;  // the site's own RSS address
};

// Every source, in the order the page lists them, the feeds are fetched and interleaved.
inline constexpr std::array<NewsSource, 5> kSources = {{
    {"vnexpress", "VnExpress", "https://vnexpress.net/rss/tin-moi-nhat.rss"},
    {"tuoitre", "Tuổi Trẻ", "https://tuoitre.vn/rss/tin-moi-nhat.rss"},
    {"thanhnien", "Thanh Niên", "https://thanhnien.vn/rss/home.rss"},
    {"dantri", "Dân trí", "https://dantri.com.vn/rss/home.rss"},
    {"vietnamnet", "VietnamNet", "https://vietnamnet.vn/rss/tin-moi-nhat.rss"},
}};

// "vnexpress", "tuoitre", "thanhnien", "dantri", in this order.
std::vector<std::string> default_sources();

// One headline. Remote text stays text: the pages insert these fields as text, never as markup.
struct NewsItem {
  std::string title;    // cleaned, never empty
  std::string link;     // "http://" or "https://" ...
  std::string image;    // empty when none
  std::string source;   // the source's display name
  std::int64_t published = 0;  // Unix ms, 0 when unknown
  std::string summary;  // cleaned, at most 220 characters
  friend bool operator==(const NewsItem&, const NewsItem&) = default;
};

inline constexpr std::size_t kNewsLimit = 24;
inline constexpr std::uint64_t kMaxFeedBytes = 4194304;

// The client of the news and site-icon fetches: that whole-request limit, the browser's user
// agent, up to 10 redirects followed, statuses of 400 or more failing.
http::Client http_agent(std::uint64_t seconds);

// The body of a feed, or nothing when it could not be had.
using FeedFetch = std::function<std::optional<std::string>(std::string_view url)>;

// Fetches the feed with the client: at most 4 MiB of UTF-8 text, or nothing.
std::optional<std::string> fetch_feed(const http::Client& client, std::string_view url);

// The selected sources' feeds in table order (the ids' order, repeats and unknown ids do
// nothing; no id, no request), merged to at most `limit` items.
std::vector<NewsItem> fetch_news(const std::vector<std::string>& ids, std::size_t limit, const FeedFetch& fetch);

// Each feed newest first (stable; undated last), then round-robin passes in table order, a
// link met before skipped; the limit is checked between passes and the list cut to it.
std::vector<NewsItem> merge(std::vector<std::vector<NewsItem>> feeds, std::size_t limit);

// Body of the news worker thread: fetch_news over the network with 8 seconds per feed, the
// list handed to `done`.
void fetch_thread(std::vector<std::string> ids, const std::function<void(std::vector<NewsItem>)>& done);

}  // namespace talvo_browser::core::news
