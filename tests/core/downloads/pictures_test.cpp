/*
 * Covers what happens when a picture or data address is saved: decoding the address into bytes,
 * recognising the format from the leading bytes, building a file name from both, and writing the
 * text that marks a file as coming from the internet. The bytes outrank the address when the two
 * disagree on the format. Everything runs on strings in memory, without files or a network.
 */
#include "core/downloads/pictures.h"

#include <gtest/gtest.h>

#include <string>

#include "core/downloads/zone.h"

namespace talvo_browser::core::downloads {
namespace {

using namespace std::string_literals;

TEST(DecodeDataUrl, Base64AndPercentForms) {
  // In the base64 form two bytes fill 16 of the 18 bits in three characters, and the two spare
  // bits must be 0: "aGk=" passes, "aGl=" sets one and is refused. In the percent form a broken
  // escape such as "%zz" is kept as it stands.
  const struct {
    std::string address;
    std::optional<std::string> bytes;
  } cases[] = {
      {"data:text/plain;base64,aGk=", "hi"},
      {"data:;base64, aG\n k=\t", "hi"},              // white space inside base64 ignored
      {"data:text/plain;base64,aGk\xE3\x80\x80=", "hi"},  // Unicode white space too
      {"data:text/plain,a%20b", "a b"},
      {"data:,a+b%2Bc", "a+b+c"},                     // "+" stays
      {"data:text/plain;BASE64,aGk=", "aGk="},        // the marker is case-sensitive
      {"data:,x,y,z", "x,y,z"},                       // only the first comma counts
      {"data:image/png;base64,a,Gk=", std::nullopt},  // a comma belongs to the data
      {"data:,", ""},
      {"data:,%zz%4", "%zz%4"},
      {"data:,%ff%FF", "\xFF\xFF"},
      {"DATA:,x", std::nullopt},
      {"dAta:,x", std::nullopt},
      {"data:text/plain", std::nullopt},
      {"data:;base64,aGk", std::nullopt},   // padding is required
      {"data:;base64,aGl=", std::nullopt},  // non-zero trailing bits
      {"data:;base64,a===", std::nullopt},
      {"https://x.example/a.png", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_data_url(c.address), c.bytes) << c.address;
}

TEST(PictureType, SignaturesInTableOrder) {
  // The s suffix keeps the NUL bytes that a plain literal would end at. "\x1c" and "ftyp" are
  // separate literals because the f would otherwise be read as another hex digit. For SVG, 508
  // spaces and "<svg" end exactly at byte 512; one more space pushes the tag out of the searched
  // range.
  const struct {
    std::string bytes;
    std::optional<std::string_view> type;
  } cases[] = {
      {"\x89PNG\r\n", "png"},
      {"\xFF\xD8\xFF\xE0", "jpg"},
      {"\xFF\xD8", std::nullopt},
      {"GIF89a", "gif"},
      {"RIFF\0\0\0\0WEBP"s, "webp"},
      {"RIFF\0\0\0\0WEB"s, std::nullopt},  // WebP needs 12 bytes
      {"\0\0\0\x1c" "ftypavif"s, "avif"},
      {"\0\0\0\x1c" "ftypavis"s, "avif"},
      {"\0\0\0\x1c" "ftypmp42"s, std::nullopt},
      {"BM", "bmp"},
      {"\0\0\1\0"s, "ico"},
      {"<?xml version='1.0'?>\n<SVG xmlns=...>", "svg"},
      {std::string(508, ' ') + "<svg", "svg"},
      {std::string(509, ' ') + "<svg", std::nullopt},  // beyond the first 512 bytes
      {"\xFF\xFE<svg", "svg"},
      {"", std::nullopt},
      {"plain text", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(picture_type(c.bytes), c.type) << c.bytes;
}

TEST(ImageFileName, NameFromTheAddressExtensionFromTheBytes) {
  const std::string png = "\x89PNG\r\n\x1a\n", jpeg = "\xFF\xD8\xFF\xDB", gif = "GIF89a";
  // An extension that fits the bytes is kept, with its case. A wrong picture extension is
  // replaced, as photo.png with JPEG bytes shows, while a foreign one such as .pdf gets the right
  // one appended. Unrecognised bytes leave a picture extension alone, and .jpg is the fallback.
  // Escapes are decoded before cleaning, so an encoded "/" also ends up as "_".
  const struct {
    std::string address;
    std::string bytes;
    std::string name;
  } cases[] = {
      {"https://x.example/img/cat", png, "cat.png"},
      {"https://x.example/cat.jpeg", jpeg, "cat.jpeg"},
      {"https://x.example/cat.JFIF", jpeg, "cat.JFIF"},
      {"https://x.example/photo.png", jpeg, "photo.jpg"},
      {"https://x.example/photo.PNG", png, "photo.PNG"},
      {"https://x.example/report.pdf", png, "report.pdf.png"},
      {"https://x.example", "", "hình ảnh.jpg"},
      {"https://x.example/pics/", "", "pics.jpg"},  // a trailing "/" is skipped over
      {"data:image/gif;base64,R0lGODlh", gif, "hình ảnh.gif"},
      {"https://x.example/my%20cat.webp", "", "my cat.webp"},
      {"https://x.example/a%2Fb%3F.gif?x=1", "", "a_b_.gif"},
      {"https://x.example/c++.png", "", "c++.png"},
      {"https://x.example/%FF.png", "", "\xEF\xBF\xBD.png"},
      {"https://x.example/aux.png", "", "_aux.png"},
      {"https://x.example/..%2F..%2Fetc%2Fpasswd", "", "_.._etc_passwd.jpg"},
      {"not a url", png, "hình ảnh.png"},
      {"mailto:someone", "", "hình ảnh.jpg"},
      {"https://x.example/tiny.webp", "RIFF\0\0\0\0"s, "tiny.webp"},
  };
  for (const auto& c : cases) EXPECT_EQ(image_file_name(c.address, c.bytes), c.name) << c.address;

  // 120 characters before the extension; Vietnamese names still fit a Linux file name.
  std::string long_segment(200, 'a');
  EXPECT_EQ(image_file_name("https://x.example/" + long_segment, png), std::string(120, 'a') + ".png");
  std::string viet;
  // The decoded name has 450 bytes, and even 120 of its characters would take 360, so here the
  // byte limit cuts before the character limit does.
  for (int i = 0; i < 150; ++i) viet += "%E1%BB%87";  // "ệ", 3 bytes
  std::string name = image_file_name("https://x.example/" + viet, png);
  EXPECT_LE(name.size() + std::string_view(" (9999).part").size(), 255u);
  EXPECT_TRUE(name.ends_with("ệ.png")) << name;
}

TEST(ZoneIdentifier, LinesAndTheAddressesThatQualify) {
  // The user name, password and fragment are removed and the query stays. about:blank is no web
  // address, so its ReferrerUrl line is left out.
  EXPECT_EQ(zone_identifier("https://u:p@cdn.example/f.zip?x=1#top", "about:blank"),
            "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://cdn.example/f.zip?x=1\r\n");
  EXPECT_EQ(zone_identifier("https://cdn.example/f.zip", "https://user:pw@site.example/page?q#frag"),
            "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://site.example/page?q\r\n"
            "HostUrl=https://cdn.example/f.zip\r\n");
  // Neither address qualifies, yet the zone itself is still recorded.
  EXPECT_EQ(zone_identifier("data:text/plain,x", "file:///tmp/a"), "[ZoneTransfer]\r\nZoneId=3\r\n");
  // Addresses are normalised on the way: the host is lowercased, port 80 disappears for http, and
  // a space is escaped. A bare "?" survives, but a bare "#" does not.
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"HTTP://Example.COM:80/a b", "http://example.com/a%20b"},
      {"https://user@h.example/?", "https://h.example/?"},
      {"https://h.example/p#", "https://h.example/p"},
      {"https://[::1]:8080/x", "https://[::1]:8080/x"},
      {"ftp://h.example/", std::nullopt},
      {"/relative", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(zone_url(in), out) << in;
}

}  // namespace
}  // namespace talvo_browser::core::downloads
