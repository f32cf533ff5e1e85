/*
 * Sends commands as JSON text through handle_cmd, and page_ready calls beside them, to an
 * application state on the fake platform, then checks the outcome in memory, in the files under a
 * temporary folder and in the scripts the fake views ran. BrowsingData builds the window, its
 * three tabs and their views, and Clearing adds a second profile with stores of its own. The views
 * keep every script they ran, so message counts grow through a test and an unchanged count proves
 * that nothing was sent. Time comes from a manual clock, so ages and stored times are exact.
 */
#include "win/commands/browsing_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_state_fixture.h"
#include "core/history/operations.h"
#include "core/ipc/cmd.h"
#include "core/json/json.h"
#include "core/paths/paths.h"
#include "core/siteicons/icons.h"
#include "core/thumbnails/thumbnails.h"
#include "core/vault/vault.h"
#include "test_support.h"
#include "platform/fake/fake_web.h"
#include "win/app/chrome/messages.h"
#include "win/app/tabs/bookmarks.h"
#include "win/app/tabs/content_views.h"
#include "win/commands/commands.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::commands {
namespace {

using core::json::Value;
namespace bm = core::bookmarks;
namespace fs = std::filesystem;

// The level and the text must both match on one line; a right text at another level does not
// count. The text may stand anywhere in the message.
bool logged(const std::vector<talvo_browser::testing::LogLine>& lines, core::log::Level level, std::string_view text) {
  return std::ranges::any_of(lines, [&](const auto& l) { return l.level == level && l.message.find(text) != std::string::npos; });
}

// The fixed start of each script that delivers a message to a page. received() cuts it off to get
// at the JSON, and the new-tab test puts it back to compare a whole script.
constexpr std::string_view kReceive = "window.__talvoReceive && window.__talvoReceive(";

// A window with a web page tab, a bookmarks page tab and a history page tab of profile "default",
// each with a fake view, and a data folder of its own.
struct BrowsingData : ::testing::Test {
  // Must stay above the fixture: members are built in order, and the fixture takes its data folder
  // from this one's path. It is also destroyed after the fixture, so the folder outlasts the state
  // that writes to it.
  talvo_browser::testing::TempDir data;
  testing::AppStateFixture f{data.path()};
  std::uint64_t web_tab = 0;
  std::uint64_t bookmarks_tab = 0;
  std::uint64_t history_tab = 0;

  // Opens the web page tab as the active one and gives each tab a view by hand, stored under the
  // tab's id, which is where received() looks it up.
  void SetUp() override {
    // The key is set through a static call and does not belong to the fixture, so TearDown has to
    // unload it or it would carry over into the next test.
    core::vault::VaultKey::set_for_testing(std::nullopt);
    f.state.profiles = core::profiles::ProfileStore::make_default();
    web_tab = f.state.window.tabs.open("default", false, "https://a.example/", std::nullopt, true);
    bookmarks_tab = f.state.window.tabs.open("default", false, "https://talvo.localhost/bookmarks", std::nullopt, false);
    history_tab = f.state.window.tabs.open("default", false, "https://talvo.localhost/history", std::nullopt, false);
    for (auto tab : {web_tab, bookmarks_tab, history_tab}) {
      auto view =
          f.state.environment->create_view(*f.state.window.main_window, {.url = f.state.window.tabs.find(tab)->url})
              .value();
      f.state.window.views[tab] = content::ContentView{tab, std::move(view)};
    }
    // Cleared last, after the tabs were opened, so that a flag found true later was set by the
    // command under test.
    f.state.window.ui_dirty = false;
  }
  void TearDown() override { core::vault::VaultKey::unload_for_testing(); }

  // Decodes the text before handling it, so each command here also goes through the decoder and
  // its field names are part of what is tested.
  void run(const std::string& json, CmdSource source) { handle_cmd(f.state, core::ipc::decode_cmd(json).value(), source); }

  // The messages each view received, as values.
  std::vector<Value> received(std::uint64_t tab) {
    // at() throws for a tab without a view, so ask only about tabs that were given one.
    auto* view = dynamic_cast<platform::fake::FakeWebView*>(f.state.window.views.at(tab).web.get());
    std::vector<Value> out;
    // This is the whole record since the view was made, not the news since the last call. Tests
    // therefore compare totals or look at the last entries.
    for (const std::string& s : view->scripts_run()) {
      EXPECT_TRUE(s.starts_with(kReceive) && s.ends_with(");")) << s;
      // Takes away the prefix and the two characters of the closing ");". With a prefix of 47
      // characters, a script of 56 leaves 7, such as {"a":1}. The check above only records a
      // failure, as an ASSERT cannot be used in a function that returns a value.
      out.push_back(core::json::parse(std::string_view(s).substr(kReceive.size(), s.size() - kReceive.size() - 2)).value());
    }
    return out;
  }
  fs::path bookmarks_file() const { return core::paths::profile_dir(data.path(), "default") / "bookmarks.json"; }
  // Loads the file anew on each call, so a change made only in memory does not show here.
  bm::Bookmarks stored() const { return bm::load(bookmarks_file()); }
  std::vector<std::string> titles() { return titles_of(app::bookmarks_for(f.state, "default").items); }
  // Gives the titles of the nodes passed in, in their order; the children of a folder are not
  // visited.
  static std::vector<std::string> titles_of(const std::vector<bm::Bookmark>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n.title);
    return out;
  }
};

