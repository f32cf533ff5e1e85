/*
 * Turns the text of a news feed into NewsItem values by searching for tag strings, without
 * building an XML tree. parse_feed cuts the body into item blocks, tag_text and attr_value take
 * raw pieces out of each, and decode_entities has to run before tags and white space are cleaned
 * away. Dates go through parse_date to one of two readers, which both end in to_ms and give
 * milliseconds since 1970 in UTC, or 0 when the date cannot be read. No state is kept between
 * calls.
 */
#include "core/news/feed.h"

#include <algorithm>

#include "core/text.h"
#include "core/unicode.h"

namespace talvo_browser::core::news {
namespace {

constexpr std::string_view kCdataStart = "<![CDATA[";
constexpr std::string_view kCdataEnd = "]]>";
constexpr std::size_t kSummaryChars = 220;

std::string_view unwrap_cdata(std::string_view s) {
  // 12 is the length of both marks together, so the length of the middle part cannot fall below
  // zero.
  if (s.size() >= 12 && s.starts_with(kCdataStart) && s.ends_with(kCdataEnd)) {
    return s.substr(kCdataStart.size(), s.size() - kCdataStart.size() - kCdataEnd.size());
  }
  return s;
}

std::string_view trimmed(std::string_view s) { return unicode::trim_white_space(s); }

// The address forms the program's pages may open and load.
bool is_web_address(std::string_view s) { return s.starts_with("http://") || s.starts_with("https://"); }

int digit_value(char c, int radix) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'z') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'Z') v = c - 'A' + 10;
  // Letters run past the radix on purpose: "g" becomes 16 and is refused here for radix 16.
  return v >= 0 && v < radix ? v : -1;
}

// An unsigned number of the radix, one leading "+" allowed, no overflow.
std::optional<std::uint32_t> parse_code(std::string_view s, int radix) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    int v = digit_value(c, radix);
    if (v < 0) return std::nullopt;
    n = n * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(v);
    // Checked after each digit, so n is below 2^32 before every step and the 64-bit product cannot
    // overflow.
    if (n > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

// Takes the text between "&" and ";". No value means that the caller keeps the text as written.
// "#39" and "#x27" both give an apostrophe.
std::optional<std::string> reference(std::string_view name) {
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "amp") return "&";
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  if (name == "nbsp") return " ";
  if (!name.starts_with('#')) return std::nullopt;
  name.remove_prefix(1);
  std::optional<std::uint32_t> code;
  if (name.starts_with('x') || name.starts_with('X')) code = parse_code(name.substr(1), 16);
  else code = parse_code(name, 10);
  // Surrogates and values above 0x10FFFF are not characters and have no valid UTF-8 form.
  if (!code || (*code >= 0xD800 && *code <= 0xDFFF) || *code > 0x10FFFF) return std::nullopt;
  std::string out;
  unicode::append_utf8(out, *code);
  return out;
}

