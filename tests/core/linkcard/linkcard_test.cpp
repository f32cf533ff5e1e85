/*
 * Exercises link cards from plain strings up to whole fetches. Tables of input check which links
 * may be fetched, which addresses count as public, how text and tags are cleaned and how HTML
 * becomes a card. The fetches run against a loopback server: a stub resolver answers made-up names
 * with public or private addresses, while a testing entry sends the connection itself to
 * 127.0.0.1. The address a name resolves to and the address connected to are therefore checked
 * apart, and one test swaps the connection rule to prove that both checks exist.
 */
#include "core/linkcard/linkcard.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "loopback_server.h"

namespace talvo_browser::core::linkcard {
namespace {

using talvo_browser::testing::LoopbackServer;
using Reply = LoopbackServer::Reply;

TEST(LinkCardLink, WhichLinksMayBeFetched) {
  // The key is a std::string, not a literal, because the last row is built at run time: 20
  // characters of prefix and 2100 letters make a link of 2120 characters, which is refused for its
  // length.
  const std::pair<std::string, bool> cases[] = {
      {"https://tuoitre.vn/bai-viet-123.htm", true},
      {"http://example.com/", true},
      {"https://100.64.0.1/", true},  // the link test's list is shorter; resolution refuses it
      {"https://8.8.8.8/page", true},
      {"ftp://example.com/", false},
      {"example.com/page", false},
      {"https://user@example.com/", false},
      {"https://u:p@example.com/", false},
      {"http://localhost/", false},
      {"http://app.localhost/", false},
      {"http://printer.local/", false},
      {"http://nas.lan/", false},
      {"http://svc.internal/", false},
      {"http://intranet/", false},
      {"http://192.168.1.1/", false},
      {"http://0x7f.1/", false},  // 127.0.0.1 written as numbers
      {"http://10.1.2.3/", false},
      {"http://172.31.0.1/", false},
      {"http://169.254.1.1/", false},
      {"http://0.0.0.0/", false},
      {"http://[2001:4860::8888]/", false},
      {"https://example.com/account/LOGOUT", false},
      {"https://example.com/search?q=/api/x", false},
      {"https://example.com/files/report.PDF", false},
      {"https://example.com/files/report.pdf/", true},
      {"https://example.com/x.tar.gz", false},
      {"https://example.com/?token=1", false},
      {"https://example.com/" + std::string(2100, 'a'), false},
  };
  for (const auto& [link, want] : cases) EXPECT_EQ(is_card_link(link), want) << link;
}

TEST(LinkCardAddress, PublicOrNot) {
  const std::pair<std::string, bool> cases[] = {
      {"8.8.8.8", true},         {"93.184.216.34", true},  {"0.1.2.3", false},        {"10.0.0.1", false},
      {"100.64.0.1", false},     {"100.128.0.1", true},    {"127.0.0.1", false},      {"169.254.0.1", false},
      {"172.15.0.1", true},      {"172.16.0.1", false},    {"192.0.0.1", false},      {"192.0.2.1", false},
      {"192.168.0.1", false},    {"198.18.0.1", false},    {"198.20.0.1", true},      {"198.51.100.1", false},
      {"203.0.113.1", false},    {"224.0.0.1", false},     {"240.0.0.1", false},      {"255.255.255.255", false},
      {"::", false},             {"::1", false},           {"fe80::1", false},        {"febf::1", false},
      {"fec0::1", true},         {"ff02::1", false},       {"fc00::1", false},        {"fd12::1", false},
      {"64:ff9b::1", false},     {"2001:db8::1", false},   {"2001:4860::8888", true}, {"::ffff:10.0.0.1", false},
      {"::ffff:8.8.8.8", true},  {"not an address", false},
      // Every form that carries an IPv4 address, in any spelling, is judged by that address.
      {"::127.0.0.1", false},    {"::a00:1", false},       {"::8.8.8.8", true},
      {"::FFFF:7f00:1", false},  {"0:0:0:0:0:ffff:192.168.1.1", false},
      {"::ffff:0:a00:1", false}, {"::ffff:0:127.0.0.1", false}, {"::ffff:0:808:808", true},
      {"2002:a00:1::", false},   {"2002:7f00:1::1", false}, {"2002:808:808::1", true},
      {"64:ff9b::808:808", false},  // the NAT64 prefix is refused whatever it carries
      // Teredo: server 8.8.8.8, client (stored inverted) 127.0.0.1 or 8.8.4.4.
      {"2001:0:808:808::80ff:fffe", false}, {"2001:0:a00:1::f7f7:fbfb", false},
      {"2001:0:808:808::f7f7:fbfb", true},
  };
  for (const auto& [address, want] : cases) EXPECT_EQ(is_public_ip(address), want) << address;
}

TEST(LinkCardText, CleanAndLastSegment) {
  // Runs of blanks, tabs and line breaks shrink to one space and the ends are trimmed, so text
  // from a page ends up on a single line.
  EXPECT_EQ(clean_text("  a \n\t b  ", 160), "a b");
  std::string long_text(300, 'x');
  // The limit counts the text that is kept; the ellipsis comes on top, so a result can be one
  // character longer than the limit.
  EXPECT_EQ(clean_text(long_text, 240), std::string(240, 'x') + "…");
  EXPECT_EQ(clean_text("ab cd", 3), "ab…");  // trailing space of the cut removed
  // The limit counts characters, not bytes. Cutting by bytes could split one of these multi-byte
  // letters and leave invalid UTF-8.
  EXPECT_EQ(clean_text("ữữữữ", 2), "ữữ…");
  // The segment is returned as written, with its percent escapes left in place. A path that ends
  // in a slash, or has none at all, gives an empty string.
  EXPECT_EQ(last_path_segment("/a/b/photo%20x.jpg"), "photo%20x.jpg");
  EXPECT_EQ(last_path_segment("/a/"), "");
  EXPECT_EQ(last_path_segment(""), "");
  EXPECT_EQ(last_path_segment("relative"), "");
}

TEST(LinkCardText, TagAttributes) {
  using Attrs = std::vector<std::pair<std::string, std::string>>;
  // The input starts just after the tag name. Attribute names are lower-cased, entities in values
  // are decoded, and an attribute without a value gets an empty one. An unquoted value runs up to
  // the closing bracket, so the slash of "/>" stays in it: plain/.
  EXPECT_EQ(tag_attributes(R"( NAME="og:title" content='A &amp; B' flag data-x=plain/>)"),
            (Attrs{{"name", "og:title"}, {"content", "A & B"}, {"flag", ""}, {"data-x", "plain/"}}));
  // Spaces around the equals sign are allowed, and a quote that is never closed takes the rest of
  // the input as its value.
  EXPECT_EQ(tag_attributes(R"( a = "1" b="unclosed)"), (Attrs{{"a", "1"}, {"b", "unclosed"}}));
  // A stray "=" or ">" makes no attribute but must still be stepped over, or the scan would never
  // get to x.
  EXPECT_EQ(tag_attributes("=>x"), (Attrs{{"x", ""}}));
}

url::Url page_url() { return *url::Url::parse("https://www.www.example.com/news/a.html"); }

TEST(LinkCardExtract, ReadsTheHeadOnly) {
  // The og:title holds only spaces and counts as missing after cleaning, so the twitter:title
  // wins, ahead of the title element. The og:site_name stands after the head has ended and must
  // not be read; the site then falls back to the host name.
  std::string html = R"(<html><HEAD><Title>Tiêu đề &amp; trang</Title>
<meta property="og:title" content="   ">
<meta name="twitter:title" content="Twitter title">
<meta name="Description" content="  Mô tả   trang  ">
<meta property="og:image" content="/img/a.png">
<link rel="IMAGE_SRC" href="https://cdn.example.com/fallback.png">
</head><body><meta property="og:site_name" content="after body">)";
  LinkPreview card = extract_card(html, page_url());
  EXPECT_EQ(card.url, "https://www.www.example.com/news/a.html");
  EXPECT_EQ(card.title, "Twitter title");
  EXPECT_EQ(card.description, "Mô tả trang");
  // A relative picture address is resolved against the page's own address, and og:image goes
  // before the image_src link.
  EXPECT_EQ(card.image, "https://www.www.example.com/img/a.png");
  EXPECT_EQ(card.site, "example.com");
  // Extraction only reads the HTML and never loads the picture; the bytes are filled in by
  // fetch_card.
  EXPECT_EQ(card.picture, std::nullopt);

  // No head element is needed for the tags to be found. The refused data: address also does not
  // fall through to the image_src link behind it: the image stays empty although /pic.jpg is
  // there.
  LinkPreview plain = extract_card("<title>Only &lt;title&gt;</title><meta property=og:image content=data:image/png;base64,AA>"
                                   "<link rel=image_src href=/pic.jpg>",
                                   page_url());
  EXPECT_EQ(plain.title, "Only <title>");
  EXPECT_EQ(plain.image, std::nullopt);  // a data: picture is no address
  EXPECT_EQ(plain.description, "");

  LinkPreview by_link = extract_card("<link rel=image_src href=pic.jpg><meta property=og:site_name content=Site>", page_url());
  // Without a leading slash the address is relative to the page's folder, so pic.jpg beside
  // /news/a.html becomes /news/pic.jpg.
  EXPECT_EQ(by_link.image, "https://www.www.example.com/news/pic.jpg");
  EXPECT_EQ(by_link.site, "Site");
  EXPECT_EQ(extract_card("<meta name=description content='" + std::string(300, 'd') + "'>", page_url()).description,
            std::string(240, 'd') + "…");
}

// Answers every name with the addresses given for it, without connecting anywhere.
class StubResolver final : public Resolver {
 public:
  explicit StubResolver(std::map<std::string, std::vector<std::string>> answers) : answers_(std::move(answers)) {}
  // A name missing from the map gives nullopt, a failed lookup, which differs from a name with
  // addresses. The lock covers the list of asked names, which this const method changes, so
  // lookups from several threads do not collide.
  std::optional<std::vector<std::string>> resolve(const std::string& host, std::uint16_t) const override {
    std::lock_guard lock(m_);
    asked.push_back(host);
    auto it = answers_.find(host);
    if (it == answers_.end()) return std::nullopt;
    return it->second;
  }
  mutable std::vector<std::string> asked;

