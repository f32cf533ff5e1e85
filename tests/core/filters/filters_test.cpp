// The filter engine's life outside the views: the built-in lists, the download rule, the
// engine cache and its key, the list fetcher against a loopback https server, and the
// filter thread's result.
#include "core/filters/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/filters/catalogue.h"
#include "core/paths/paths.h"
#include "loopback_server.h"
#include "test_support.h"

namespace talvo_browser::core::filters {
namespace {

namespace fs = std::filesystem;
using talvo_browser::testing::LoopbackServer;
using talvo_browser::testing::read_file;
using talvo_browser::testing::TempDir;
using talvo_browser::testing::write_file;

using Ids = std::vector<std::string>;

// Fixes the page and the GET method, so that a case varies only in the requested URL and its type.
bool blocks(const adblock::Engine& e, std::string_view url, std::string_view type = "script") {
  return should_block(e, url, "https://news.example/", type, "GET");
}

TEST(Filters, CatalogueRowsAreHttpsAndInOrder) {
  // Row i of the catalogue is compared with entry i of both arrays, so moving a row fails the test
  // as surely as renaming one.
  const char* ids[] = {"easylist", "easyprivacy", "quintor", "ublock", "ublock-privacy",
                       "abpvn", "easylist-cookie", "drovel-annoyance"};
  // Plain numbers, so that renumbering the kind enum is noticed as well.
  const int kinds[] = {0, 1, 0, 0, 1, 3, 2, 4};
  ASSERT_EQ(kCatalogue.size(), 8u);
  for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
    EXPECT_EQ(kCatalogue[i].id, ids[i]);
    EXPECT_EQ(static_cast<int>(kCatalogue[i].kind), kinds[i]) << ids[i];
    // Only the last of the eight rows starts switched off.
    EXPECT_EQ(kCatalogue[i].default_on, i != 7) << ids[i];
    EXPECT_TRUE(kCatalogue[i].url.starts_with("https://")) << ids[i];
    EXPECT_FALSE(kCatalogue[i].title.empty()) << ids[i];
  }
}

TEST(Filters, BuiltInEngineFollowsTheSwitchesAndLists) {
  struct Case {
    const char* name;
    Ids lists;
    bool adblock, cookies, ads_blocked, banner_hidden;
  };
  // The two halves follow different inputs. Ads are blocked only with the adblock switch on and an
  // ad list chosen, so "easylist-cookie" alone blocks none. The banner rule follows the cookies
  // switch: it is there with just "easylist" chosen.
  const Case cases[] = {
      {"both on", {"easylist"}, true, true, true, true},
      {"adblock off", {"easylist"}, false, true, false, true},
      {"cookie banners off", {"easylist"}, true, false, true, false},
      {"only the cookie list chosen", {"easylist-cookie"}, true, true, false, true},
      {"nothing chosen", {}, true, false, false, false},
  };
  for (const Case& c : cases) {
    auto engine = builtin_engine(c.lists, c.adblock, c.cookies);
    // An engine comes back even when nothing is chosen; it just has neither effect.
    ASSERT_TRUE(engine) << c.name;
    EXPECT_EQ(blocks(*engine, "https://securepubads.doubleclick.net/tag/js/gpt.js"), c.ads_blocked) << c.name;
    auto rules = engine->cosmetic("https://news.example/");
    // A banner counts as hidden when its exact selector is among those the engine returns for the
    // page.
    const bool hidden =
        std::ranges::find(rules.hide, std::string_view(R"(div[id^="sp_message_container_"])")) != rules.hide.end();
    EXPECT_EQ(hidden, c.banner_hidden) << c.name;
  }
  // The page's own host and request method decide too: a POST goes through the same rules.
  auto engine = builtin_engine(Ids{"easylist"}, true, true);
  EXPECT_TRUE(should_block(*engine, "https://ads.adtima.vn/x", "https://news.example/", "xhr", "POST"));
  EXPECT_FALSE(blocks(*engine, "https://news.example/app.js"));
}

TEST(Filters, EnabledListsKeepCatalogueIdsTheSwitchesLetIn) {
  // The result keeps the caller's order, "abpvn" before "easylist", although the catalogue has
  // them the other way round. The unknown id is dropped.
  const Ids chosen{"abpvn", "easylist", "easylist-cookie", "nonsense"};
  EXPECT_EQ(enabled_lists(chosen, true, true), (Ids{"abpvn", "easylist", "easylist-cookie"}));
  // The adblock switch governs the ad lists and the cookies switch the cookie list, each without
  // touching the other.
  EXPECT_EQ(enabled_lists(chosen, false, true), (Ids{"easylist-cookie"}));
  EXPECT_EQ(enabled_lists(chosen, true, false), (Ids{"abpvn", "easylist"}));
}

TEST(Filters, DownloadRule) {
  const std::int64_t now = 1'800'000'000'000;
  const Ids ids{"abpvn", "easylist", "easyprivacy"};
  // Stands in for the check that a list's file is on disk; here "easyprivacy" is the one without a
  // file.
  auto readable = [](std::string_view id) { return id != "easyprivacy"; };
  struct Case {
    const char* name;
    bool force;
    std::uint64_t last;
    Ids expected;
  };
  // A list is due when forced, when its file is missing, or when the last update is more than
  // kRefreshAfterMs old. The comparison is strict: at exactly that age only the missing list is
  // fetched, one millisecond later all three. A stamp 5000 ms ahead counts as recent; a plain
  // unsigned now - last would wrap to a huge age there and fetch everything.
  const Case cases[] = {
      {"forced", true, static_cast<std::uint64_t>(now), ids},
      {"recent: only the missing list", false, static_cast<std::uint64_t>(now - 1000), {"easyprivacy"}},
      {"exactly four days: not yet", false, static_cast<std::uint64_t>(now - kRefreshAfterMs), {"easyprivacy"}},
      {"past four days: all", false, static_cast<std::uint64_t>(now - kRefreshAfterMs - 1), ids},
      {"never updated", false, 0, ids},
      {"stamp in the future", false, static_cast<std::uint64_t>(now + 5000), {"easyprivacy"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lists_to_download(ids, c.force, c.last, now, readable), c.expected) << c.name;
  }
}

class EngineCache : public ::testing::Test {
 protected:
  void put(const std::string& id, const std::string& text) { write_file(paths::filter_file(dir_.path(), id), text); }
  std::optional<BuiltEngine> load(const Ids& ids, bool adblock = true, bool cookies = true) {
    return load_or_build(dir_.path(), ids, adblock, cookies);
  }
  TempDir dir_;
};

TEST_F(EngineCache, AnyChangeOfListsSwitchesOrFilesRebuilds) {
  put("easylist", "||ads.example^\n##.banner\n");
  put("easyprivacy", "||track.example^\n");
  const Ids both{"easylist", "easyprivacy"};
  // The first load finds no cache, builds from the list texts and leaves engine.dat and engine.key
  // behind. The three rules are two from "easylist" and one from "easyprivacy".
  auto first = load(both);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->from_cache);
  EXPECT_EQ(first->lists, both);
  EXPECT_EQ(first->rules, 3u);
  EXPECT_TRUE(fs::exists(dir_ / "engine.dat"));
  EXPECT_EQ(read_file(dir_ / "engine.key"), engine_key(dir_.path(), both, true, true));

  auto again = load(both);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->from_cache);
  EXPECT_TRUE(blocks(*again->engine, "https://track.example/p.js"));