// Follows one bookmark through add, rename and remove, checking the tree, the file and the replies
// after each. The replies are counted over the whole test.
TEST_F(BrowsingData, BookmarkCommandsChangeTheTreeSaveItAndAnswerThePage) {
  const CmdSource page = CmdSource::page(bookmarks_tab);
  run(R"({"cmd":"bookmarkAdd","title":"  Trang ví dụ ","url":" example.com "})", page);
  run(R"({"cmd":"bookmarkAdd","title":"   ","url":"https://b.example/x"})", page);
  auto& tree = app::bookmarks_for(f.state, "default");
  ASSERT_EQ(tree.items.size(), 2u);
  EXPECT_EQ(tree.items[0].title, "  Trang ví dụ ");
  EXPECT_EQ(tree.items[0].url, "https://example.com/");
  EXPECT_EQ(tree.items[1].title, "https://b.example/x");
  EXPECT_EQ(stored().items, tree.items);
  EXPECT_TRUE(f.state.window.ui_dirty);

  // Every change but a rename answers with the whole tree, in the file's own form.
  auto replies = received(bookmarks_tab);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[1]["type"], "bookmarks");
  // The profile goes only with the state a page gets when it reports ready, not with the answer to
  // a command.
  EXPECT_FALSE(replies[1].contains("profile"));
  ASSERT_EQ(replies[1]["items"].size(), 2u);
  EXPECT_EQ(replies[1]["items"][0],
            core::json::parse(R"({"id":1,"title":"  Trang ví dụ ","url":"https://example.com/","added":1700000000000})")
                .value());

  // The id is copied because the removal below shifts the list: items[0] is then the other
  // bookmark.
  const std::uint64_t first = tree.items[0].id;
  // Unlike an add, a rename trims: "  Mới  " is stored as "Mới". It sends no reply, so the count
  // stays at 2.
  run(R"({"cmd":"bookmarkRename","id":)" + std::to_string(first) + R"(,"title":"  Mới  "})", page);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Mới", "https://b.example/x"}));
  EXPECT_EQ(stored().items[0].title, "Mới");
  EXPECT_EQ(received(bookmarks_tab).size(), 2u);

  f.state.window.ui_dirty = false;
  run(R"({"cmd":"bookmarkRemove","id":)" + std::to_string(first) + "}", page);
  EXPECT_EQ(titles(), std::vector<std::string>{"https://b.example/x"});
  EXPECT_EQ(stored().items.size(), 1u);
  EXPECT_TRUE(f.state.window.ui_dirty);
  run(R"({"cmd":"bookmarksQuery"})", page);
  replies = received(bookmarks_tab);
  // Two adds, one removal and one query make four; the rename is missing. The last two are equal
  // because nothing changed between the removal and the query.
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[2], replies[3]);
  EXPECT_EQ(replies[3]["items"].size(), 1u);

  // A text that gives no address adds nothing and answers nothing.
  run(R"({"cmd":"bookmarkAdd","title":"x","url":"   "})", page);
  EXPECT_EQ(received(bookmarks_tab).size(), 4u);
  EXPECT_TRUE(received(web_tab).empty());
  EXPECT_TRUE(received(history_tab).empty());
}

TEST_F(BrowsingData, OnlyAnInternalPageInATabIsAnswered) {
  // 999 is the id of no open tab, so it stands for a page whose tab is gone. The shell and the
  // popup are real senders, but neither is a page in a tab.
  for (CmdSource source : {CmdSource(CmdSource::Shell), CmdSource(CmdSource::Popup), CmdSource::page(999)}) {
    for (const char* cmd : {R"({"cmd":"bookmarkAdd","title":"","url":"a.example.com"})", R"({"cmd":"bookmarksQuery"})",
                            R"({"cmd":"bookmarkRemove","id":1})", R"({"cmd":"historyQuery","query":"","offset":0})",
                            R"({"cmd":"historyClear","since":0})"}) {
      run(cmd, source);
    }
    page_ready(f.state, "bookmarks", 999);
  }
  // Both stores are still empty and the profile's folder does not exist, so a refused command must
  // be turned away before it loads or creates anything.
  EXPECT_TRUE(f.state.bookmarks.empty());
  EXPECT_TRUE(f.state.history.empty());
  EXPECT_FALSE(fs::exists(core::paths::profile_dir(data.path(), "default")));
  for (auto tab : {web_tab, bookmarks_tab, history_tab}) EXPECT_TRUE(received(tab).empty());
}