// A signed decimal number: an optional sign, then digits only, within 64 bits.
std::optional<std::int64_t> parse_signed(std::string_view s) {
  bool negative = false;
  if (s.starts_with('+') || s.starts_with('-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  __int128 n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
    // Lets the magnitude reach INT64_MAX + 1, which is valid only with a minus sign, as INT64_MIN;
    // the range test after the sign refuses it otherwise.
    if (n > (static_cast<__int128>(INT64_MAX) + 1)) return std::nullopt;
  }
  if (negative) n = -n;
  if (n > INT64_MAX || n < INT64_MIN) return std::nullopt;
  return static_cast<std::int64_t>(n);
}

// The milliseconds of the parts, or 0 when the result leaves 64 bits.
std::int64_t to_ms(std::int64_t days, std::int64_t hours, std::int64_t minutes, std::int64_t seconds,
                   std::int64_t offset_minutes) {
  // The offset is subtracted because the parts are local time: 08:00 at +07:00 is 01:00 in UTC.
  // The sums use 128 bits because the parts may be any 64-bit numbers.
  __int128 s = static_cast<__int128>(days) * 86400 + static_cast<__int128>(hours) * 3600 +
               static_cast<__int128>(minutes) * 60 + seconds - static_cast<__int128>(offset_minutes) * 60;
  __int128 ms = s * 1000;
  if (ms > INT64_MAX || ms < INT64_MIN) return 0;
  return static_cast<std::int64_t>(ms);
}

// Reads fixed positions, as in "2024-05-01T08:30:00", and needs the 19 bytes that parse_date has
// checked; substr throws when it starts past the end.
std::int64_t parse_iso(std::string_view t) {
  auto year = parse_signed(t.substr(0, 4));
  auto month = parse_signed(t.substr(5, 2));
  auto day = parse_signed(t.substr(8, 2));
  auto hour = parse_signed(t.substr(11, 2));
  auto minute = parse_signed(t.substr(14, 2));
  auto second = parse_signed(t.substr(17, 2));
  if (!year || !month || !day || !hour || !minute || !second) return 0;
  std::string_view rest = t.substr(19);
  // Fractional seconds come before the offset: their digits are not the offset's.
  if (rest.starts_with('.')) {
    rest.remove_prefix(1);
    while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') rest.remove_prefix(1);
  }
  std::int64_t offset = 0;
  if (!rest.empty() && !rest.starts_with('Z')) {
    int sign = rest.starts_with('-') ? -1 : 1;
    std::string digits;
    // Collecting digits alone makes "+07:00", "+0700" and "+07" equal: 7 * 60 = 420 minutes.
    for (char c : rest) {
      if (c >= '0' && c <= '9') digits += c;
    }
    if (digits.size() < 2) return 0;
    std::int64_t hours = (digits[0] - '0') * 10 + (digits[1] - '0');
    std::int64_t minutes = digits.size() >= 4 ? (digits[2] - '0') * 10 + (digits[3] - '0') : 0;
    offset = sign * (hours * 60 + minutes);
  }
  auto days = days_from_civil(*year, *month, *day);
  if (!days) return 0;
  return to_ms(*days, *hour, *minute, *second, offset);
}

std::int64_t parse_rfc822(std::string_view t) {
  // Drops a leading weekday, so the pieces are day, month, year, time and zone whether or not one
  // was given.
  if (std::size_t comma = t.find(','); comma != std::string_view::npos) t = t.substr(comma + 1);
  auto pieces = unicode::split_white_space(t);
  if (pieces.size() < 4) return 0;
  auto day = parse_signed(pieces[0]);
  std::string month_text = text::ascii_lowercase(pieces[1]);
  constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
  std::int64_t month = 0;
  for (std::size_t i = 0; i < 12; ++i) {
    // Comparing the start accepts full month names too: "september" begins with "sep".
    if (month_text.starts_with(kMonths[i])) month = static_cast<std::int64_t>(i) + 1;
  }
  auto year = parse_signed(pieces[2]);
  if (!day || month == 0 || !year) return 0;
  if (*year < 100) *year += 2000;
  std::int64_t hms[3] = {0, 0, 0};
  std::string_view clock = pieces[3];
  // Parts that are missing stay 0, so "08:30" gives 8, 30 and 0.
  for (std::size_t i = 0; i < 3 && !clock.empty(); ++i) {
    std::size_t colon = clock.find(':');
    hms[i] = parse_signed(clock.substr(0, colon)).value_or(0);
    if (colon == std::string_view::npos) break;
    clock.remove_prefix(colon + 1);
  }
  std::int64_t zone = 0;
  if (pieces.size() > 4 && (pieces[4].starts_with('+') || pieces[4].starts_with('-'))) {
    std::int64_t n = parse_signed(pieces[4].substr(1)).value_or(0);
    // Turns hhmm into minutes by taking 40 off for each hour: 730 - 7 * 40 = 450, which is 7 hours
    // 30 minutes. "GMT" has no sign and leaves the zone at 0.
    zone = n - (n / 100) * 40;
    if (pieces[4].front() == '-') zone = -zone;
  }
  auto days = days_from_civil(*year, month, *day);
  if (!days) return 0;
  return to_ms(*days, hms[0], hms[1], hms[2], zone);
}

}  // namespace

