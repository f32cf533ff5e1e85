/*
 * Carries out the history, bookmarks and clear-data commands of the internal pages and builds the
 * messages that answer them. A page's command first goes through sender(), which gives the view to
 * answer and the profile whose data is used; without one the command ends silently. Bookmark
 * changes are made in the tree the app holds and then saved. Trees reach a page through
 * send_bookmarks, which sends the first messages itself and leaves the rest of a large tree in
 * app.page_feeds as a closure that sends one piece per call.
 */
#include "win/commands/browsing_data.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/history/operations.h"
#include "core/json/json.h"
#include "core/json/record.h"
#include "core/log/log.h"
#include "core/omnibox.h"
#include "core/siteicons/icons.h"
#include "core/thumbnails/thumbnails.h"
#include "core/unicode.h"
#include "win/app/tabs/bookmarks.h"
#include "win/app/tabs/content_views.h"
#include "win/app/chrome/messages.h"
#include "win/commands/page_commands.h"
#include "win/commands/settings_commands.h"
#include "win/state/state.h"

namespace talvo_browser::win::commands {
namespace {

using C = core::ipc::PageCmdTypes;
using core::json::Value;
namespace bm = core::bookmarks;
namespace history = core::history;

// The value of what a core writer writes, so each record keeps the one form its writer
// gives it; `empty` when the writer refuses (text that is not UTF-8).
template <class Write>
Value written(Write&& write, Value empty) {
  core::json::Writer out;
  write(out);
  auto text = std::move(out).finish();
  if (!text) return empty;
  auto value = core::json::parse(*text);
  // Text that does not parse back gives `empty` as well, so callers get a usable value in either
  // case.
  return value ? std::move(*value) : empty;
}

// The rows are written as one text, so a refusal over one of them gives an empty array, not a
// shorter one.
Value items_json(const std::vector<history::HistoryItem>& items) {
  return written(
      [&](core::json::Writer& out) {
        out.begin_array();
        for (const auto& item : items) history::write_json(out, item);
        out.end_array();
      },
      Value::array());
}

Value tree_json(const bm::Bookmarks& tree) {
  return written([&](core::json::Writer& out) { (void)bm::serialize_nodes(out, tree.items); }, Value::array());
}

Value history_message(const std::optional<std::vector<history::HistoryItem>>& items, std::string_view query,
                      std::uint64_t offset) {
  // A page shorter than kPageSize is the last one. A full page leaves `done` false even when
  // nothing follows it; the query after it then finds no rows and says done. Rows that could not
  // be read (nullopt) count as done too.
  const bool done = !items || items->size() < static_cast<std::size_t>(history::kPageSize);
  return Value{{"type", "history"},
               {"items", items ? items_json(*items) : Value::array()},
               {"query", query},
               {"offset", offset},
               {"done", done}};
}


// Every window's bookmarks bar and star may show the changed tree.
void mark_shells(app::AppState& app) {
  // The current window is held apart from app.windows, so the loop alone would miss it.
  app.window.ui_dirty = true;
  for (auto& w : app.windows) w.ui_dirty = true;
}

// Where a command came from: the answer goes to `view`, the data is that of `profile`.
struct Sender {
  std::uint64_t view;
  std::string profile;
};

std::optional<Sender> sender(const app::AppState& app, CmdSource source) {
  auto found = sender_profile(app, source);
  if (!found) return std::nullopt;
  return Sender{found->first, std::move(found->second)};
}

// Takes the first of four that is there: the named profile when it exists, the sender's, the first
// of the list, and the id "default" when the list is empty. A name that matches no profile is
// therefore no error; the choice moves on to the sender's.
std::string clearing_profile(const app::AppState& app, const std::optional<std::string>& named, CmdSource source) {
  if (auto found = existing_profile(named, app.profiles)) return *found;
  if (auto from = sender_profile(app, source)) return std::move(from->second);
  if (!app.profiles.profiles.empty()) return app.profiles.profiles.front().id;
  return "default";
}

// The profile's history and new-tab pages, in every window, drawn again from what is left.
void redraw_profile_pages(app::AppState& app, std::string_view profile) {
  // Ids and names are gathered before the first page_ready, so the walk over the tabs is over
  // whatever that call does to them.
  std::vector<std::pair<std::uint64_t, std::string>> pages;
  auto collect = [&](const app::BrowserWindow& w) {
    for (const core::tabs::Tab& t : w.tabs.tabs()) {
      if (t.profile != profile || t.incognito) continue;
      // A tab with an empty address is a new-tab page. An address that is no internal page gives
      // "", which matches neither name below.
      std::string name = t.url.empty() ? "newtab" : core::omnibox::internal_page_name(t.url).value_or("");
      if (name == "history" || name == "newtab") pages.emplace_back(t.id, std::move(name));
    }
  };
  collect(app.window);
  for (const auto& w : app.windows) collect(w);
  for (const auto& [view, name] : pages) page_ready(app, name, view);
}

}  // namespace

// The parts are independent: each is tried even when an earlier one failed. `failed` logs a
// warning for its part and lowers `all`, so the closing info line is written only when every part
// succeeded.
void clear_browsing_data(app::AppState& app, const core::ipc::SettingsCmdTypes::ClearBrowsingData& c,
                         CmdSource source) {
  const std::string profile = clearing_profile(app, c.profile, source);
  bool all = true;
  auto failed = [&](std::string_view what, std::string_view why) {
    core::log::warn(kLogTarget, "không xoá được {} của hồ sơ {}: {}", what, profile, why);
    all = false;
  };

  // Only the profile's own environment: private tabs share one that keeps nothing on disk.
  if (auto environment = app::profile_environment(app, profile, false)) {
    if (auto cleared = environment->clear_browsing_data(); !cleared) failed("cookie và bộ nhớ đệm", cleared.error().message());
  } else {
    failed("cookie và bộ nhớ đệm", "không có môi trường web");
  }

  if (auto* db = history::open_for_profile(app.history, app.data_dir, profile)) {
    // The flush is tried only after the rows were cleared, so the history part logs one warning at
    // most.
    if (auto cleared = history::clear_since(*db, 0); !cleared) {
      failed("lịch sử", cleared.error().message());
    } else if (!history::flush(*db)) {
      // The rows are gone from memory; the next flush tries the file again.
      failed("lịch sử", "chưa ghi được tệp lịch sử");
    }
  } else {
    failed("lịch sử", "không mở được cơ sở dữ liệu");
  }

  if (!core::thumbnails::delete_profile(core::thumbnails::dir(app.data_dir), profile)) failed("ảnh trang", "còn tệp chưa xoá");
  std::erase_if(app.closed_tabs, [&](const app::ClosedTab& t) { return t.profile == profile; });
  // No profile is given here: the icons lie in one folder for the whole data directory, so those
  // seen by other profiles go too.
  if (!core::siteicons::delete_all(core::siteicons::dir(app.data_dir))) failed("biểu tượng trang", "còn tệp chưa xoá");

  // Has to come after the deletions: earlier, the pages would be filled again with the rows about
  // to go.
  redraw_profile_pages(app, profile);
  app::broadcast_to_internal_pages(app, Value{{"type", "iconsUpdated"}, {"v", app.clock.now_ms()}});
  app.window.ui_dirty = true;
  if (all) core::log::info(kLogTarget, "đã xoá dữ liệu duyệt web của hồ sơ {}", profile);
}

// A database that does not open still gets the page an answer, with no rows and `done` true. Query
// and offset are sent back to show which request the rows belong to.
void history_query(app::AppState& app, const C::HistoryQuery& c, CmdSource source) {
  auto from = sender(app, source);
  if (!from) return;
  std::optional<std::vector<history::HistoryItem>> items;
  if (auto* db = history::open_for_profile(app.history, app.data_dir, from->profile)) {
    items = history::query_page(*db, c.query, c.offset);
  }
  app::send_to_view(app, from->view, history_message(items, c.query, c.offset));
}

// The page gets no message back, whether or not something was deleted.
void history_delete(app::AppState& app, const C::HistoryDelete& c, CmdSource source) {
  auto from = sender(app, source);
  if (!from) return;
  if (auto* db = history::open_for_profile(app.history, app.data_dir, from->profile)) (void)history::delete_url(*db, c.url);
}

void history_clear(app::AppState& app, const C::HistoryClear& c, CmdSource source) {
  auto from = sender(app, source);
  if (!from) return;
  // A `since` below 1 is passed on as 0, the value clear_browsing_data uses to clear the whole
  // history.
  if (auto* db = history::open_for_profile(app.history, app.data_dir, from->profile)) {
    (void)history::clear_since(*db, c.since < 1 ? 0 : c.since);
  }
  app::send_to_view(app, from->view, history_message(std::vector<history::HistoryItem>{}, "", 0));
}

void bookmarks_query(app::AppState& app, CmdSource source) {
  auto from = sender(app, source);
  if (!from) return;
  send_bookmarks(app, from->view, app::bookmarks_for(app, from->profile));
}

// The page's text is not stored as it came: resolve_input makes an address of it, given the chosen
// search engine. When it yields none, nothing is added, saved or answered.
void bookmark_add(app::AppState& app, const C::BookmarkAdd& c, CmdSource source) {
  auto from = sender(app, source);
  if (!from) return;
  auto address = core::omnibox::resolve_input(c.url, app.settings.search_engine);
  if (!address) return;
  // A reference to the tree the app holds, not a copy, so the saved file, the page and the windows
  // all get the same changed tree.
  bm::Bookmarks& tree = app::bookmarks_for(app, from->profile);
  tree.add(c.title, *address, app.clock);
  bm::save(tree);
  send_bookmarks(app, from->view, tree);
  mark_shells(app);
}

// An id that is not in the tree still leads to a save and a new sending, which brings a page with
// an outdated list up to date.
void bookmark_remove(app::AppState& app, const C::BookmarkRemove& c, CmdSource source) {
  auto from = sender(app, source);
  if (!from) return;
  bm::Bookmarks& tree = app::bookmarks_for(app, from->profile);
  bm::remove(tree.items, c.id);
  bm::save(tree);
  send_bookmarks(app, from->view, tree);
  mark_shells(app);
}

// White space around the title is cut off before it is stored. The tree is not sent back to the
// page.
void bookmark_rename(app::AppState& app, const C::BookmarkRename& c, CmdSource source) {
  auto from = sender(app, source);
  if (!from) return;
  bm::Bookmarks& tree = app::bookmarks_for(app, from->profile);
  bm::rename(tree.items, c.id, core::unicode::trim_white_space(c.title));
  bm::save(tree);
}

void toggle_bookmark(app::AppState& app) {
  auto active = app.window.tabs.active();
  const core::tabs::Tab* tab = active ? app.window.tabs.find(*active) : nullptr;
  // The prefix "http" lets https: addresses through as well; the empty address of a new tab
  // matches neither prefix.
  if (tab == nullptr || !(tab->url.starts_with("http") || tab->url.starts_with("file:"))) return;
  bm::Bookmarks& tree = app::bookmarks_for(app, tab->profile);
  tree.toggle(tab->title.empty() ? tab->url : tab->title, tab->url, app.clock);
  bm::save(tree);
  mark_shells(app);
}

// The same form as an answer to history_query with an empty query at offset 0, with "profile"
// added.
Value history_first_state(app::AppState& app, std::string_view profile_id, Value profile) {
  std::optional<std::vector<history::HistoryItem>> items;
  if (auto* db = history::open_for_profile(app.history, app.data_dir, profile_id)) items = history::first_page(*db);
  Value message = history_message(items, "", 0);
  message["profile"] = std::move(profile);
  return message;
}

// Walks breadth first over a list of levels that grows as folders are met. For a top level of
// folder A (link x, folder B (link y)) and link z, nodes_ becomes A, z, x, B, y and parent_at
// becomes kTop, kTop, 0, 0, 3.
BookmarksFeed::BookmarksFeed(const bm::Bookmarks& tree) {
  // Points into the caller's tree, so it is good only while the constructor runs; what the feed
  // keeps is copied into nodes_ or whole_.
  struct Level {
    const std::vector<bm::Bookmark>* list;
    std::uint64_t parent;
    std::size_t parent_at;  // index of the parent in nodes_, or npos at the top
  };
  constexpr std::size_t kTop = static_cast<std::size_t>(-1);
  std::vector<Level> levels{{&tree.items, 0, kTop}};
  std::vector<std::size_t> parent_at;
  for (std::size_t l = 0; l < levels.size(); ++l) {
    // A copy, not a reference: the push_back below can move the vector's storage. The outer loop
    // goes by index for the same reason.
    const Level level = levels[l];
    for (const bm::Bookmark& b : *level.list) {
      if (!b.is_folder()) {
        nodes_.push_back({level.parent, b.id, b.title, b.url, b.added, 0});
      } else {
        nodes_.push_back({level.parent, b.id, b.title, std::nullopt, b.added, 0});
        levels.push_back({&b.children, b.id, nodes_.size() - 1});
      }
      // One entry for each node pushed above, link or folder, so that parent_at[i] belongs to
      // nodes_[i].
      parent_at.push_back(level.parent_at);
    }
  }
  // Folders count too: 2000 nodes go whole, 2001 go in pieces. Setting sent_ to the end makes
  // more() false, which is how first() and next() know that nothing is left to cut up.
  if (nodes_.size() <= kBookmarksPiece) {
    whole_ = tree_json(tree);
    sent_ = nodes_.size();
    return;
  }
  // A node's parent is before it: counting from the end adds every folder up before its parent.
  for (std::size_t i = nodes_.size(); i-- > 0;) {
    if (parent_at[i] == kTop) continue;
    // A link adds 1, a folder the sum it has gathered by then. In the example above y gives B 1, B
    // passes 1 on to A and x adds 1, so A ends with 2.
    nodes_[parent_at[i]].links += nodes_[i].url ? 1 : nodes_[i].links;
  }
}

// Call it before next(): the choice rests on more(), which turns false once the last piece went,
// while whole_ is filled only for a small tree.
Value BookmarksFeed::first() const {
  if (!more()) return Value{{"type", "bookmarks"}, {"items", whole_}};
  return Value{{"type", "bookmarks"}, {"items", Value::array()}, {"more", true}};
}

bool BookmarksFeed::more() const { return sent_ < nodes_.size(); }

std::optional<Value> BookmarksFeed::next() {
  if (!more()) return std::nullopt;
  const std::size_t end = std::min(nodes_.size(), sent_ + kBookmarksPiece);
  Value list = Value::array();
  for (; sent_ < end; ++sent_) {
    const Node& n = nodes_[sent_];
    Value node{{"parent", n.parent}, {"id", n.id}, {"title", n.title}, {"added", n.added}};
    // A node has either "url" or "links", so the key that is there tells a link from a folder, an
    // empty folder included.
    if (n.url) node["url"] = *n.url;
    else node["links"] = n.links;
    list.push_back(std::move(node));
  }
  // more() is asked after the loop has moved sent_ on, so the last piece itself says false: 4500
  // nodes go as 2000, 2000 and 500.
  return Value{{"type", "bookmarksMore"}, {"nodes", std::move(list)}, {"more", more()}};
}

void send_bookmarks(app::AppState& app, std::uint64_t view, const bm::Bookmarks& tree, std::optional<Value> profile) {
  // Shared, because the closure below outlives this call: copies of it must go on from one
  // position in one feed.
  auto feed = std::make_shared<BookmarksFeed>(tree);
  Value first = feed->first();
  if (profile) first["profile"] = std::move(*profile);
  // Needed for a small tree too, which stores no feed of its own: an old one left here would go on
  // adding its nodes to the new list.
  app.page_feeds.erase(view);
  app::send_to_view(app, view, first);
  if (!feed->more()) return;
  // The first piece at once, for the first screen; the others between the loop's other work.
  auto next = [feed, view](app::AppState& app) {
    if (auto piece = feed->next()) app::send_to_view(app, view, *piece);
    return feed->more();
  };
  // The closure returns whether pieces remain, and is kept only then.
  if (next(app)) app.page_feeds[view] = std::move(next);
}

Value top_sites_json(app::AppState& app, const std::optional<std::string>& profile_id) {
  if (!profile_id) return Value::array();
  auto* db = history::open_for_profile(app.history, app.data_dir, *profile_id);
  if (db == nullptr) return Value::array();
  auto sites = history::top_sites(*db);
  return sites ? items_json(*sites) : Value::array();
}

Value flat_bookmarks_json(app::AppState& app, const std::optional<std::string>& profile_id) {
  if (!profile_id) return Value::array();
  std::vector<bm::FlatBookmark> flat;
  // The links are written as one array, so a refused text in any of them gives an empty list.
  bm::flatten(app::bookmarks_for(app, *profile_id).items, "", flat);
  return written([&](core::json::Writer& out) { core::json::Codec<std::vector<bm::FlatBookmark>>::write(out, flat); },
                 Value::array());
}

}  // namespace talvo_browser::win::commands
