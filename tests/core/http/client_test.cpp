/*
 * Starts small servers on the loopback addresses, sends them requests through the client and
 * checks both ends: the response or typed error the caller gets, and the requests the server
 * recorded. Each test maps paths to scripted replies, builds a client from an options value and
 * asks for the server's own URL. Failures are told apart by their kind and by whether they struck
 * inside the body. A check that a server saw nothing is as important as the error itself, since it
 * shows that the client stopped before sending. Servers live on the test's stack, so each must
 * outlive the requests made to it.
 */
#include "core/http/client.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <mutex>

#include "loopback_server.h"
#include "scoped_env.h"

namespace talvo_browser::core::http {
namespace {

using testing::LoopbackServer;
using Reply = LoopbackServer::Reply;
using Kind = Failure::Kind;

// Takes the options by value and adds just the test authority, so fields the caller has already
// set are kept. Tests that expect a TLS exchange to succeed start from here; with a plain Client
// the handshake fails.
Options trusting(Options o = {}) {
  o.ca_pem_for_testing = LoopbackServer::ca_pem();
  return o;
}

// A port nothing listens on: bound, then released.
std::string closed_url() {
  // Declared outside the block so the number is still there after the server's destructor has run
  // at the closing brace. Only then is the port closed and fit for the URL.
  int port;
  {
    LoopbackServer gone({});
    port = gone.port();
  }
  return "http://127.0.0.1:" + std::to_string(port) + "/";
}

TEST(HttpClient, FetchesOverHttpAndHttpsOnBothLoopbacks) {
  for (bool tls : {false, true}) {
    LoopbackServer server({{"/a?x=1", {"text/plain", "hello", 200, {{"X-Test", "yes"}}}}}, {.tls = tls});
    Options o = trusting();
    o.user_agent = "Talvo/test";
    o.headers = {"X-Asked: 1"};
    Client client(o);
    for (const std::string& url : {server.url("/a?x=1"), server.url6("/a?x=1")}) {
      if (url.empty()) continue;  // no ::1 here
      auto r = client.get(url);
      ASSERT_TRUE(r) << url << ": " << r.error().message();
      EXPECT_EQ(r->status, 200);
      EXPECT_EQ(r->body, "hello");
      EXPECT_EQ(r->body_bytes, 5u);
      EXPECT_EQ(r->url, url);
      // The reply sends the name as X-Test, so this look-up passes only if header names are
      // matched without regard to case.
      EXPECT_EQ(r->header("x-TEST"), "yes");
      EXPECT_FALSE(r->cut);
    }
    // "localhost:port" may go to either address: on a port of its own, ::1 could be another
    // test's server.
    if (!server.url6("/").empty()) {
      EXPECT_EQ(server.port6(), server.port());
    }
    auto seen = server.requests();
    ASSERT_FALSE(seen.empty());
    for (const auto& req : seen) {
      EXPECT_EQ(req.method, "GET");
      EXPECT_EQ(req.tls, tls);
      EXPECT_EQ(req.headers.at("user-agent"), "Talvo/test");
      EXPECT_EQ(req.headers.at("x-asked"), "1");
    }
  }
}

TEST(HttpClient, CertificatesAreVerified) {
  LoopbackServer server({{"/", {"text/plain", "x"}}}, {.tls = true});
  // The system's store does not know the test certificate.
  auto r = Client().get(server.url("/"));
  // The handshake breaks before any request goes out, which is why the server must not have seen
  // the path even though it was running.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, Kind::Transfer);
  EXPECT_NE(r.error().message().find("certificate"), std::string::npos) << r.error().message();
  EXPECT_FALSE(server.saw("/"));
}

TEST(HttpClient, StatusesOf400AndMoreAreErrorsCarryingThem) {
  // 399 stands right below the limit: 404 and 500 come back as errors, while 204 and 399 are
  // ordinary responses whose status the caller reads.
  LoopbackServer server({{"/gone", {"text/plain", "no such page", 404}},
                         {"/broken", {"text/plain", "oops", 500}},
                         {"/empty", {"", "", 204}},
                         {"/moved", Reply{"", "", 399}}});
  Client client;
  for (long status : {404L, 500L}) {
    auto r = client.get(server.url(status == 404 ? "/gone" : "/broken"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, Kind::Status);
    EXPECT_EQ(r.error().status, status);
    EXPECT_NE(r.error().message().find(std::to_string(status)), std::string::npos) << r.error().message();
  }
  auto empty = client.get(server.url("/empty"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 204);
  EXPECT_EQ(empty->body, "");
  auto unknown = client.get(server.url("/moved"));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 399);

  // The head of an answer that fails is not handed on: nothing makes ready for its body.
  std::vector<long> heads;
  // Collects the status of each head the client hands over. The same callback serves a failing and
  // a succeeding request below, so a list holding just 204 proves that the 404 never reached it.
  const LimitFor note = [&](const Response& head) {
    heads.push_back(head.status);
    return BodyLimit{};
  };
  const BodySink sink = [](std::string_view) -> Result<void> { return {}; };
  auto gone = client.get(server.url("/gone"), sink, note);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().kind, Kind::Status);
  EXPECT_FALSE(gone.error().in_body);
  ASSERT_TRUE(client.get(server.url("/empty"), sink, note));
  EXPECT_EQ(heads, std::vector<long>{204});
}

// The chain from /1 to /3 has two hops. A limit of 2 reaches "end", a limit of 1 fails at the
// second hop, and no limit at all means that redirects are not followed.
TEST(HttpClient, RedirectsFollowedUpToTheLimitOrHandedBack) {
  LoopbackServer server({{"/1", LoopbackServer::redirect("/2")},
                         {"/2", LoopbackServer::redirect("/3", 301)},
                         {"/3", {"text/plain", "end"}}});
  Options o;
  o.follow_redirects = 2;
  auto followed = Client(o).get(server.url("/1"));
  ASSERT_TRUE(followed) << followed.error().message();
  EXPECT_EQ(followed->body, "end");
  EXPECT_EQ(followed->url, server.url("/3"));

  o.follow_redirects = 1;
  auto too_many = Client(o).get(server.url("/1"));
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error().kind, Kind::Transfer);
  EXPECT_NE(too_many.error().message().find("redirect"), std::string::npos) << too_many.error().message();