 private:
  std::map<std::string, std::vector<std::string>> answers_;
  mutable std::mutex m_;
};

// 104 bytes in all. The tests compare a card's picture with this string byte for byte, so it need
// not be an image that can be decoded.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'j');

// Ties the server, the stub resolver and the network settings together. The test framework builds
// a new fixture for each test, so the pages set and the requests seen in one test do not reach the
// next.
class CardServer : public ::testing::Test {
 protected:
  CardServer()
      : server({}),
        resolver({{"site.test", {"93.184.216.34"}},
                  {"www.site.test", {"93.184.216.34"}},
                  {"cdn.test", {"93.184.216.35"}},
                  {"private.test", {"93.184.216.36", "10.0.0.5"}}}) {
    port = std::to_string(server.port());
    for (const char* host : {"site.test", "www.site.test", "cdn.test", "private.test"}) {
      network.resolve_for_testing.push_back(std::string(host) + ":" + port + ":127.0.0.1");
    }
    // Network keeps a pointer to the resolver, and copies of it share that pointer. The resolver
    // is declared before the network and so is destroyed after it.
    network.resolver = &resolver;
    // The loopback server is all there is: the test's rule lets 127.0.0.1 through.
    network.address_rule = [](const http::Address& a) { return a.ip == "127.0.0.1"; };
  }
  // The port must be part of every link, because the redirect entries match on host and port
  // together.
  std::string at(const std::string& host, const std::string& path) const { return "http://" + host + ":" + port + path; }
  std::string site(const std::string& path) const { return at("site.test", path); }

