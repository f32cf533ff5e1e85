/*
 * Tests fetching an extension package from the store: reading the id out of a store page address,
 * building the download address, and downloading and checking the package. The downloads run
 * against a local TLS server, which the code reaches through an UpdateService holding that
 * server's address and certificate. The server answers at the exact path the code is expected to
 * ask for, so a wrong query shows up as a failed download. Packages are signed with test keys,
 * because the id being asked for is derived from the signing key.
 */
#include "core/extensions/download.h"

#include <gtest/gtest.h>

#include "fixtures.h"
#include "loopback_server.h"

namespace talvo_browser::core::extensions {
namespace {

using namespace testing::ext;
using testing::LoopbackServer;

TEST(StoreAddress, DetailPages) {
  // An id is 32 letters from a to p.
  const std::string id = "abcdefghijklmnopabcdefghijklmnop";
  // The row of q letters has the length of an id but falls outside a to p, so it is read as the
  // name part and the next segment is the id. The two hosts have different page paths: /webstore
  // belongs to chrome.google.com alone, and swapping them is refused, as are plain http and
  // another port.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"https://chromewebstore.google.com/detail/ghi-chu/" + id + "?hl=vi#reviews", id},
      {"https://chromewebstore.google.com/detail/" + id, id},
      {"https://chrome.google.com/webstore/detail/ghi-chu/" + id, id},
      {"https://chromewebstore.google.com/detail/qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq/" + id, id},
      {"http://chromewebstore.google.com/detail/ghi-chu/" + id, std::nullopt},
      {"https://chromewebstore.google.com:8443/detail/x/" + id, std::nullopt},
      {"https://chrome.google.com/detail/x/" + id, std::nullopt},
      {"https://chromewebstore.google.com/webstore/detail/x/" + id, std::nullopt},
      {"https://chromewebstore.google.com.evil.example/detail/x/" + id, std::nullopt},
      {"https://chromewebstore.google.com/detail/x/ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP", std::nullopt},
      {"not an address", std::nullopt},
  };
  for (const auto& [address, expected] : cases) EXPECT_EQ(parse_store_url(address), expected) << address;
}

TEST(StoreAddress, ProductVersionAndDownloadAddress) {
  // An unusable runtime version falls back to 131.0.0.0. 4294967296 is 2 to the power of 32, one
  // more than a 32-bit part can hold.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "131.0.0.0"},          {"beta", "131.0.0.0"},       {"120.0.2210.91", "120.0.2210.91"},
      {"+7", "+7"},               {"4294967296.1", "131.0.0.0"}, {"-1.0", "131.0.0.0"},
      {" 120.0", "131.0.0.0"},    {"120", "120"},
  };
  for (const auto& [runtime, version] : cases) EXPECT_EQ(product_version(runtime), version) << runtime;
  // The id, installsource and uc are packed into the single parameter x, so their "=" and "&" are
  // escaped as %3D and %26. Unescaped, they would become parameters of the outer address.
  EXPECT_EQ(download_url("abcdefghijklmnopabcdefghijklmnop", "120.0.1"),
            "https://clients2.google.com/service/update2/crx?response=redirect&acceptformat=crx2,crx3"
            "&prodversion=120.0.1&x=id%3Dabcdefghijklmnopabcdefghijklmnop%26installsource%3Dondemand%26uc");
}

class DownloadTest : public ::testing::Test {
 protected:
  // Static, so that one RSA key serves all tests of the fixture instead of being generated for
  // each.
  static inline TestKey key = TestKey::rsa_key();
  std::string id = id_of(key.der());
  std::string path = "/service/update2/crx?response=redirect&acceptformat=crx2,crx3&prodversion=131.0.0.0&x=id%3D" + id +
                     "%26installsource%3Dondemand%26uc";
  std::string zip = make_zip({{"manifest.json", R"({"name":"n","manifest_version":3})"}});

  // Squeezes the outcome into one string, "ok" with the byte count or the full error chain, so
  // that tests can compare it in one step.
  std::string run(LoopbackServer& server, std::string_view which = {}) {
    UpdateService service{"127.0.0.1:" + std::to_string(server.port()), server.ca_pem()};
    auto bytes = download_crx_from(service, which.empty() ? id : which, "");
    return bytes ? "ok " + std::to_string(bytes->size()) : bytes.error().chain_form();
  }
};

TEST_F(DownloadTest, SignedPackageOfTheRequestedId) {
  std::string crx = Crx3{{key}}.build(zip);
  LoopbackServer server({{path, {.content_type = "application/x-chrome-extension", .body = crx}}}, {.tls = true});
  EXPECT_EQ(run(server), "ok " + std::to_string(crx.size()));
  // One request shows that the package came without retries or a probe beforehand.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].headers.at("user-agent"), kStoreUserAgent);
}