  // The cache holds one engine. Each load with other inputs overwrites it, which is why going back
  // to both lists is a rebuild too, and not a hit on the earlier image.
  EXPECT_FALSE(load(Ids{"easylist"})->from_cache) << "another set of lists";
  EXPECT_FALSE(load(both)->from_cache);
  EXPECT_FALSE(load(both, true, false)->from_cache) << "a switch";
  EXPECT_FALSE(load(both)->from_cache);
  // The new text is exactly as long as the old one, so a key built on file sizes alone would miss
  // the change and go on blocking track.example.
  put("easyprivacy", "||other.example^\n");
  auto changed = load(both);
  EXPECT_FALSE(changed->from_cache) << "a list file";
  EXPECT_FALSE(blocks(*changed->engine, "https://track.example/p.js"));
  EXPECT_TRUE(blocks(*changed->engine, "https://other.example/p.js"));

  // A key naming another engine format is not trusted either.
  std::string key = read_file(dir_ / "engine.key");
  // Only the first line of the key is replaced and the rest still matches, so the format line
  // alone has to force the rebuild. That rebuild writes a good key again, and the load after it
  // comes from the cache.
  write_file(dir_ / "engine.key", "TLVADBLK 0" + key.substr(key.find('\n')));
  EXPECT_FALSE(load(both)->from_cache);
  EXPECT_TRUE(load(both)->from_cache);
}

TEST_F(EngineCache, ADamagedImageIsRebuiltAndNoListGivesNothing) {
  // The second line is no valid filter. It must not cost the list its first rule.
  put("easylist", "||ads.example^\nnot a [valid filter$$$option=\n");
  const Ids one{"easylist"};
  ASSERT_TRUE(load(one));
  std::string image = read_file(dir_ / "engine.dat");
  // XOR with a nonzero value is certain to change the byte. The key file still matches, so the
  // damage has to be noticed from the image itself.
  image[image.size() / 2] ^= 0x5a;
  write_file(dir_ / "engine.dat", image);
  auto rebuilt = load(one);
  ASSERT_TRUE(rebuilt);
  EXPECT_FALSE(rebuilt->from_cache);
  EXPECT_TRUE(blocks(*rebuilt->engine, "https://ads.example/a.js"));
  EXPECT_TRUE(load(one)->from_cache);

  // The result is empty, not an engine without rules, so the caller can tell that it needs another
  // source.
  EXPECT_FALSE(load(Ids{"abpvn"})) << "no file of the chosen lists";
}

