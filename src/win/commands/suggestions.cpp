// The address bar's suggestions: the search, the address the text names, the program's own
// pages and the open tabs that match, and the host the text may be completed to.

#include <array>

#include "core/omnibox.h"
#include "core/privacy.h"
#include "core/text.h"
#include "core/unicode.h"
#include "win/app/state.h"
#include "win/commands/commands.h"

namespace talvo_browser::win::commands {
namespace {

using core::json::Value;

constexpr std::size_t kMaxItems = 8;
constexpr std::size_t kMaxTabs = 4;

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
  return core::omnibox::kSearchEngines[0].name;
}

std::string host_without_www(std::string_view url) {
  std::string host = core::privacy::url_host(url).value_or("");
  if (host.starts_with("www.")) host.erase(0, 4);
  return host;
}

}  // namespace

Value suggestions(const app::AppState& app, std::string_view query) {
  const std::string_view q = core::unicode::trim_white_space(query);
  Value items = Value::array();
  std::string inline_text;
  if (q.empty()) {
    return Value{{"type", "suggestions"}, {"query", std::string(query)}, {"items", items}, {"inline", ""}};
  }
  const std::string lower = core::text::ascii_lowercase(q);
  const std::string& engine = app.settings.search_engine;
  auto address = core::omnibox::resolve_input(q, engine);
  const bool names_address = address && *address != core::omnibox::search_url(engine, q);
  auto search = Value{{"kind", "search"},
                      {"title", std::string(q)},
                      {"detail", "Tìm với " + std::string(engine_name(engine))},
                      {"input", std::string(q)}};
  if (names_address) {
    items.push_back(Value{{"kind", "url"},
                          {"title", core::omnibox::display_url(*address)},
                          {"detail", "Mở trang"},
                          {"input", std::string(q)}});
  }
  items.push_back(std::move(search));

  std::string_view page_part = lower;
  if (page_part.starts_with("talvo://")) page_part.remove_prefix(8);
  for (const PageLabel& p : kPages) {
    if (page_part.size() < 2 || !p.name.starts_with(page_part)) continue;
    std::string shown = "talvo://" + std::string(p.name);
    items.push_back(Value{{"kind", "internal"}, {"title", shown}, {"detail", p.label}, {"input", shown}});
    if (inline_text.empty() && shown.starts_with(lower)) inline_text = shown;
  }

  std::size_t tabs = 0;
  for (const auto& t : app.window.tabs.tabs()) {
    if (tabs == kMaxTabs) break;
    const std::string host = host_without_www(t.url);
    if (inline_text.empty() && !host.empty() && host.starts_with(lower) && host.size() > lower.size()) {
      inline_text = host;
    }
    const bool hit = core::text::ascii_lowercase(t.title).find(lower) != std::string::npos ||
                     core::text::ascii_lowercase(t.url).find(lower) != std::string::npos;
    if (!hit || t.url.empty()) continue;
    items.push_back(Value{{"kind", "tab"},
                          {"title", t.title.empty() ? core::omnibox::display_url(t.url) : t.title},
                          {"detail", core::omnibox::display_url(t.url)},
                          {"input", t.url},
                          {"tabId", t.id}});
    ++tabs;
  }
  while (items.size() > kMaxItems) items.erase(items.size() - 1);
  return Value{{"type", "suggestions"}, {"query", std::string(query)}, {"items", std::move(items)},
               {"inline", std::move(inline_text)}};
}

}  // namespace talvo_browser::win::commands
