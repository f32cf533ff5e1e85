// The news feed and link cards' readers and rules:
// news-feed SOURCE_ID: feed body -> the items as a JSON array ([] for none).
// news-date: a date text (a final line feed dropped) -> Unix milliseconds (0 when unreadable).
// news-entities, news-clean: text -> the decoded, or decoded and cleaned, text as a JSON string.
// news-merge: {"limit":n,"feeds":[[{"title","link","published"}...]...]} -> the merged links.
// linkcard-link, public-ip: an address -> true/false.
// linkcard-extract PAGE_URL: HTML -> {"description","image","site","title","url"}.
// linkcard-clean LIMIT: text -> the cleaned text as a JSON string.

#include <charconv>

#include "core/json/value.h"
#include "core/linkcard/linkcard.h"
#include "core/news/feed.h"
#include "probe.h"

namespace talvo_browser::probe {
namespace {

namespace news = core::news;
namespace linkcard = core::linkcard;
using core::json::Value;

// Bytes that are not valid UTF-8 are written as the replacement character; the default handler
// would throw. The indent of -1 keeps the output on one line. Two overloads are needed because
// ordered_json and Value are separate types.
std::string json_text(const nlohmann::ordered_json& v) { return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }
std::string json_text(const Value& v) { return v.dump(-1, ' ', false, Value::error_handler_t::replace); }

Outcome yes_no(bool b) { return {b ? "true" : "false"}; }

// The whole text must be a decimal number: "200" gives 200, while "", "20x", "-1" and a number too
// large for size_t give nullopt. Comparing end with the end of the text is what rejects "20x".
std::optional<std::size_t> number(const std::string& s) {
  std::size_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

Outcome feed(const std::string& input, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("SOURCE_ID");
  const news::NewsSource* source = nullptr;
  for (const auto& s : news::kSources) {
    if (s.id == args[0]) source = &s;
  }
  // An unknown id is treated like an absent one: exit code 2, with the message on standard error.
  if (source == nullptr) return missing_argument("SOURCE_ID (one of the five sources)");
  // An ordered array, so the fields of each item are printed in the order they are listed below.
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const auto& i : news::parse_feed(input, *source)) {
    items.push_back({{"title", i.title}, {"link", i.link}, {"image", i.image}, {"source", i.source},
                     {"published", i.published}, {"summary", i.summary}});
  }
  return {json_text(items)};
}

Outcome date(const std::string& input, const std::vector<std::string>&) {
  std::string_view text = input;
  // Drops one line feed at most, such as the one echo adds; a second one stays in the text and
  // reaches the date reader.
  if (text.ends_with('\n')) text.remove_suffix(1);
  return {std::to_string(news::parse_date(text))};
}

Outcome entities(const std::string& input, const std::vector<std::string>&) {
  return {json_text(Value(news::decode_entities(input)))};
}

Outcome clean(const std::string& input, const std::vector<std::string>&) {
  // Decoding comes first, so markup that was written as entities is already plain markup when
  // clean_text sees it.
  return {json_text(Value(news::clean_text(news::decode_entities(input))))};
}

Outcome merge(const std::string& input, const std::vector<std::string>&) {
  auto v = core::json::parse(input);
  if (!v) return refused(v.error().text());
  // at() throws on a missing key and get() on a wrong type. The catch turns both into a refusal,
  // so the shape of the input needs no separate checks.
  try {
    std::vector<std::vector<news::NewsItem>> feeds;
    for (const auto& f : v->at("feeds")) {
      auto& items = feeds.emplace_back();
      for (const auto& i : f) {
        // Only "link" is required. The default for "published" is typed as int64 because value()
        // returns the type of its default: a plain 0 would read the time as int, and milliseconds
        // such as 1700000000000 do not fit in 32 bits.
        items.push_back({i.value("title", ""), i.at("link").get<std::string>(), "", "", i.value("published", std::int64_t{0}), ""});
      }
    }
    Value links = Value::array();
    // Only the links are printed, since they are enough to show which items were kept and in what
    // order.
    for (const auto& i : news::merge(std::move(feeds), v->at("limit").get<std::size_t>())) links.push_back(i.link);
    return {json_text(links)};
  } catch (const std::exception& e) {
    return refused(e.what());
  }
}

Outcome card_link(const std::string& input, const std::vector<std::string>&) { return yes_no(linkcard::is_card_link(input)); }

// The input is passed on whole, a final line feed included, unlike in news-date.
Outcome public_ip(const std::string& input, const std::vector<std::string>&) { return yes_no(linkcard::is_public_ip(input)); }

Outcome extract(const std::string& input, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("PAGE_URL");
  // The page address must parse by itself; one that does not ends with exit code 2, as if the
  // argument were absent.
  auto page = url::Url::parse(args[0]);
  if (!page) return missing_argument("PAGE_URL (an absolute address)");
  auto card = linkcard::extract_card(input, *page);
  Value out = {{"description", card.description}, {"site", card.site}, {"title", card.title}, {"url", card.url}};
  // Set apart from the other fields because it is optional: a card without an image has null here,
  // not an empty text.
  out["image"] = card.image ? Value(*card.image) : Value(nullptr);
  return {json_text(out)};
}

Outcome card_clean(const std::string& input, const std::vector<std::string>& args) {
  // An absent limit and an unreadable one both end as nullopt and give the same message with exit
  // code 2.
  auto limit = args.empty() ? std::nullopt : number(args[0]);
  if (!limit) return missing_argument("LIMIT (characters)");
  return {json_text(Value(linkcard::clean_text(input, *limit)))};
}

}  // namespace

TALVO_PROBE_DOMAIN("news-feed", feed);
TALVO_PROBE_DOMAIN("news-date", date);
TALVO_PROBE_DOMAIN("news-entities", entities);
TALVO_PROBE_DOMAIN("news-clean", clean);
TALVO_PROBE_DOMAIN("news-merge", merge);
TALVO_PROBE_DOMAIN("linkcard-link", card_link);
TALVO_PROBE_DOMAIN("public-ip", public_ip);
TALVO_PROBE_DOMAIN("linkcard-extract", extract);
TALVO_PROBE_DOMAIN("linkcard-clean", card_clean);

}  // namespace talvo_browser::probe