  // An empty limit differs from a small one: the first 302 is a success with its Location left for
  // the caller, and the request count grows by exactly one.
  o.follow_redirects.reset();
  std::size_t asked_before = server.requests().size();
  auto handed_back = Client(o).get(server.url("/1"));
  ASSERT_TRUE(handed_back);
  EXPECT_EQ(handed_back->status, 302);
  EXPECT_EQ(handed_back->header("location"), "/2");
  EXPECT_EQ(handed_back->url, server.url("/1"));
  EXPECT_EQ(server.requests().size(), asked_before + 1);
}

TEST(HttpClient, HttpsOnlyRefusesPlainHttpAlsoThroughARedirect) {
  LoopbackServer plain({{"/", {"text/plain", "plain"}}});
  LoopbackServer secure({{"/to-http", LoopbackServer::redirect(plain.url("/"))}, {"/", {"text/plain", "ok"}}},
                        {.tls = true});
  Options o = trusting();
  o.https_only = true;
  // Leaves ample room for the single hop, so the refusal below comes from the https rule and not
  // from the redirect limit.
  o.follow_redirects = 5;
  Client client(o);
  EXPECT_TRUE(client.get(secure.url("/")));
  for (const std::string& url : {plain.url("/"), secure.url("/to-http")}) {
    auto r = client.get(url);
    ASSERT_FALSE(r) << url;
    EXPECT_EQ(r.error().kind, Kind::Transfer);
  }
  // Has to stand before the relaxed client below, which does reach this server and would make the
  // check fail.
  EXPECT_FALSE(plain.saw("/"));
  // Without the rule the same redirect is followed.
  o.https_only = false;
  auto r = Client(o).get(secure.url("/to-http"));
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->body, "plain");
}

// Makes a zlib stream, which is what HTTP means by the "deflate" coding. The size goes in as the
// room available and comes out as the bytes written, so the string is first made as large as the
// worst case and then cut.
std::string deflated(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uLong>(text.size()), 9);
  out.resize(size);
  return out;
}

