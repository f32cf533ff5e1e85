/*
 * Turns the chosen source ids into one headline list: each matching source's feed is fetched
 * through a callback, parsed, and merged with the others. Because the fetch is a parameter,
 * selection and merging need no network; only the thread body binds it to a real client.
 * Everything runs one feed after another on the calling thread, and a feed that cannot be had
 * counts as an empty list.
 */
#include "core/news/news.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "core/news/feed.h"
#include "core/unicode.h"
#include "core/version.h"

namespace talvo_browser::core::news {

std::vector<std::string> default_sources() { return {"vnexpress", "tuoitre", "thanhnien", "dantri"}; }

http::Client http_agent(std::uint64_t seconds) {
  http::Options o;
  o.user_agent = fmt::format("Mozilla/5.0 (Windows NT 10.0; Win64; x64) Talvo/{}", kVersion);
  o.timeout = std::chrono::seconds(seconds);
  o.follow_redirects = 10;
  // Compressed feeds are welcome; the cap counts what they decode to.
  o.decode_compressed = true;
  return http::Client(std::move(o));
}

std::optional<std::string> fetch_feed(const http::Client& client, std::string_view url) {
  auto got = client.get(url, http::BodyLimit{kMaxFeedBytes, false});
  if (!got || !unicode::is_valid_utf8(got->body)) return std::nullopt;
  return std::move(got->body);
}

std::vector<NewsItem> merge(std::vector<std::vector<NewsItem>> feeds, std::size_t limit) {
  for (auto& feed : feeds) {
    std::stable_sort(feed.begin(), feed.end(),
                     [](const NewsItem& a, const NewsItem& b) { return a.published > b.published; });
  }
  std::vector<NewsItem> out;
  std::set<std::string> links;
  std::vector<std::size_t> cursors(feeds.size(), 0);
  while (out.size() < limit && !feeds.empty()) {
    bool progress = false;
    for (std::size_t f = 0; f < feeds.size(); ++f) {
      if (cursors[f] >= feeds[f].size()) continue;
      NewsItem& item = feeds[f][cursors[f]++];
      progress = true;
      // The cursor has already moved, so a repeated link costs the feed its turn in this pass;
      // progress is already set, so a pass of nothing but repeats does not end the loop.
      if (!links.insert(item.link).second) continue;
      out.push_back(std::move(item));
    }
    if (!progress) break;
  }
  // A pass runs to its end: five long feeds without repeats hold 20 items after four passes and 25
  // after the fifth, one over a limit of 24.
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::vector<NewsItem> fetch_news(const std::vector<std::string>& ids, std::size_t limit, const FeedFetch& fetch) {
  std::vector<std::vector<NewsItem>> feeds;
  for (const NewsSource& source : kSources) {
    if (std::find(ids.begin(), ids.end(), source.id) == ids.end()) continue;
    auto body = fetch(source.feed);
    feeds.push_back(body ? parse_feed(*body, source) : std::vector<NewsItem>());
  }
  return merge(std::move(feeds), limit);
}

void fetch_thread(std::vector<std::string> ids, const std::function<void(std::vector<NewsItem>)>& done) {
  http::Client client = http_agent(8);
  done(fetch_news(ids, kNewsLimit, [&](std::string_view url) { return fetch_feed(client, url); }));
}

}  // namespace talvo_browser::core::news