// Goes through the text once and never reads its own output again, so "&amp;lt;" becomes "&lt;"
// and not "<".
std::string decode_entities(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t amp = s.find('&', pos);
    if (amp == std::string_view::npos) {
      out.append(s.substr(pos));
      break;
    }
    out.append(s.substr(pos, amp - pos));
    std::size_t semi = s.find(';', amp + 1);
    std::optional<std::string> replaced;
    // The limit allows names of up to 9 bytes, so an "&" in plain text is not paired with a
    // distant ";". For "&#39;" the name is "#39" and reading goes on after the ";".
    if (semi != std::string_view::npos && semi - amp <= 10) replaced = reference(s.substr(amp + 1, semi - amp - 1));
    if (replaced) {
      out += *replaced;
      pos = semi + 1;
    } else {
      out += '&';
      // Only the "&" is passed over, so a real reference soon after it is still found.
      pos = amp + 1;
    }
  }
  return out;
}

namespace {

// Tags dropped, then white space collapsed, until the result holds `enough_bytes` (then a
// prefix of the whole result). The tags are dropped only as far as that needs: the text kept
// so far is collapsed, and more is taken only when it fell short.
std::string clean_prefix(std::string_view s, std::size_t enough_bytes) {
  std::string kept;
  std::size_t pos = 0;
  // The next "<" and ">" at or after pos, found with memchr and kept until passed.
  std::size_t next_lt = s.find('<'), next_gt = s.find('>');
  // A mark is searched for again only once it lies behind from. npos is larger than any position,
  // so a mark that has run out is not looked for again.
  auto next_mark = [&](std::size_t from) {
    if (next_lt < from) next_lt = s.find('<', from);
    if (next_gt < from) next_gt = s.find('>', from);
    return std::min(next_lt, next_gt);
  };
  // The collapse decides a byte by the few bytes after it, so the kept text runs well past.
  std::size_t target = enough_bytes == std::string_view::npos ? enough_bytes : 2 * enough_bytes + 64;
  while (true) {
    while (pos < s.size() && kept.size() < target) {
      std::size_t mark = std::min(next_mark(pos), s.size());
      kept.append(s.substr(pos, mark - pos));
      if (mark == s.size()) {
        pos = mark;
        break;
      }
      if (s[mark] == '>') {
        pos = mark + 1;  // a stray ">" goes too
        continue;
      }
      std::size_t close = s.find('>', mark + 1);
      pos = close == std::string_view::npos ? s.size() : close + 1;  // an unclosed tag takes the rest
    }
    // npos stands for no limit and must stay as it is, since adding 16 would wrap it to a small
    // number. The first pass then reads to the end and returns before target is doubled.
    std::size_t wanted = enough_bytes == std::string_view::npos ? enough_bytes : enough_bytes + 16;
    std::string out = unicode::collapse_white_space(kept, wanted);
    // Only the last few bytes of a result cut short can differ from the whole one's.
    if (pos >= s.size() || out.size() >= wanted) return out;
    // pos and kept carry over, so the next round goes on where this one stopped.
    target *= 2;
  }
}

}  // namespace

std::string clean_text(std::string_view s) { return clean_prefix(s, std::string_view::npos); }