TEST(HttpClient, BodyCapFailsOrCutsAndCountsDecodedBytes) {
  std::string big(100000, 'a');
  Reply zipped{"text/plain", deflated(big), 200, {{"Content-Encoding", "deflate"}}};
  // Keeps the table meaningful: the wire size is far below 99999, so a cap that counted compressed
  // bytes would let through the row that must fail.
  ASSERT_LT(zipped.body.size(), 1000u);
  Reply endless{"text/plain", "0123456789", 200, {}, LoopbackServer::Framing::Close, 1000000};
  LoopbackServer server({{"/ten", {"text/plain", "0123456789"}}, {"/zipped", zipped}, {"/endless", endless}});
  Options o;
  o.decode_compressed = true;
  Client client(o);

  // One request and its expected end. The limit's flag chooses what happens past the cap: with
  // false, ten bytes against a cap of 9 fail; with true, a cap of 4 gives "0123" and sets cut. A
  // body of exactly the cap's size passes whole under either flag and is not marked as cut.
  struct Case {
    std::string path;
    BodyLimit limit;
    bool ok;
    std::string body;
    bool cut;
  };
  const Case cases[] = {
      {"/ten", {10, false}, true, "0123456789", false},
      {"/ten", {9, false}, false, "", false},
      {"/ten", {4, true}, true, "0123", true},
      {"/ten", {10, true}, true, "0123456789", false},
      {"/zipped", {100000, false}, true, big, false},
      {"/zipped", {99999, false}, false, "", false},
      {"/zipped", {5000, true}, true, std::string(5000, 'a'), true},
      // Ten million bytes on offer: the transfer stops at the cap.
      {"/endless", {25, true}, true, "0123456789012345678901234", true},
  };
  for (const auto& c : cases) {
    auto r = client.get(server.url(c.path), c.limit);
    // Stops the test on a mismatch, because the lines after it read either the error or the value
    // and only one of them exists.
    ASSERT_EQ(r.has_value(), c.ok) << c.path << " " << c.limit.bytes;
    if (!c.ok) {
      EXPECT_EQ(r.error().kind, Kind::BodyLimit);
      EXPECT_TRUE(r.error().in_body);
      continue;
    }
    EXPECT_EQ(r->body, c.body) << c.path;
    EXPECT_EQ(r->cut, c.cut) << c.path << " " << c.limit.bytes;
    EXPECT_EQ(r->body_bytes, c.body.size());
  }
  // Index 4 is the first request for /zipped, after the four /ten rows. A row added before it, or
  // a case that sends more than one request, shifts the index.
  auto zipped_asked = server.requests()[4].headers;
  EXPECT_TRUE(zipped_asked.contains("accept-encoding"));
}