// The command comes from the shell and names no tab, so it acts on the active one, which is the
// web page tab. The same command adds the page and, sent again, removes it.
TEST_F(BrowsingData, TheStarTogglesTheActiveWebOrFilePage) {
  f.state.window.tabs.update_tab(web_tab, [](core::tabs::Tab& t) { t.title = "Trang A"; });
  run(R"({"cmd":"toggleBookmark"})", CmdSource::Shell);
  ASSERT_EQ(stored().items.size(), 1u);
  EXPECT_EQ(stored().items[0].title, "Trang A");
  EXPECT_EQ(stored().items[0].url, "https://a.example/");
  EXPECT_TRUE(f.state.window.ui_dirty);
  run(R"({"cmd":"toggleBookmark"})", CmdSource::Shell);
  EXPECT_TRUE(stored().items.empty());

  struct Case {
    std::string url;
    bool toggles;
  };
  // An internal page can be starred like a web or file page; a blank page and an empty address
  // cannot.
  const Case cases[] = {{"file:///home/a/b.html", true},
                        {"http://plain.example/", true},
                        {"https://talvo.localhost/bookmarks", true},
                        {"about:blank", false},
                        {"", false}};
  for (const Case& c : cases) {
    // The active tab is rewritten in place, and its title emptied so that the bookmark has to fall
    // back on the address.
    f.state.window.tabs.update_tab(web_tab, [&](core::tabs::Tab& t) {
      t.url = c.url;
      t.title.clear();
    });
    run(R"({"cmd":"toggleBookmark"})", CmdSource::Shell);
    auto& items = app::bookmarks_for(f.state, "default").items;
    EXPECT_EQ(items.size(), c.toggles ? 1u : 0u) << c.url;
    if (c.toggles && !items.empty()) {
      EXPECT_EQ(items[0].title, c.url) << "an untitled page is named by its address";
    }
    // Takes the star off again, so that each case starts from an empty list and a count of 1 means
    // this case added it.
    if (!items.empty()) run(R"({"cmd":"toggleBookmark"})", CmdSource::Shell);
  }
}