// The result is a view into block and lives only as long as that text. Names are matched with
// their case, and the content ends at the first closing tag.
std::optional<std::string_view> tag_text(std::string_view block, std::string_view name) {
  std::string open = "<" + std::string(name);
  std::string close = "</" + std::string(name) + ">";
  std::size_t from = 0;
  while (true) {
    std::size_t at = block.find(open, from);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t after = at + open.size();
    from = after;
    if (after >= block.size()) return std::nullopt;
    char next = block[after];
    // The open string has no ">" so that attributes may follow; this test keeps "<title" from
    // matching a longer name such as "<titles>".
    if (next != ' ' && next != '\t' && next != '\n' && next != '>') continue;
    std::size_t gt = block.find('>', after);
    if (gt == std::string_view::npos) return std::nullopt;
    if (block[gt - 1] == '/') continue;  // <name ... /> has no content
    std::size_t end = block.find(close, gt + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return block.substr(gt + 1, end - gt - 1);
  }
}

// Looks only at the first place where the tag is found. The attribute needs its "=" and quote
// directly after the name, and double quotes are tried first.
std::optional<std::string> attr_value(std::string_view block, std::string_view tag, std::string_view attribute) {
  std::size_t at = block.find("<" + std::string(tag));
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t gt = block.find('>', at);
  if (gt == std::string_view::npos) return std::nullopt;
  std::string_view inside = block.substr(at, gt - at);
  for (char quote : {'"', '\''}) {
    std::string lead = std::string(attribute) + "=" + quote;
    std::size_t start = inside.find(lead);
    if (start == std::string_view::npos) continue;
    start += lead.size();
    std::size_t end = inside.find(quote, start);
    if (end == std::string_view::npos) continue;
    // Addresses in attributes are escaped as well: "?a=1&amp;b=2" becomes "?a=1&b=2".
    return decode_entities(inside.substr(start, end - start));
  }
  return std::nullopt;
}

// Years are counted from March, so a leap day comes last and January and February belong to the
// year before. 1 January 1970 has y 1969, era 4, yoe 369, m 10 and doy 307, so doe is 135081 and 4
// * 146097 + 135081 - 719469 gives 0.
std::optional<std::int64_t> days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  __int128 y = static_cast<__int128>(year) - (month <= 2 ? 1 : 0);
  // Taking off 399 makes the division round down for negative years: -1 falls in era -1 with yoe
  // 399.
  __int128 era = (y >= 0 ? y : y - 399) / 400;
  __int128 yoe = y - era * 400;
  __int128 m = month <= 2 ? static_cast<__int128>(month) + 9 : static_cast<__int128>(month) - 3;
  __int128 doy = (153 * m + 2) / 5 + day;
  __int128 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  __int128 days = era * 146097 + doe - 719469;
  if (days > INT64_MAX || days < INT64_MIN) return std::nullopt;
  return static_cast<std::int64_t>(days);
}

std::int64_t parse_date(std::string_view t) {
  // The size test has to come first, as it guards both index reads.
  if (t.size() >= 19 && t[4] == '-' && t[10] == 'T') return parse_iso(t);
  return parse_rfc822(t);
}

std::vector<NewsItem> parse_feed(std::string_view body, const NewsSource& source) {
  std::vector<NewsItem> items;
  std::size_t cursor = 0;
  while (true) {
    std::size_t start = body.find("<item", cursor);
    if (start == std::string_view::npos) break;
    std::size_t end = body.find("</item>", start);
    // An item without its end tag stops the reading; the items found before it are still returned.
    if (end == std::string_view::npos) break;
    std::string_view block = body.substr(start, end - start);
    // Moved on before any continue below, so a skipped item cannot be read again; 7 is the length
    // of "</item>".
    cursor = end + 7;

    // Trimming comes first because unwrap_cdata needs the marks at the very edges. A missing tag
    // gives empty text.
    auto field = [&](std::string_view name) { return unwrap_cdata(trimmed(tag_text(block, name).value_or(""))); };
    NewsItem item;
    // Decoding first turns "&lt;b&gt;" into a tag, which the cleaning can then drop.
    item.title = clean_text(decode_entities(field("title")));
    // The view points into a temporary string, so it is copied within the same statement.
    item.link = std::string(trimmed(decode_entities(field("link"))));
    if (item.title.empty() || !is_web_address(item.link)) continue;
    // Kept with its tags, because the image search below looks for an img in it.
    std::string description = decode_entities(field("description"));
    // 220 characters take at most 880 bytes: the cleaning stops soon after them.
    item.summary = unicode::first_chars(clean_prefix(description, 4 * kSummaryChars), kSummaryChars);
    item.published = parse_date(trimmed(field("pubDate")));
    // The first tag in this order with a web address wins; the description's img is tried only
    // when none has one.
    for (std::string_view tag : {"enclosure", "media:content", "media:thumbnail"}) {
      auto url = attr_value(block, tag, "url");
      if (url && is_web_address(*url)) {
        item.image = std::move(*url);
        break;
      }
    }
    if (item.image.empty()) {
      auto src = attr_value(description, "img", "src");
      // A relative src is not a web address and leaves the image empty.
      if (src && is_web_address(*src)) item.image = std::move(*src);
    }
    item.source = std::string(source.name);
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace talvo_browser::core::news