TEST(ListFetcher, KeepsTheStoredListUnlessANewListArrives) {
  TempDir dir;
  // Has no TLS. It is there to be reached by mistake, through a redirect or directly, and saw()
  // below tells whether it was.
  LoopbackServer plain({{"/list.txt", {"text/plain", "||plain.example^\n"}}});
  LoopbackServer server({{"/list.txt", {"text/plain", "[Adblock Plus 2.0]\n||new.example^\n"}},
                         {"/empty", {"text/plain", ""}},
                         {"/page", {"text/html", "<!doctype html><p>login</p>"}},
                         {"/gone", {"text/plain", "no", 404}},
                         {"/to-http", LoopbackServer::redirect(plain.url("/list.txt"))},
                         {"/moved", LoopbackServer::redirect("/list.txt")}},
                        {.tls = true});
  http::Options o = fetch_options();
  o.ca_pem_for_testing = LoopbackServer::ca_pem();
  const http::Client client(o);
  const fs::path target = dir / "easylist.txt";
  // Marks the stored list: each failed fetch has to leave exactly these bytes in place.
  write_file(target, "||old.example^\n");
  // An empty body, an HTML page sent with success, a 404, and a redirect that steps down from
  // https to http.
  for (const char* bad : {"/empty", "/page", "/gone", "/to-http"}) {
    EXPECT_FALSE(fetch_list(client, server.url(bad), target)) << bad;
    EXPECT_EQ(read_file(target), "||old.example^\n") << bad;
  }
  EXPECT_FALSE(fetch_list(client, plain.url("/list.txt"), target)) << "plain http";
  // Checked after both the redirect and the direct call, so it covers the two: the request is
  // refused before it is sent.
  EXPECT_FALSE(plain.saw("/list.txt"));

  // A redirect that stays on https is followed.
  ASSERT_TRUE(fetch_list(client, server.url("/moved"), target));
  EXPECT_EQ(read_file(target), "[Adblock Plus 2.0]\n||new.example^\n");
  EXPECT_FALSE(fs::exists(dir / "easylist.txt.tmp"));

  // Only the certificate the test made is trusted: the system's store does not know it.
  const http::Client system_trust(fetch_options());
  EXPECT_FALSE(fetch_list(system_trust, server.url("/list.txt"), target));
}

TEST(FilterThread, DownloadsWhatTheRuleAsksAndAlwaysGivesAnEngine) {
  TempDir dir;
  // "easyprivacy" answers 500, so one of the two downloads fails while the other succeeds.
  LoopbackServer server({{"/easylist", {"text/plain", "||ads.example^\n"}}, {"/easyprivacy", {"text/plain", "", 500}}},
                        {.tls = true});
  UpdateRequest r;
  r.lists = {"easylist", "easyprivacy"};
  r.now_ms = 1'800'000'000'000;
  // The last update is this very moment, so age gives no reason to download. Both lists are due
  // only because their files are missing.
  r.last_update_ms = static_cast<std::uint64_t>(r.now_ms);
  r.dir = dir.path();
  r.url_for = [&](std::string_view id) { return server.url("/" + std::string(id)); };
  r.http.ca_pem_for_testing = LoopbackServer::ca_pem();
  std::vector<std::string> statuses;
  auto status = [&](std::string s) { statuses.push_back(std::move(s)); };

  UpdateResult got = update_thread(r, status);
  EXPECT_EQ(statuses, (std::vector<std::string>{"Đang tải 2 danh sách lọc…"}));
  // One arrived list is enough for fresh. The failed one is simply left out of lists and of the
  // rule count.
  EXPECT_TRUE(got.fresh);
  EXPECT_EQ(got.lists, (Ids{"easylist"}));
  EXPECT_EQ(got.rules, 1u);
  ASSERT_TRUE(got.engine);
  EXPECT_TRUE(blocks(*got.engine, "https://ads.example/x.js"));

  // Without download nothing is fetched; a list file that stays missing leaves the rest.
  statuses.clear();
  // The file of "easylist" from the first run is still in dir, and the engine is built from it.
  r.download = false;
  got = update_thread(r, status);
  EXPECT_TRUE(statuses.empty());
  EXPECT_FALSE(got.fresh);
  EXPECT_EQ(got.lists, (Ids{"easylist"}));

  // No list file at all: the built-in engine, under its own status.
  TempDir empty;
  // Download is still off, so this folder stays empty and there is nothing to build from.
  r.dir = empty.path();
  got = update_thread(r, status);
  ASSERT_TRUE(got.engine);
  EXPECT_TRUE(got.lists.empty());
  EXPECT_EQ(got.status, kBuiltinStatus);
  EXPECT_TRUE(blocks(*got.engine, "https://pagead2.googlesyndication.com/pagead/js/adsbygoogle.js"));
}

}  // namespace
}  // namespace talvo_browser::core::filters