TEST(HttpClient, SinkGetsTheBodyAndItsErrorStopsTheTransfer) {
  // Ten letters sent 50 times make the 500 bytes expected below. The 12-byte prefix checked there
  // runs across the seam between the first two repeats.
  Reply chunked{"text/plain", "abcdefghij", 200, {}, LoopbackServer::Framing::Chunked, 50, {}, 7};
  LoopbackServer server({{"/c", chunked}});
  std::string got;
  int calls = 0;
  auto r = Client().get(server.url("/c"), [&](std::string_view chunk) -> Result<void> {
    got.append(chunk);
    ++calls;
    return {};
  });
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(got.size(), 500u);
  EXPECT_EQ(got.substr(0, 12), "abcdefghijab");
  // With a sink the response keeps no copy of the body, yet the byte count is still filled in.
  EXPECT_EQ(r->body, "");
  EXPECT_EQ(r->body_bytes, 500u);

  std::size_t before_error = 0;
  auto refused = Client().get(server.url("/c"), [&](std::string_view chunk) -> Result<void> {
    before_error += chunk.size();
    // The first chunk that takes the total past 20 is refused. The caller must get this very text
    // back under the sink's own kind, and a total below 500 shows that the rest was not delivered.
    if (before_error > 20) return fail("disk full");
    return {};
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Kind::Sink);
  EXPECT_EQ(refused.error().message(), "disk full");
  EXPECT_LT(before_error, 500u);
}

TEST(HttpClient, BrokenAndDeadBodiesFailAsTransfers) {
  // Three ways for a body to go wrong: it ends after 5 of 10 declared bytes, it stops moving while
  // the connection stays open, or it trickles. The last sends 100 single bytes with 100 ms between
  // them, about ten seconds in all.
  Reply short_body{"text/plain", "12345"};
  short_body.declared_length = 10;
  Reply stalled{"text/plain", "12345"};
  stalled.stall_after = 2;
  Reply slow{"text/plain", "x", 200, {}, LoopbackServer::Framing::Length, 100};
  slow.piece = 1;
  slow.pause_ms = 100;
  LoopbackServer server({{"/short", short_body}, {"/stalled", stalled}, {"/slow", slow}});

  auto cut_short = Client().get(server.url("/short"));
  ASSERT_FALSE(cut_short);
  EXPECT_EQ(cut_short.error().kind, Kind::Transfer);
  EXPECT_TRUE(cut_short.error().in_body);

  Options o;
  o.stall_timeout = std::chrono::seconds(1);
  auto dead = Client(o).get(server.url("/stalled"));
  ASSERT_FALSE(dead);
  EXPECT_EQ(dead.error().kind, Kind::Transfer);
  EXPECT_NE(dead.error().message().find("too slow"), std::string::npos) << dead.error().message();

  // A slow body keeps moving, so only the whole-exchange limit ends it.
  o.timeout = std::chrono::milliseconds(500);
  // The options still hold the one-second stall limit. A byte every 100 ms never trips it, so the
  // message must speak of time running out at 500 ms.
  auto late = Client(o).get(server.url("/slow"));
  ASSERT_FALSE(late);
  EXPECT_NE(late.error().message().find("timed out"), std::string::npos) << late.error().message();
  EXPECT_TRUE(late.error().in_body);

  auto nobody = Client().get(closed_url());
  ASSERT_FALSE(nobody);
  EXPECT_EQ(nobody.error().kind, Kind::Transfer);
  // No connection was made, so no body had begun; compare the short and late bodies above, which
  // fail with this flag set.
  EXPECT_FALSE(nobody.error().in_body);
  EXPECT_FALSE(nobody.error().message().empty());
}

TEST(HttpClient, AddressRuleSeesEveryConnectionBeforeItOpens) {
  LoopbackServer target({{"/", {"text/plain", "private"}}});
  LoopbackServer front({{"/hop", LoopbackServer::redirect(target.url("/"))}, {"/", {"text/plain", "front"}}});
  std::mutex m;
  std::vector<Address> asked;
  Options o;
  o.follow_redirects = 3;
  o.address_rule = [&](const Address& a) {
    std::lock_guard lock(m);
    asked.push_back(a);
    return a.port == front.port();
  };
  Client client(o);
  auto allowed = client.get(front.url("/"));
  ASSERT_TRUE(allowed) << allowed.error().message();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].ip, "127.0.0.1");
  EXPECT_FALSE(asked[0].ipv6);

  auto hop = client.get(front.url("/hop"));
  ASSERT_FALSE(hop);
  EXPECT_EQ(hop.error().kind, Kind::Refused);
  EXPECT_NE(hop.error().message().find("127.0.0.1"), std::string::npos);
  // The redirect was answered by the allowed server, but the second connection was refused before
  // the target received a request.
  EXPECT_FALSE(target.saw("/"));

  if (!front.url6("/").empty()) {
    o.address_rule = [](const Address& a) { return !a.ipv6; };
    auto v6 = Client(o).get(front.url6("/"));
    ASSERT_FALSE(v6);
    EXPECT_EQ(v6.error().kind, Kind::Refused);
    EXPECT_NE(v6.error().message().find("::1"), std::string::npos);
  }
}

TEST(HttpClient, RequestsWithAnAddressRuleUseNoProxy) {
  LoopbackServer server({{"/", {"text/plain", "direct"}}});
  testing::ScopedEnv proxy("http_proxy", closed_url());
  testing::ScopedEnv no_proxy("no_proxy", std::nullopt);
  testing::ScopedEnv no_proxy_upper("NO_PROXY", std::nullopt);
  // Shows that the proxy setting takes effect at all. Without this failure, the success below
  // would not prove that the rule bypasses the proxy. Both spellings of no_proxy are given no
  // value so that neither can exempt the loopback address.
  EXPECT_FALSE(Client().get(server.url("/")));  // through the dead proxy
  Options o;
  o.address_rule = [](const Address&) { return true; };
  auto r = Client(o).get(server.url("/"));
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->body, "direct");
}

}  // namespace
}  // namespace talvo_browser::core::http