TEST_F(DownloadTest, Answers) {
  using Reply = LoopbackServer::Reply;
  TestKey other = TestKey::rsa_key();
  struct Case {
    const char* what;
    Reply reply;
    std::string result;  // the whole text, or its start when it ends with "…"
  };
  // "cut short" promises 100000 bytes and sends fewer. The package of the other extension is
  // properly signed, but by another key, so it fails on the id and not on the signature; the
  // unsigned one fails on the signature.
  const std::vector<Case> cases = {
      {"not found", {.status = 404}, "Chrome Web Store không có tiện ích này"},
      {"server error", {.body = "x", .status = 500}, "không tải được từ Chrome Web Store: …"},
      {"HTML page", {.content_type = "text/html", .body = "<html></html>"},
       "Chrome Web Store trả về dữ liệu không phải gói tiện ích"},
      {"plain ZIP", {.body = zip}, "Chrome Web Store trả về dữ liệu không phải gói tiện ích"},
      {"empty body", {},
       "Chrome Web Store không cung cấp tiện ích này cho phiên bản trình duyệt hiện tại (hoặc tiện ích đã bị gỡ)"},
      {"cut short", {.body = Crx3{{key}}.build(zip), .declared_length = 100000}, "tải gói tiện ích bị gián đoạn: …"},
      {"another extension's package", {.body = Crx3{{other}}.build(zip)}, "gói tải về không khớp với tiện ích đã yêu cầu"},
      {"unsigned package", {.body = Crx3{{key}, std::nullopt, false}.build(zip)}, "chữ ký gói .crx không hợp lệ"},
      {"redirect to plain http", LoopbackServer::redirect("http://127.0.0.1:1/x"), "không tải được từ Chrome Web Store: …"},
  };
  for (const Case& c : cases) {
    LoopbackServer server({{path, c.reply}}, {.tls = true});
    std::string got = run(server);
    std::string want = c.result;
    if (want.ends_with("…")) {
      // The ellipsis takes several bytes in UTF-8, so its length is measured and not assumed to be
      // 1.
      want.resize(want.size() - std::string("…").size());
      // The text must go on after the prefix, otherwise the underlying cause was lost from the
      // chain.
      EXPECT_TRUE(got.starts_with(want) && got.size() > want.size()) << c.what << ": " << got;
    } else {
      EXPECT_EQ(got, want) << c.what;
    }
  }
  // A malformed id has to be refused before anything is sent, hence the check that the server saw
  // no request.
  LoopbackServer none({}, {.tls = true});
  EXPECT_EQ(run(none, "ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP"), "mã tiện ích không hợp lệ");
  EXPECT_TRUE(none.requests().empty());
}

TEST_F(DownloadTest, BodyLimitAndRedirects) {
  // Building around an empty payload gives the size of everything but the ZIP. Filling the rest
  // with z makes the whole file land exactly on kMaxStoreDownload; the content need not be a real
  // ZIP for the download to succeed.
  std::string header = Crx3{{key}}.build("");
  std::string exact(kMaxStoreDownload - header.size(), 'z');
  LoopbackServer server({{"/full", {.body = Crx3{{key}}.build(exact)}}, {"/over", {.body = Crx3{{key}}.build(exact + "z")}}},
                        {.tls = true});
  // Set after construction because the redirect target contains the port, which the running server
  // supplies.
  server.set(path, LoopbackServer::redirect(server.url("/full")));
  EXPECT_EQ(run(server), "ok " + std::to_string(kMaxStoreDownload));
  server.set(path, LoopbackServer::redirect(server.url("/over")));
  // A single byte over the limit breaks off the download and is reported like an interrupted one.
  EXPECT_TRUE(run(server).starts_with("tải gói tiện ích bị gián đoạn: "));
}

TEST_F(DownloadTest, ThreadHandsOverTheWholeChain) {
  // Four bytes of a promised ten, which makes the transfer fail midway.
  LoopbackServer server({{path, {.body = "Cr24", .declared_length = 10}}}, {.tls = true});
  UpdateService service{"127.0.0.1:" + std::to_string(server.port()), server.ca_pem()};
  std::optional<StorePackage> got;
  // The result is read straight after the call, so the callback must have run by the time
  // store_thread returns. It captures got by reference.
  store_thread(id, "", "p1", [&](StorePackage p) { got = std::move(p); }, service);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->profile_id, "p1");
  EXPECT_EQ(got->id, id);
  // On failure the bytes are absent and the error holds the text, while the profile and extension
  // ids are still filled in so the receiver knows which request failed.
  EXPECT_FALSE(got->bytes);
  EXPECT_TRUE(got->error.starts_with("tải gói tiện ích bị gián đoạn: ")) << got->error;
}

}  // namespace
}  // namespace talvo_browser::core::extensions