TEST_F(BrowsingData, HistoryPageStateQueriesDeletesAndClears) {
  auto* db = core::history::open_for_profile(f.state.history, f.state.data_dir, "default");
  ASSERT_NE(db, nullptr);
  // 130 addresses visited at times 1000 to 1129, more than the 100 that one answer holds, so the
  // list needs a second page.
  for (int i = 0; i < 130; ++i) {
    std::string url = "https://s" + std::to_string(i) + ".example/";
    ASSERT_TRUE(core::history::record_visit(*db, url, "Trang " + std::to_string(i), 1000 + i).has_value());
  }
  // A second visit to a known address adds no row. It raises the count of s7 to 2 and, as the
  // latest visit, moves it to the top of the list.
  ASSERT_TRUE(core::history::record_visit(*db, "https://s7.example/", "Trang 7", 5000).has_value());

  page_ready(f.state, "history", history_tab);
  auto replies = received(history_tab);
  // A page that reports ready gets the general "ui" message first and its own state second. Other
  // tests rely on this order when they read message 1.
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0]["type"], "ui");
  const Value& first = replies[1];
  EXPECT_EQ(first["type"], "history");
  EXPECT_EQ(first["query"], "");
  EXPECT_EQ(first["offset"], 0);
  EXPECT_EQ(first["done"], false);
  EXPECT_EQ(first["profile"]["id"], "default");
  ASSERT_EQ(first["items"].size(), 100u);
  EXPECT_EQ(first["items"][0],
            core::json::parse(R"({"url":"https://s7.example/","title":"Trang 7","visitCount":2,"lastVisit":5000})").value());

  const CmdSource page = CmdSource::page(history_tab);
  run(R"({"cmd":"historyQuery","query":"","offset":100})", page);
  run(R"({"cmd":"historyQuery","query":" Trang 12 ","offset":0})", page);
  replies = received(history_tab);
  ASSERT_EQ(replies.size(), 4u);
  // 130 rows less the 100 already sent leave 30, and as nothing follows them this answer says it
  // is done.
  EXPECT_EQ(replies[2]["items"].size(), 30u);
  EXPECT_EQ(replies[2]["offset"], 100);
  EXPECT_EQ(replies[2]["done"], true);
  EXPECT_FALSE(replies[2].contains("profile"));
  EXPECT_EQ(replies[3]["query"], " Trang 12 ") << "the query goes back as it came";
  EXPECT_EQ(replies[3]["items"].size(), 11u);  // "Trang 12" and "Trang 120" to "Trang 129"

  run(R"({"cmd":"historyDelete","url":"https://s7.example/"})", page);
  EXPECT_EQ(received(history_tab).size(), 4u) << "no answer";
  EXPECT_EQ(core::history::query_page(*db, "s7.example", 0)->size(), 0u);
  // The deletion is in memory and marked as still to be written; clearing all browsing data,
  // tested further down, writes at once instead.
  EXPECT_TRUE(db->dirty);

  run(R"({"cmd":"historyClear","since":1100})", page);
  // Without s7 there are 129 rows. Those from time 1100 to 1129, s100 to s129, are 30, which
  // leaves 99; the limit itself is included.
  EXPECT_EQ(core::history::query_page(*db, "", 0)->size(), 99u) << "visits from 1100 on go; s7 went before";
  // A negative time is accepted and reaches back before every visit, so all rows go.
  run(R"({"cmd":"historyClear","since":-5})", page);
  EXPECT_TRUE(core::history::query_page(*db, "", 0)->empty());
  replies = received(history_tab);
  // Each of the two clears answered with a fresh first page, while the deletion before them sent
  // nothing: 4 + 2 = 6.
  ASSERT_EQ(replies.size(), 6u);
  EXPECT_EQ(replies[5], core::json::parse(R"({"type":"history","items":[],"query":"","offset":0,"done":true})").value());
}

TEST_F(BrowsingData, FirstStatesOfTheBookmarksAndNewTabPages) {
  // The tree is filled directly rather than by commands, so no replies are sent and the counts
  // below hold only what page_ready sends.
  auto& tree = app::bookmarks_for(f.state, "default");
  tree.add("Tin", "https://tin.example/", f.clock);
  bm::Bookmark folder;
  folder.title = "Việc";
  folder.children.push_back(bm::Bookmark::create("Thư", "https://mail.example/", f.clock));
  // A node built by hand has no id yet, unlike one made by add(). The link before it has id 1, so
  // the folder gets 2 and its child 3; this is done before the folder is moved into the tree.
  bm::assign_ids(tree, folder);
  tree.items.push_back(std::move(folder));
  auto* db = core::history::open_for_profile(f.state.history, f.state.data_dir, "default");
  ASSERT_TRUE(core::history::record_visit(*db, "https://www.tin.example/a", "Tin", 10).has_value());

  page_ready(f.state, "bookmarks", bookmarks_tab);
  auto replies = received(bookmarks_tab);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[1]["profile"]["id"], "default");
  EXPECT_EQ(replies[1]["items"][1],
            core::json::parse(R"({"id":2,"title":"Việc","added":0,"children":[)"
                              R"({"id":3,"title":"Thư","url":"https://mail.example/","added":1700000000000}]})")
                .value())
      << "a folder has no url; a link no children";

  const std::uint64_t newtab = f.state.window.tabs.open("default", false, "https://talvo.localhost/newtab", std::nullopt, false);
  const std::uint64_t private_tab = f.state.window.tabs.open("default", true, "https://talvo.localhost/newtab", std::nullopt, false);
  // Both tabs show the same address and belong to the same profile, so what differs between their
  // states comes from one being private.
  for (auto tab : {newtab, private_tab}) {
    auto view = f.state.environment->create_view(*f.state.window.main_window, {.url = "https://talvo.localhost/newtab"})
                    .value();
    f.state.window.views[tab] = content::ContentView{tab, std::move(view)};
    page_ready(f.state, "newtab", tab);
  }
  // The new-tab page gets a flat list: the folder itself is left out, and each link carries the
  // title of its folder, or an empty text at the top level.
  const Value flat = core::json::parse(R"([{"id":1,"title":"Tin","url":"https://tin.example/","folder":""},)"
                                       R"({"id":3,"title":"Thư","url":"https://mail.example/","folder":"Việc"}])")
                         .value();
  const Value shown = received(newtab).at(1);
  EXPECT_EQ(shown["bookmarks"], flat);
  ASSERT_EQ(shown["topSites"].size(), 1u);
  EXPECT_EQ(shown["topSites"][0]["url"], "https://www.tin.example/a");
  const Value in_private = received(private_tab).at(1);
  EXPECT_EQ(in_private["topSites"], Value::array()) << "a private tab sees no history";
  EXPECT_EQ(in_private["bookmarks"], flat);

  // The document of a new-tab page carries the same state, found by the environment that asks.
  auto carried = [&](std::string_view page, std::string_view environment) -> std::optional<Value> {
    // No text means that this page and environment get no state in the document; it is passed on
    // as such, so the checks can tell it from an empty state.
    auto text = page_first_state(f.state, page, environment);
    if (!text) return std::nullopt;
    return core::json::parse(*text).value();
  };
  // The whole value is compared with what the tab was sent, so the document and the answer to
  // page_ready must have the same fields.
  EXPECT_EQ(carried("newtab", content::environment_name("default")), shown);
  const auto private_document = carried("newtab", app::kPrivateEnvironment);
  ASSERT_TRUE(private_document);
  EXPECT_EQ((*private_document)["incognito"], true);
  EXPECT_EQ((*private_document)["topSites"], Value::array());
  EXPECT_EQ((*private_document)["profile"], nullptr) << "every profile's private tabs share the environment";
  EXPECT_FALSE(carried("newtab", "talvo-nobody"));
  EXPECT_FALSE(carried("newtab", "talvo-ui"));
  EXPECT_FALSE(carried("bookmarks", content::environment_name("default"))) << "its answer names the sender's profile";
}

// A new tab's document and the answer to its pageReady come from one build of its state: the
// answer is the text the document carried, unless that build is no longer recent or the page
// is private (its document named no profile).
TEST_F(BrowsingData, ANewTabsPageReadyIsAnsweredFromItsDocumentsBuild) {
  // Only opens the tab and its view. page_ready is left to the caller, so that a test can change
  // the state or the clock between the two.
  auto newtab_tab = [&](bool incognito) {
    const std::uint64_t tab = f.state.window.tabs.open("default", incognito, "https://talvo.localhost/newtab",
                                                       std::nullopt, false);
    auto view = f.state.environment->create_view(*f.state.window.main_window, {.url = "https://talvo.localhost/newtab"})
                    .value();
    f.state.window.views[tab] = content::ContentView{tab, std::move(view)};
    return tab;
  };
  auto& tree = app::bookmarks_for(f.state, "default");
  // Built while the tree is still empty, so this text holds no bookmark. A later answer that shows
  // one must come from another build.
  const auto document = page_first_state(f.state, "newtab", content::environment_name("default"));
  ASSERT_TRUE(document);
  // Anything the state holds changes after the document was built; a build now would show it.
  tree.add("Tin", "https://tin.example/", f.clock);
  const std::uint64_t tab = newtab_tab(false);
  // The build is now 1500 old on the clock, which still counts as recent. The further 1000 below
  // brings it to 2500, which no longer does.
  f.clock.advance(1500);
  page_ready(f.state, "newtab", tab);
  auto* view = dynamic_cast<platform::fake::FakeWebView*>(f.state.window.views.at(tab).web.get());
  ASSERT_EQ(view->scripts_run().size(), 2u);
  EXPECT_EQ(view->scripts_run()[1], std::string(kReceive) + *document + ");") << "the very text, not a new build";

  const std::uint64_t private_tab = newtab_tab(true);
  page_ready(f.state, "newtab", private_tab);
  // The build is still recent here, yet the private tab gets one of its own: it names the profile
  // and shows the bookmark added since.
  EXPECT_EQ(received(private_tab).at(1)["profile"]["id"], "default");
  EXPECT_EQ(received(private_tab).at(1)["bookmarks"].size(), 1u);

  f.clock.advance(1000);
  const std::uint64_t late = newtab_tab(false);
  page_ready(f.state, "newtab", late);
  EXPECT_EQ(received(late).at(1)["bookmarks"].size(), 1u) << "built anew";

  // A broadcast while the document loads is lost to it: its pageReady gets a new build.
  ASSERT_TRUE(page_first_state(f.state, "newtab", content::environment_name("default")));
  tree.add("Sau", "https://sau.example/", f.clock);
  // The clock does not move between the document and this page's report, so the broadcast alone,
  // not age, is why the build is not used again. The new one has both bookmarks.
  app::broadcast_settings(f.state);
  const std::uint64_t after_broadcast = newtab_tab(false);
  page_ready(f.state, "newtab", after_broadcast);
  EXPECT_EQ(received(after_broadcast).at(1)["bookmarks"].size(), 2u) << "built anew after a broadcast";
}

// A tree too large for one message goes breadth first in pieces, the first with the first
// message and the others one per pass of the loop; a sending started again drops the pieces
// of the one before, and a page that has gone gets no more.
TEST_F(BrowsingData, ALargeTreeGoesInPiecesBetweenPassesOfTheLoop) {
  // The tree is made just larger than one piece: a folder holding an inner folder and a link, with
  // one more link beside it at the top.
  auto& tree = app::bookmarks_for(f.state, "default");
  bm::Bookmark big;
  big.title = "Nhập";
  bm::Bookmark inner;
  inner.title = "Trong";
  for (std::size_t i = 0; i < kBookmarksPiece + 400; ++i) {
    inner.children.push_back(bm::Bookmark::create("", "https://s" + std::to_string(i) + ".example/", f.clock));
  }
  big.children.push_back(std::move(inner));
  big.children.push_back(bm::Bookmark::create("Một", "https://mot.example/", f.clock));
  // Called once the nesting is complete, so the inner folder and its links get ids too. The pieces
  // name parents by id and depend on this.
  bm::assign_ids(tree, big);
  tree.items.push_back(std::move(big));
  tree.add("Cuối", "https://cuoi.example/", f.clock);
  // The inner folder holds the piece size + 400 links; the two folders and the two single links
  // make the other 4.
  const std::size_t nodes = kBookmarksPiece + 404;

  // The nodes of the pieces since the last "bookmarks" message, and whether more were promised.
  auto pieces = [&](bool& more) {
    // Each "bookmarks" message starts a sending, so the list is emptied there and only the latest
    // one is returned. Its own items must be empty, because the nodes of a large tree travel in
    // "bookmarksMore" messages.
    std::vector<Value> got;
    more = false;
    for (const Value& m : received(bookmarks_tab)) {
      if (m["type"] == "bookmarks") {
        got.clear();
        more = m.contains("more") && m["more"] == true;
        EXPECT_EQ(m["items"], Value::array());
      } else if (m["type"] == "bookmarksMore") {
        for (const Value& n : m["nodes"]) got.push_back(n);
        more = m["more"] == true;
      }
    }
    return got;
  };

  page_ready(f.state, "bookmarks", bookmarks_tab);
  bool more = false;
  auto got = pieces(more);
  ASSERT_EQ(got.size(), kBookmarksPiece) << "the first piece comes with the first message";
  EXPECT_TRUE(more);
  EXPECT_EQ(received(bookmarks_tab)[1]["profile"]["id"], "default");
  // A wake time that is not in the future keeps the loop from sleeping while pieces are still
  // waiting.
  EXPECT_LE(app::earliest_wake(f.state), f.clock.monotonic()) << "the loop comes back at once";
  // Breadth first: the top level, then the folder's content, then the inner folder's.
  EXPECT_EQ(got[0]["title"], "Nhập");
  // Counts the links at all depths but no folders: the 400 over a piece in the inner folder, plus
  // "Một" beside it, give 401 over.
  EXPECT_EQ(got[0]["links"], kBookmarksPiece + 401);
  EXPECT_FALSE(got[0].contains("url"));
  EXPECT_EQ(got[1]["title"], "Cuối");
  // Parent 0 means the top level, as it is the id of no node.
  EXPECT_EQ(got[1]["parent"], 0);
  EXPECT_EQ(got[2]["title"], "Trong");
  EXPECT_EQ(got[2]["parent"], got[0]["id"]);
  EXPECT_EQ(got[2]["links"], kBookmarksPiece + 400);
  EXPECT_EQ(got[3]["title"], "Một");
  EXPECT_EQ(got[4]["parent"], got[2]["id"]);
  EXPECT_EQ(got[4]["url"], "https://s0.example/");

  // A change meanwhile sends the tree again; what was left of the first sending never goes.
  run(R"({"cmd":"bookmarkAdd","title":"Mới","url":"moi.example"})", CmdSource::page(bookmarks_tab));
  got = pieces(more);
  ASSERT_TRUE(more);
  // One piece goes per call. The limit of 5 keeps the test from running on without end if the feed
  // should not empty.
  for (int pass = 0; pass < 5 && !f.state.page_feeds.empty(); ++pass) app::feed_pages(f.state);
  EXPECT_TRUE(f.state.page_feeds.empty());
  got = pieces(more);
  EXPECT_FALSE(more);
  ASSERT_EQ(got.size(), nodes + 1);
  // The top level is now "Nhập", "Cuối", "Mới", so the added link comes third, ahead of all that
  // lies in the folder.
  EXPECT_EQ(got[2]["title"], "Mới");
  std::vector<std::uint64_t> seen;
  for (const Value& n : got) {
    // The ids are still in order of arrival here, so a parent found among them came earlier and a
    // page can attach each node as it arrives. The list may be sorted only after this loop.
    const auto parent = n["parent"].get<std::uint64_t>();
    EXPECT_TRUE(parent == 0 || std::find(seen.begin(), seen.end(), parent) != seen.end()) << "a parent comes first";
    seen.push_back(n["id"].get<std::uint64_t>());
  }
  std::sort(seen.begin(), seen.end());
  // Equal ids are neighbours once sorted, so finding no such pair means no node came twice.
  // Together with the exact count above, none is missing either.
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "each node once";

  page_ready(f.state, "bookmarks", bookmarks_tab);
  // Makes sure that pieces are waiting before the view is taken away; otherwise the empty list at
  // the end would prove nothing.
  ASSERT_FALSE(f.state.page_feeds.empty());
  f.state.window.views.erase(bookmarks_tab);
  app::feed_pages(f.state);
  EXPECT_TRUE(f.state.page_feeds.empty()) << "the page has gone";
}

// Clearing: the two profiles' stores, so that one is seen to go and the other to stay.
struct Clearing : BrowsingData {
  void SetUp() override {
    // The base must run first, as it sets the profile store that the next line extends.
    BrowsingData::SetUp();
    f.state.profiles.profiles.push_back({"p1", "Công việc", "#3b82f6", 1});
    fs::create_directories(core::thumbnails::dir(data.path()));
    fs::create_directories(core::siteicons::dir(data.path()));
    for (std::string_view profile : {"default", "p1"}) {
      auto* db = core::history::open_for_profile(f.state.history, f.state.data_dir, profile);
      ASSERT_NE(db, nullptr);
      ASSERT_TRUE(core::history::record_visit(*db, "https://seen.example/", "Đã xem", 10).has_value());
      talvo_browser::testing::write_file(thumbnail(profile), "jpeg");
      f.state.closed_tabs.push_back({std::string(profile), "https://closed.example/", false});
    }
    // Site icons are filed by host, not by profile, so both profiles share them and clearing
    // either one empties the folder.
    for (std::string_view host : {"a.example", "b.example"}) {
      talvo_browser::testing::write_file(core::siteicons::icon_path(core::siteicons::dir(data.path()), host).value(), "icon");
    }
  }

  // One folder holds the pictures of all profiles. The file name begins with the profile's key,
  // which tells them apart.
  fs::path thumbnail(std::string_view profile) const {
    return core::thumbnails::dir(data.path()) / (core::thumbnails::profile_key(profile) + "-picture.jpg");
  }
  std::size_t visits(std::string_view profile) {
    return core::history::query_page(*core::history::open_for_profile(f.state.history, f.state.data_dir, profile), "", 0)->size();
  }
  // The times the profile's web environment was cleared; 0 when it was never made.
  std::size_t engine_clears(std::string_view profile) {
    // Looks the environment up without making it, so that counting leaves no trace and a profile
    // that was never touched reads as 0.
    auto it = f.state.profile_environments.find(content::environment_name(profile));
    if (it == f.state.profile_environments.end()) return 0;
    return dynamic_cast<platform::fake::FakeEnvironment&>(*it->second).clears();
  }
  platform::fake::FakeEnvironment& engine_of(std::string_view profile) {
    return dynamic_cast<platform::fake::FakeEnvironment&>(
        *app::profile_environment(f.state, profile, false));
  }
};

TEST_F(Clearing, EveryStoreOfTheProfileGoesAndTheOtherProfileKeepsItsOwn) {
  const std::uint64_t newtab = f.state.window.tabs.open("default", false, "https://talvo.localhost/newtab", std::nullopt, false);
  auto view =
      f.state.environment->create_view(*f.state.window.main_window, {.url = "https://talvo.localhost/newtab"}).value();
  f.state.window.views[newtab] = content::ContentView{newtab, std::move(view)};
  // Must exist before the command runs to catch what it logs.
  talvo_browser::testing::LogCapture log;
  run(R"({"cmd":"clearBrowsingData"})", CmdSource::page(history_tab));

  EXPECT_EQ(engine_clears("default"), 1u);
  EXPECT_EQ(engine_clears("p1"), 0u);
  EXPECT_EQ(visits("default"), 0u);
  EXPECT_EQ(visits("p1"), 1u);
  // The emptied history is already in its file, so what was cleared cannot come back from an old
  // copy at the next start.
  EXPECT_FALSE(core::history::open_for_profile(f.state.history, f.state.data_dir, "default")->dirty) << "written at once";
  EXPECT_FALSE(fs::exists(thumbnail("default")));
  EXPECT_TRUE(fs::exists(thumbnail("p1")));
  ASSERT_EQ(f.state.closed_tabs.size(), 1u);
  EXPECT_EQ(f.state.closed_tabs[0].profile, "p1");
  EXPECT_TRUE(fs::is_empty(core::siteicons::dir(data.path())));
  EXPECT_TRUE(logged(log.lines(), core::log::Level::Info, "đã xoá dữ liệu duyệt web của hồ sơ default"));

  // The pages that showed what went are drawn again from what is left.
  auto history = received(history_tab);
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history.back(), core::json::parse(R"({"type":"iconsUpdated","v":1700000000000})").value());
  // The history page was redrawn first and told of the icons after that, so its list is the last
  // message but one.
  EXPECT_EQ(history.at(history.size() - 2)["type"], "history");
  EXPECT_TRUE(history.at(history.size() - 2)["items"].empty());
  // Other messages may reach the new-tab page too, so one redraw with no top sites among them is
  // enough.
  bool top_sites_drawn = false;
  for (const Value& m : received(newtab)) top_sites_drawn |= m["type"] == "newtab" && m["topSites"].empty();
  EXPECT_TRUE(top_sites_drawn);
  EXPECT_TRUE(received(web_tab).empty());

  // A step that fails is told; the rest still runs and nothing says it was all done.
  auto* db = core::history::open_for_profile(f.state.history, f.state.data_dir, "default");
  // Gives the history something to lose again, so that a count of 0 below shows this step ran
  // although the engine's failed.
  ASSERT_TRUE(core::history::record_visit(*db, "https://again.example/", "", 20).has_value());
  engine_of("default").fail_clear = true;
  // The first run logged its success; left in the record, that line would fail the last check of
  // this test.
  log.clear();
  run(R"({"cmd":"clearBrowsingData","profile":"default"})", CmdSource::Shell);
  EXPECT_EQ(visits("default"), 0u);
  EXPECT_TRUE(logged(log.lines(), core::log::Level::Warn, "không xoá được cookie và bộ nhớ đệm của hồ sơ default"));
  EXPECT_FALSE(logged(log.lines(), core::log::Level::Info, "đã xoá dữ liệu duyệt web"));
}

// Each case clears one profile, and the count of its environment shows which. A name that is not
// in the store, such as "p9", is passed over like a missing one, and the choice moves on to the
// sender's tab.
TEST_F(Clearing, TheProfileIsTheNamedOneElseTheSendingTabsElseTheFirst) {
  const std::uint64_t private_tab = f.state.window.tabs.open("p1", true, "https://talvo.localhost/settings", std::nullopt, false);
  // The first profile of the store is "p1" from here on, so that it differs from the sender's.
  std::ranges::reverse(f.state.profiles.profiles);
  struct Case {
    std::string json;
    CmdSource source;
    std::string_view cleared;
  };
  const Case cases[] = {
      {R"({"cmd":"clearBrowsingData","profile":"default"})", CmdSource::Shell, "default"},
      {R"({"cmd":"clearBrowsingData","profile":"p1"})", CmdSource::page(history_tab), "p1"},
      {R"({"cmd":"clearBrowsingData","profile":"p9"})", CmdSource::page(history_tab), "default"},
      {R"({"cmd":"clearBrowsingData"})", CmdSource::page(history_tab), "default"},
      {R"({"cmd":"clearBrowsingData"})", CmdSource::Shell, "p1"},
      {R"({"cmd":"clearBrowsingData","profile":"p9"})", CmdSource::page(999), "p1"},
      // A private tab's own data is kept nowhere: its profile's stored data goes.
      {R"({"cmd":"clearBrowsingData"})", CmdSource::page(private_tab), "p1"},
  };
  auto total = [&] { return engine_clears("default") + engine_clears("p1"); };
  for (const Case& c : cases) {
    const std::size_t before = engine_clears(c.cleared);
    const std::size_t all_before = total();
    run(c.json, c.source);
    EXPECT_EQ(engine_clears(c.cleared), before + 1) << c.json << " from " << c.source.label();
    // The total over both profiles rises by just one, so the other profile was not cleared as
    // well.
    EXPECT_EQ(total(), all_before + 1) << c.json << " from " << c.source.label();
  }
  // The private tab's command did not even bring the private environment into being.
  EXPECT_FALSE(f.state.profile_environments.contains("talvo-private"));

  f.state.profiles.profiles.clear();
  run(R"({"cmd":"clearBrowsingData","profile":"p1"})", CmdSource::Shell);
  // The cases above cleared "default" three times, so this is the fourth. "p1" is named but no
  // longer in the store, so the name does not count.
  EXPECT_EQ(engine_clears("default"), 4u) << "with no profile at all, the default one";
}

}  // namespace
}  // namespace talvo_browser::win::commands