  LoopbackServer server;
  StubResolver resolver;
  Network network;
  std::string port;
};

TEST_F(CardServer, PageCardWithItsPicture) {
  // The picture lies on another host than the page, so its address is resolved and checked
  // separately from the page's.
  server.set("/page", {"text/html; charset=utf-8",
                       "<head><title>Trang</title><meta property='og:image' content='" + at("cdn.test", "/p.jpg") +
                           "'></head>"});
  server.set("/p.jpg", {"image/jpeg", kJpeg});
  auto card = fetch_card(site("/page"), network);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->title, "Trang");
  EXPECT_EQ(card->site, "site.test");
  EXPECT_EQ(card->image, at("cdn.test", "/p.jpg"));
  EXPECT_EQ(card->picture, (Picture{"image/jpeg", kJpeg}));
  auto seen = server.requests();
  // Exactly two requests, the page first and then its picture. Their order matters below, since
  // each kind of request sends its own Accept header.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].headers["accept"], "text/html,application/xhtml+xml,image/*;q=0.8");
  EXPECT_EQ(seen[0].headers["accept-language"], "vi,en;q=0.8");
  EXPECT_EQ(seen[0].headers["user-agent"],
            "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Talvo/0.1.29");
  EXPECT_EQ(seen[1].headers["accept"], "image/avif,image/webp,image/png,image/jpeg,image/*;q=0.8");
}

TEST_F(CardServer, RedirectsAreFollowedByHandFourAtMost) {
  for (int i = 1; i <= 5; ++i) {
    // Each path points to the next, /r1 to /r2 and so on up to /r6. Only /r2 answers with a bare
    // "r3", to show that a relative Location is resolved against the current address.
    server.set("/r" + std::to_string(i), LoopbackServer::redirect(i == 2 ? "r3" : "/r" + std::to_string(i + 1)));
  }
  server.set("/r6", {"text/html", "<title>End</title>"});
  auto four = fetch_card(site("/r2"), network);  // r2 -> r3 (relative) -> r4 -> r5 -> r6
  ASSERT_TRUE(four);
  EXPECT_EQ(four->title, "End");
  // The card carries the address where the chain ended, not the link that was asked for.
  EXPECT_EQ(four->url, site("/r6"));
  // Starting one step earlier gives five redirect answers, from r1 to r5, and the limit is four.
  EXPECT_FALSE(fetch_card(site("/r1"), network));  // a fifth redirect answer

  // Every hop is checked again: a redirect into a private network gives no card and no request.
  server.set("/to-private", LoopbackServer::redirect(at("private.test", "/secret")));
  server.set("/to-local", LoopbackServer::redirect("http://192.168.1.1/"));
  server.set("/bad-location", LoopbackServer::redirect("/caf\xC3\xA9"));
  // The page really exists on the server, so the missing card and the absent request come from the
  // refusal and not from a missing page. The name private.test also has a public address, and its
  // one private address is enough to refuse it.
  server.set("/secret", {"text/html", "<title>Secret</title>"});
  for (const char* path : {"/to-private", "/to-local", "/bad-location"}) EXPECT_FALSE(fetch_card(site(path), network)) << path;
  EXPECT_FALSE(server.saw("/secret"));
}

TEST_F(CardServer, ContentTypesAndBodyCaps) {
  Reply big_page{"text/html", std::string(1024, 'x')};
  // One copy is 38 + 984 + 9 = 1031 bytes, and 600 copies make 618,600 bytes, more than the cap of
  // 524,288. The first copy already holds the whole description, so cutting the body costs the
  // card nothing.
  big_page.body = "<head><meta name=description content=\"" + std::string(1024 - 40, 'y') + "\"></head>";
  big_page.repeat = 600;  // 600 KiB: cut at 512 KiB, never refused
  server.set("/big", big_page);
  server.set("/photo.JPG", {"image/jpeg", kJpeg});
  server.set("/drawing.svg", {"image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg'/>"});
  server.set("/data.json", {"application/json", "{\"title\":\"x\"}"});
  server.set("/broken", {"text/html", "", 500});

  auto big = fetch_card(site("/big"), network);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->description, std::string(240, 'y') + "…");

