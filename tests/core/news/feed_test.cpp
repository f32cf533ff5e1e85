/*
 * Tests the news feed reader from the bottom up: decoding entities, stripping tags, finding a
 * tag's text or an attribute, reading dates, and then parse_feed, which turns a whole body into
 * NewsItem values. The reader relies on plain text searches, so many cases fix what odd or broken
 * markup yields. Dates are milliseconds since 1970 in UTC, and 0 stands for a date that is missing
 * or unreadable.
 */
#include "core/news/feed.h"

#include <gtest/gtest.h>

namespace talvo_browser::core::news {
namespace {

// parse_feed takes the source name of its items from this row, which the first item below expects
// as "Tuổi Trẻ".
const NewsSource& tuoitre() { return kSources[1]; }

TEST(NewsEntities, DecodeTable) {
  // Decoding makes a single pass, so "&amp;lt;" becomes "&lt;" and stops there. What cannot be
  // decoded is copied unchanged, such as a surrogate, a value above 10FFFF or a name in the wrong
  // case.
  const std::pair<std::string, std::string> cases[] = {
      {"a &lt;b&gt; &amp; &quot;c&quot; &apos;d&apos;", "a <b> & \"c\" 'd'"},
      {"x&nbsp;y", "x y"},
      {"&#65;&#x42;&#X43;&#x+44;&#+69;", "ABCDE"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&#xD800;", "&#xD800;"},
      {"&#x110000;", "&#x110000;"},
      {"&#;&#x;&#+;", "&#;&#x;&#+;"},
      {"&LT;", "&LT;"},
      {"&unknown;", "&unknown;"},
      {"&abcdefghi;", "&abcdefghi;"},                // 9 bytes of name: looked up, unknown
      {"&abcdefghij;&lt;", "&abcdefghij;<"},         // ";" 11 bytes after: copied, then resumed
      {"a & b", "a & b"},
      {"&&lt;", "&<"},
      {"&amp;lt;", "&lt;"},
      {"&#99999999999;", "&#99999999999;"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(decode_entities(in), want) << in;
}

TEST(NewsClean, TagsAndWhiteSpace) {
  // A "<" that is never closed drops the rest of the text. Runs of white space become one space,
  // no-break and ideographic spaces included, and the ends are trimmed.
  const std::pair<std::string, std::string> cases[] = {
      {"  <b>Bão</b>\n số  1 ", "Bão số 1"},
      {"a > b", "a b"},
      {"cut <here and never closed", "cut"},
      {"<p></p>", ""},
      {"x\u00a0\u3000y", "x y"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(clean_text(in), want) << in;
  // Entities are decoded before the tags go, so escaped markup leaves plain words.
  EXPECT_EQ(clean_text(decode_entities("&lt;b&gt;Giá vàng &amp; USD&lt;/b&gt;")), "Giá vàng & USD");
}

TEST(NewsTags, TagTextAndAttrValue) {
  EXPECT_EQ(tag_text("<title>A</title>", "title"), "A");
  // The self-closed tag has no text and is passed over; a space before ">" is accepted.
  EXPECT_EQ(tag_text("<title/><x><title >B</title>", "title"), "B");
  // A carriage return does not end the tag name, so the first title is not seen and the second one
  // answers.
  EXPECT_EQ(tag_text("<title\r>C</title><title>D</title>", "title"), "D");
  EXPECT_EQ(tag_text("<titles>no</titles>", "title"), std::nullopt);
  EXPECT_EQ(tag_text("<title>never closed", "title"), std::nullopt);
  EXPECT_EQ(tag_text("<title", "title"), std::nullopt);
  // The first "src=" wins, even as the tail of "data-src".
  EXPECT_EQ(attr_value(R"(<img data-src="lazy.png" src="x.png">)", "img", "src"), "lazy.png");
  EXPECT_EQ(attr_value(R"(<img src='a&amp;b.png'>)", "img", "src"), "a&b.png");
  // The double quote never closes, so the single-quoted form is tried next.
  EXPECT_EQ(attr_value(R"(<img src="unclosed src='b.png'>)", "img", "src"), "b.png");
  EXPECT_EQ(attr_value(R"(<img alt="x">)", "img", "src"), std::nullopt);
  EXPECT_EQ(attr_value(R"(<imgsrc="x">)", "img", "src"), "x");  // plain substring searches
}

TEST(NewsDates, IsoAndRfc822) {
  const std::int64_t jan1 = 1704067200000;  // 2024-01-01T00:00:00Z
  const std::int64_t h = 3600000, m = 60000;
  // The offset is subtracted: 10:30 at +0700 is 03:30 UTC, and 10:30 at -0130 is 12:00. Without an
  // offset the time counts as UTC, while a malformed one such as "+7" makes the whole date 0.
  const std::pair<std::string, std::int64_t> cases[] = {
      {"Mon, 01 Jan 2024 10:30:00 +0700", jan1 + 3 * h + 30 * m},
      {"01 Jan 24 10:30 GMT", jan1 + 10 * h + 30 * m},
      {"Tue, 1 January 2024 10:30:00 -0130", jan1 + 12 * h},
      {"2024-01-01T10:30:00+07:00", jan1 + 3 * h + 30 * m},
      {"2024-01-01T10:30:00Z", jan1 + 10 * h + 30 * m},
      {"2024-01-01T10:30:00", jan1 + 10 * h + 30 * m},
      // Fractional seconds are not an offset.
      {"2024-01-01T10:30:00.123Z", jan1 + 10 * h + 30 * m},
      {"2024-01-01T10:30:00.5+01:00", jan1 + 9 * h + 30 * m},
      {"2024-01-01T10:30:00+7", 0},
      {"word", 0},
      {"Mon, 01 Foo 2024 10:30:00", 0},
      {"", 0},
      // Too long for 64 bits, or a result out of range: unreadable, never wrapped.
      {"01 Jan 99999999999999999999 10:30:00", 0},
      {"01 Jan 9223372036854775807 00:00:00", 0},
      {"01 Jan 2024 9223372036854775807:00:00", 0},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(parse_date(in), want) << in;
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  // 10957 days lead to 1 January 2000; 31 for January and 29 for February, a leap month, make
  // 11017.
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
}

TEST(NewsFeed, ReadsItemsTolerantly) {
  const std::string body = R"(<rss><channel><title>Feed</title>
<item><title><![CDATA[ Bão &amp; lũ ]]></title><link> https://tuoitre.vn/a.htm </link>
  <description><![CDATA[<img src="https://img/a.jpg"> Mưa lớn <b>kéo dài</b>]]></description>
  <pubDate>Mon, 01 Jan 2024 10:30:00 +0700</pubDate></item>
<item><title>Có ảnh</title><link>https://tuoitre.vn/b.htm</link>
  <enclosure url="ftp://x/e.jpg"/><media:content url="https://img/m.jpg"/></item>
<item><title>Ảnh thoát</title><link>http://t/c</link>
  <description>&lt;img src=&quot;https://img/escaped.png&quot;&gt;chữ</description></item>
<item><title><b></b></title><link>https://tuoitre.vn/no-title</link></item>
<item><title>FTP</title><link>ftp://tuoitre.vn/x</link></item>
<item><title>Giả</title><link>httpx://evil/</link></item>
<itemized><title>Itemized counts</title><link>https://tuoitre.vn/d</link></itemized></item>
<item><title>never closed</title>)";
  auto items = parse_feed(body, tuoitre());
  // Four of the eight items remain. An empty title, an ftp link, an "httpx" link and a missing end
  // tag each drop one, and the reader goes on after the first three. "<itemized>" counts because
  // an item's start is matched as a prefix.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0], (NewsItem{"Bão & lũ", "https://tuoitre.vn/a.htm", "https://img/a.jpg", "Tuổi Trẻ",
                                1704067200000 + 3 * 3600000 + 30 * 60000, "Mưa lớn kéo dài"}));
  // The enclosure comes first but has an ftp address, so the media:content address is used.
  EXPECT_EQ(items[1].image, "https://img/m.jpg");
  EXPECT_EQ(items[1].summary, "");
  EXPECT_EQ(items[1].published, 0);
  EXPECT_EQ(items[2].title, "Ảnh thoát");
  // The markup in this description is escaped, so it has to be decoded before the image can be
  // found.
  EXPECT_EQ(items[2].image, "https://img/escaped.png");
  EXPECT_EQ(items[2].summary, "chữ");
  EXPECT_EQ(items[3].title, "Itemized counts");
}

TEST(NewsFeed, SummaryIsCutTo220Characters) {
  std::string long_text;
  for (int i = 0; i < 300; ++i) long_text += "ữ";
  auto items = parse_feed("<item><title>t</title><link>https://x/</link><description>" + long_text +
                              "</description></item>",
                          tuoitre());
  ASSERT_EQ(items.size(), 1u);
  std::string want;
  // Each letter takes 3 bytes, so the expected summary is 660 bytes long: the limit counts
  // characters and splits none.
  for (int i = 0; i < 220; ++i) want += "ữ";
  EXPECT_EQ(items[0].summary, want);
}

}  // namespace
}  // namespace talvo_browser::core::news
