#pragma once
// The tolerant RSS scanner: items, fields, character references, tags and dates read from the
// feed's text in place, without an XML parser, so that the sloppy feeds of real sites still
// give their headlines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/news/news.h"

namespace talvo_browser::core::news {

// The items of one feed body, in feed order.
std::vector<NewsItem> parse_feed(std::string_view body, const NewsSource& source);

// Character references replaced: &lt; &gt; &amp; &quot; &apos; &nbsp; (a plain space) and
// numeric ones; anything else stays as written.
std::string decode_entities(std::string_view text);

// Tags dropped, white space collapsed and trimmed.
std::string clean_text(std::string_view text);

// The content of the first <name ...>...</name> of the block, or nothing.
std::optional<std::string_view> tag_text(std::string_view block, std::string_view name);

// The decoded value of the attribute in the first <tag of the block, or nothing.
std::optional<std::string> attr_value(std::string_view block, std::string_view tag, std::string_view attribute);

// Days from 1970-01-01 of a proleptic Gregorian date (month and day not range-checked);
// nothing when the count does not fit.
std::optional<std::int64_t> days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day);

// A feed date (ISO 8601 or RFC 822) in Unix milliseconds; 0 when it cannot be read.
std::int64_t parse_date(std::string_view text);

}  // namespace talvo_browser::core::news
