/*
 * Follows site icons through their folder on disk: store encrypts a picture under a name derived
 * from the host, load finds and checks it again, migrate_legacy converts files named after the
 * plain host, and fetch fills the folder from the web. The fixture sets a data key first, because
 * both the file names and the encryption depend on it, and gives each test its own folder. The
 * fetch tests talk to a local TLS server and compare the requests it saw as well as the stored
 * result.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/files.h"
#include "core/siteicons/icons.h"
#include "core/vault/vault.h"
#include "loopback_server.h"
#include "test_support.h"

namespace talvo_browser::core::siteicons {
namespace {

using testing::LoopbackServer;
using Reply = LoopbackServer::Reply;

// Just the first four signature bytes and filler, which is enough for the picture check. Sizes
// below 4 would still give 4 bytes.
std::string png(std::size_t size) {
  std::string b(size, 'p');
  b.replace(0, 4, "\x89PNG");
  return b;
}

struct SiteIcons : ::testing::Test {
  void SetUp() override {
    vault::Key key{};
    key[1] = 4;
    vault::VaultKey::set_for_testing(key);
  }
  void TearDown() override { vault::VaultKey::unload_for_testing(); }
  std::size_t files() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder.path())) ++n;
    return n;
  }
  testing::TempDir folder;
};

TEST_F(SiteIcons, StoredEncryptedAndLoadedBack) {
  store(folder.path(), "WWW.Example.com", png(80));  // kept under "www.example.com"
  store(folder.path(), "example.com", png(90));
  const fs::path path = icon_path(folder.path(), "example.com").value();
  EXPECT_TRUE(files::read_all(path)->starts_with("QVRENC1"));
  EXPECT_EQ(load(folder.path(), "www.example.com"), png(90));
  EXPECT_EQ(load(folder.path(), "www.www.example.com"), png(90));
  EXPECT_EQ(load(folder.path(), "WWW.example.com"), png(80));

  // Only a picture, and not a huge one, is stored; a host without a key stores nothing.
  store(folder.path(), "svg.example", "<svg onload=alert(1)>");
  store(folder.path(), "big.example", png(kMaxIconBytes + 1));
  store(folder.path(), "bad_host", png(80));
  EXPECT_EQ(files(), 2u);
  // The limit itself is allowed: kMaxIconBytes is stored, one byte more was refused above.
  store(folder.path(), "max.example", png(kMaxIconBytes));
  EXPECT_EQ(load(folder.path(), "max.example")->size(), kMaxIconBytes);
}

TEST_F(SiteIcons, LoadRefusesWhatIsNoPictureOrNotAFileHere) {
  // Writes straight to the icon's path, past the checks in store, so that load meets contents
  // store would not have written. The host must have a key, or value() throws.
  const auto put = [&](std::string_view host, std::string_view bytes) {
    ASSERT_TRUE(files::write_all(icon_path(folder.path(), host).value(), bytes));
  };
  put("text.example", vault::encrypt("just text"));
  put("plain.example", png(70));  // written before a key existed: plain bytes stay readable
  put("broken.example", "QVRENC1 not really");
  EXPECT_EQ(load(folder.path(), "text.example"), std::nullopt);
  EXPECT_EQ(load(folder.path(), "plain.example"), png(70));
  EXPECT_EQ(load(folder.path(), "broken.example"), std::nullopt);
  // A file that fails to decrypt is refused but left in place.
  EXPECT_TRUE(fs::exists(icon_path(folder.path(), "broken.example").value()));

  const fs::path outside = folder / "outside.png";
  ASSERT_TRUE(files::write_all(outside, png(70)));
  // The target is a picture load would accept as a regular file, so the refusal comes from the
  // link itself.
  fs::create_symlink(outside, icon_path(folder.path(), "link.example").value());
  EXPECT_EQ(load(folder.path(), "link.example"), std::nullopt);
  // Opening a pipe for reading normally waits for a writer, and there is none; load has to return
  // without waiting.
  ASSERT_EQ(::mkfifo(icon_path(folder.path(), "fifo.example")->c_str(), 0600), 0);
  EXPECT_EQ(load(folder.path(), "fifo.example"), std::nullopt);
}

TEST_F(SiteIcons, LegacyFilesAreConvertedOrDropped) {
  const auto put = [&](const std::string& name, std::string_view bytes) {
    ASSERT_TRUE(files::write_all(folder / name, bytes));
  };
  put("old.example.img", png(100));
  put("text.example.img", "not a picture");
  put("bad_host.img", png(100));
  put("0123456789abcdef0123456789ABCDEF.img", "kept as it is");  // already a digest name
  put("notes.txt", "other files stay");
  // A link planted in the folder is neither followed nor removed.
  const fs::path outside = folder / "outside.bin";
  ASSERT_TRUE(files::write_all(outside, png(100)));
  fs::create_symlink(outside, folder / "linked.example.img");
  // A file that cannot be read stays.
  put("locked.example.img", png(100));
  fs::permissions(folder / "locked.example.img", fs::perms::none);
  // Root can read the file despite its permissions, so for root it is converted like the others
  // and the expectations below differ.
  const bool root = ::geteuid() == 0;

  // Counts converted and dropped files alike: old.example, text.example and bad_host make 3, and
  // locked.example is the fourth for root.
  EXPECT_EQ(migrate_legacy(folder.path()), root ? 4u : 3u);
  EXPECT_EQ(load(folder.path(), "old.example"), png(100));
  EXPECT_EQ(load(folder.path(), "text.example"), std::nullopt);
  EXPECT_FALSE(fs::exists(folder / "old.example.img"));
  EXPECT_FALSE(fs::exists(folder / "text.example.img"));
  EXPECT_FALSE(fs::exists(folder / "bad_host.img"));
  EXPECT_TRUE(fs::exists(folder / "0123456789abcdef0123456789ABCDEF.img"));
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
  EXPECT_TRUE(fs::is_symlink(folder / "linked.example.img"));
  EXPECT_EQ(fs::exists(folder / "locked.example.img"), !root);
  EXPECT_EQ(migrate_legacy(folder / "missing"), 0u);
}

TEST_F(SiteIcons, DeleteAllEmptiesTheFolder) {
  store(folder.path(), "a.example", png(80));
  store(folder.path(), "b.example", png(80));
  EXPECT_TRUE(delete_all(folder.path()));
  EXPECT_EQ(files(), 0u);
  // A folder that does not exist counts as emptied.
  EXPECT_TRUE(delete_all(folder.path() / "missing"));
}

// The fetch asks "https://{host}/...", so the test sends the default port to the server.
http::Client client_for(const LoopbackServer& server) {
  http::Client client = fetch_agent();
  client.options().ca_pem_for_testing = LoopbackServer::ca_pem();
  // The first host and port are those in the address, the second pair is where the connection
  // really goes.
  client.options().connect_to_for_testing = {"localhost:443:127.0.0.1:" + std::to_string(server.port())};
  return client;
}

TEST_F(SiteIcons, FetchTakesTheFirstAcceptedPicture) {
  struct Case {
    std::string name;
    std::map<std::string, Reply> replies;
    std::optional<std::string> stored;
    std::vector<std::string> asked;
  };
  const std::string touch = "/apple-touch-icon.png", ico = "/favicon.ico";
  // Each row lists the paths expected in order; the second address is asked only if the first
  // gives nothing acceptable. A body must be longer than 64 bytes, so 65 passes and 64 does not. A
  // missing Content-Type leaves the decision to the bytes, but one sent empty is refused. A
  // redirect to plain http is not followed.
  const std::vector<Case> cases = {
      {"first address", {{touch, {"image/png", png(65)}}, {ico, {"image/png", png(99)}}}, png(65), {touch}},
      {"fallback", {{ico, {"image/x-icon", png(70)}}}, png(70), {touch, ico}},
      {"html type", {{touch, {"text/html", png(70)}}}, std::nullopt, {touch, ico}},
      {"empty type", {{touch, {"", png(70), 200, {{"Content-Type", ""}}}}}, std::nullopt, {touch, ico}},
      {"no type", {{touch, {"", png(70)}}}, png(70), {touch}},
      {"64 bytes", {{touch, {"image/png", png(64)}}}, std::nullopt, {touch, ico}},
      {"512 KiB and one", {{touch, {"image/png", png(kMaxIconBytes + 1)}}}, std::nullopt, {touch, ico}},
      {"svg", {{touch, {"image/svg+xml", "<svg>" + std::string(100, ' ') + "</svg>"}}}, std::nullopt, {touch, ico}},
      {"redirect to http", {{touch, LoopbackServer::redirect("http://localhost/x.png")}}, std::nullopt, {touch, ico}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder per row is needed, because fetch skips a host that already has an icon.
    testing::TempDir dir;
    LoopbackServer server(c.replies, {.tls = true});
    EXPECT_EQ(fetch(dir.path(), {"localhost"}, client_for(server)), c.stored ? 1u : 0u);
    EXPECT_EQ(load(dir.path(), "localhost"), c.stored);
    std::vector<std::string> asked;
    for (const auto& r : server.requests()) asked.push_back(r.path);
    EXPECT_EQ(asked, c.asked);
  }
}

TEST_F(SiteIcons, FetchSkipsHostsWithAnIconOrNoKey) {
  LoopbackServer server({{"/apple-touch-icon.png", {"image/png", png(80)}}}, {.tls = true});
  store(folder.path(), "localhost", png(90));
  EXPECT_EQ(fetch(folder.path(), {"localhost", "bad_host", ""}, client_for(server)), 0u);
  // Both kinds of host are dropped before any connection is made, not after a failed request.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(load(folder.path(), "localhost"), png(90));
}

}  // namespace
}  // namespace talvo_browser::core::siteicons