  auto direct = fetch_card(at("www.site.test", "/photo.JPG"), network);
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->title, "photo.JPG");
  EXPECT_EQ(direct->description, "");
  EXPECT_EQ(direct->site, "site.test");
  EXPECT_EQ(direct->image, at("www.site.test", "/photo.JPG"));
  EXPECT_EQ(direct->picture, (Picture{"image/jpeg", kJpeg}));

  // SVG is refused even though its type begins with image/, JSON is neither page nor picture, and
  // an answer with status 500 gives no card whatever its type.
  for (const char* path : {"/drawing.svg", "/data.json", "/broken"}) EXPECT_FALSE(fetch_card(site(path), network)) << path;
}

TEST_F(CardServer, RebindingToLoopbackIsRefusedAtTheConnection) {
  server.set("/page", {"text/html", "<title>Rebound</title>"});
  // The name answers a public address when it is checked; the connection then goes to
  // 127.0.0.1. The program's own rule (is_public_ip on every connection) refuses it.
  Network real = network;
  // Only the connection rule changes. The copy keeps the stub resolver and its public answer, so
  // the name check passes and the refusal can come only from the connection.
  real.address_rule = nullptr;
  EXPECT_FALSE(fetch_card(site("/page"), real));
  EXPECT_FALSE(server.saw("/page"));
  EXPECT_TRUE(fetch_card(site("/page"), network));  // the test's rule lets it through

  // A name with any private address is refused before anything is sent.
  EXPECT_FALSE(fetch_card(at("private.test", "/page"), network));
  // The single request is the one from the control fetch above; neither refused fetch reached the
  // server.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CardServer, ThreadHandsOnLinkViewAndCard) {
  server.set("/page", {"text/html", "<title>T</title>"});
  // Plain, unlocked state: fetch_thread has to call the callback before it returns, on which the
  // comparison right after the two calls relies.
  std::vector<std::tuple<std::string, std::uint64_t, bool>> got;
  auto done = [&](std::string link, std::uint64_t view, std::optional<LinkPreview> card) {
    got.emplace_back(std::move(link), view, card.has_value());
  };
  fetch_thread(site("/page"), 7, done, network);
  // A link that may not be fetched still reaches the callback, with an empty card and its own view
  // number, so the receiver can tell which request ended without a card.
  fetch_thread("http://localhost/", 8, done, network);
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, std::uint64_t, bool>>{{site("/page"), 7, true},
                                                                            {"http://localhost/", 8, false}}));
}

}  // namespace
}  // namespace talvo_browser::core::linkcard
