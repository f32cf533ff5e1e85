// The address bar's suggestions: the search, the address the text names, the program's own
// pages, the open tabs, the bookmarks and the visited pages that match, and the host the text
// may be completed to.

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <vector>

#include "core/bookmarks/bookmarks.h"
#include "core/history/operations.h"
#include "core/omnibox.h"
#include "core/privacy.h"
#include "core/text.h"
#include "core/unicode.h"
#include "win/app/tabs/bookmarks.h"
#include "win/state/state.h"
#include "win/commands/operations.h"

namespace talvo_browser::win::commands {
namespace {

using core::json::Value;
namespace history = core::history;

// The per-source limits together exceed the total, and the surplus is cut from the end. An
// address, the search, four tabs and three bookmarks make nine, so the last bookmark goes and no
// history entry remains.
constexpr std::size_t kMaxItems = 8;
constexpr std::size_t kMaxTabs = 4;
constexpr std::size_t kMaxBookmarks = 3;
constexpr std::size_t kMaxHistory = 5;

struct PageLabel {
  std::string_view name;
  std::string_view label;
};

constexpr std::array<PageLabel, 7> kPages = {{
    {"settings", "Cài đặt"},
    {"history", "Lịch sử"},
    {"bookmarks", "Dấu trang"},
    {"downloads", "Tải xuống"},
    {"tasks", "Trình quản lý tác vụ"},
    {"about", "Giới thiệu"},
    {"newtab", "Thẻ mới"},
}};

std::string_view engine_name(std::string_view id) {
  for (const auto& e : core::omnibox::kSearchEngines) {
    if (e.id == id) return e.name;
  }
  // An unknown engine id shows the name of the first engine in the table.
  return core::omnibox::kSearchEngines[0].name;
}

// Gives an empty string when the address has no host; complete_to then has nothing to complete.
std::string host_without_www(std::string_view url) {
  const std::string host = core::privacy::url_host(url).value_or("");
  return std::string(core::text::without_www(host, core::text::WwwLabels::One));
}

// The second argument must already be lowercase. Only ASCII letters are folded, so accented
// letters match in the same case alone.
bool holds(std::string_view text, std::string_view lower) {
  return core::text::ascii_lowercase(text).find(lower) != std::string::npos;
}

// The profile's visited pages whose address or title holds the text, the best ranked first;
// none when its history cannot be read.
std::vector<history::Candidate> visited_pages(app::AppState& app, std::string_view profile, std::string_view text) {
  history::HistoryDb* db = history::open_for_profile(app.history, app.data_dir, profile);
  if (db == nullptr) return {};
  auto out = history::suggestion_candidates(*db, text, static_cast<double>(app.clock.now_ms()));
  if (!out) return {};
  // Stable, so pages with equal scores keep the order in which the history returned them.
  std::ranges::stable_sort(*out, std::greater{}, &history::Candidate::score);
  return std::move(*out);
}

}  // namespace

Value suggestions(app::AppState& app, std::string_view query) {
  const std::string_view q = core::unicode::trim_white_space(query);
  Value items = Value::array();
  std::string inline_text;
  if (q.empty()) {
    return Value{{"type", "suggestions"}, {"query", std::string(query)}, {"items", items}, {"inline", ""}};
  }
  const std::string lower = core::text::ascii_lowercase(q);
  const std::string& engine = app.settings.search_engine;
  auto address = core::omnibox::resolve_input(q, engine);
  // resolve_input may answer with the search address itself; in that case the text names no page
  // and only the search is offered.
  const bool names_address = address && *address != core::omnibox::search_url(engine, q);
  auto search = Value{{"kind", "search"},
                      {"title", std::string(q)},
                      {"detail", "Tìm với " + std::string(engine_name(engine))},
                      {"input", std::string(q)}};
  // Placed before the search, so a text that names an address has that address as its first item.
  if (names_address) {
    items.push_back(Value{{"kind", "url"},
                          {"title", core::omnibox::display_url(*address)},
                          {"detail", "Mở trang"},
                          {"input", std::string(q)}});
  }
  items.push_back(std::move(search));

  std::string_view page_part = lower;
  // The prefix is eight characters long. Typing it alone leaves an empty part, which the length
  // check below turns away.
  if (page_part.starts_with("talvo://")) page_part.remove_prefix(8);
  for (const PageLabel& p : kPages) {
    // One letter is too little to offer a page: "s" gives none, "se" gives settings.
    if (page_part.size() < 2 || !p.name.starts_with(page_part)) continue;
    std::string shown = "talvo://" + std::string(p.name);
    items.push_back(Value{{"kind", "internal"}, {"title", shown}, {"detail", p.label}, {"input", shown}});
    if (inline_text.empty() && shown.starts_with(lower)) inline_text = shown;
  }

  // What is offered once already: a bookmark or a visited page of the same address is not
  // offered again.
  std::set<std::string, std::less<>> shown{core::omnibox::search_url(engine, q)};
  if (names_address) shown.insert(*address);
  // The first host that fits wins and later ones are ignored. It must be longer than the text:
  // "exam" can become "example.com", but a host typed in full is not completed.
  auto complete_to = [&](std::string_view url) {
    const std::string host = host_without_www(url);
    if (inline_text.empty() && host.starts_with(lower) && host.size() > lower.size()) inline_text = host;
  };

  std::size_t tabs = 0;
  for (const auto& t : app.window.tabs.tabs()) {
    if (tabs == kMaxTabs) break;
    // Runs before the match test and the limits on items, so the completion does not depend on the
    // tab being listed.
    complete_to(t.url);
    if (t.url.empty() || !(holds(t.title, lower) || holds(t.url, lower))) continue;
    items.push_back(Value{{"kind", "tab"},
                          {"title", t.title.empty() ? core::omnibox::display_url(t.url) : t.title},
                          {"detail", core::omnibox::display_url(t.url)},
                          {"input", t.url},
                          {"tabId", t.id}});
    // Recorded but not tested, so two tabs with the same address are both offered, while a
    // bookmark or visited page of that address is left out.
    shown.insert(t.url);
    ++tabs;
  }

  // The profile of the page the address bar belongs to; a private tab reads no history.
  auto active = app.window.tabs.active();
  const core::tabs::Tab* tab = active ? app.window.tabs.find(*active) : nullptr;
  // Without an active tab there is no profile to read, and neither bookmarks nor history are
  // offered.
  if (tab != nullptr) {
    const std::string profile = tab->profile;
    const bool is_private = tab->incognito;
    std::vector<core::bookmarks::FlatBookmark> marks;
    core::bookmarks::flatten(app::bookmarks_for(app, profile).items, "", marks);
    std::size_t taken = 0;
    for (const auto& b : marks) {
      if (taken == kMaxBookmarks) break;
      // The insert stands last so that only a matching bookmark is recorded; one that fails the
      // text test must not hide a visited page of the same address.
      if (b.url.empty() || !(holds(b.title, lower) || holds(b.url, lower)) || !shown.insert(b.url).second) continue;
      items.push_back(Value{{"kind", "bookmark"},
                            {"title", b.title.empty() ? core::omnibox::display_url(b.url) : b.title},
                            {"detail", core::omnibox::display_url(b.url)},
                            {"input", b.url}});
      ++taken;
    }
    taken = 0;
    for (const history::Candidate& v : is_private ? std::vector<history::Candidate>{} : visited_pages(app, profile, q)) {
      complete_to(v.url);
      // Continues instead of breaking at the limit, since complete_to above may still find a host
      // among the lower-ranked pages.
      if (taken == kMaxHistory || !shown.insert(v.url).second) continue;
      items.push_back(Value{{"kind", "history"},
                            {"title", v.title.empty() ? core::omnibox::display_url(v.url) : v.title},
                            {"detail", core::omnibox::display_url(v.url)},
                            {"input", v.url}});
      ++taken;
    }
  }
  while (items.size() > kMaxItems) items.erase(items.size() - 1);
  // The query goes back exactly as received, untrimmed, though the matching used the trimmed text.
  return Value{{"type", "suggestions"}, {"query", std::string(query)}, {"items", std::move(items)},
               {"inline", std::move(inline_text)}};
}

}  // namespace talvo_browser::win::commands
