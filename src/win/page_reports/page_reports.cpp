/*
 * Applies what a page says about itself to its tab, the settings or the shell. on_page_report
 * first settles whether the message is one of its kinds, then drops it unless the current window
 * has the tab and the sender matches the shown document, and only then acts. Zapper reports also
 * need the mark in the view's state to equal the shown document. Tab edits and hidden-element
 * changes that leave things as they were mark nothing dirty.
 */
#include "win/page_reports/page_reports.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/boosts.h"
#include "core/extensions/download.h"
#include "core/log/log.h"
#include "core/privacy.h"
#include "core/settings/change.h"
#include "core/settings/site_lists.h"
#include "core/unicode.h"
#include "win/app/chrome/messages.h"
#include "win/state/state.h"
#include "win/app/chrome/settings.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::content {
namespace {

using M = core::ipc::ContentMsg;
using core::json::Value;

// The sender is the web page the view shows now, not one it has since left.
bool from_shown_page(const ContentView& view, std::string_view source) {
  const std::string& document = view.state->document;
  if (!is_web_page(source) || !is_web_page(document)) return false;
  const auto host = core::privacy::url_host(source);
  // The host must be present first, since two absent hosts would compare equal. Paths do not
  // count, so two pages of one host match, but http against https on that host does not: the text
  // before the first colon differs.
  return host && host == core::privacy::url_host(document) &&
         source.substr(0, source.find(':')) == std::string_view(document).substr(0, document.find(':'));
}

// `edit` returns whether it altered the tab. The flag starts false, so an edit that never runs
// marks nothing.
template <class Edit>
void edit_tab(app::AppState& app, std::uint64_t tab, Edit&& edit) {
  bool changed = false;
  app.window.tabs.update_tab(tab, [&](core::tabs::Tab& t) { changed = edit(t); });
  if (changed) app.window.ui_dirty = true;
}

// The reading view's look, as the settings keep it: only the keys that really change are set,
// each through the one path every setting change takes.
void store_reader_look(app::AppState& app, const M::ReaderPrefs& p) {
  // The three values are tried in a chain on `next` before anything is stored, so one refused
  // value drops the whole report. What is compared and stored below is the outcome of that trial,
  // not the raw message.
  auto next = core::settings::change_setting(app.settings, "readerSize", Value(p.size));
  if (next) next = core::settings::change_setting(*next, "readerTheme", Value(p.theme));
  if (next) next = core::settings::change_setting(*next, "readerFont", Value(p.font));
  if (!next) return;
  if (next->reader_size != app.settings.reader_size) app::set_setting(app, "readerSize", Value(next->reader_size));
  if (next->reader_theme != app.settings.reader_theme) app::set_setting(app, "readerTheme", Value(next->reader_theme));
  if (next->reader_font != app.settings.reader_font) app::set_setting(app, "readerFont", Value(next->reader_font));
}

// Serves the edits made directly in app.settings, which do not pass through set_setting and so
// need the save mark and the broadcast here.
void settings_changed(app::AppState& app) {
  app.settings_dirty = true;
  app.window.ui_dirty = true;  // the shell counts the site's hidden elements
  app::broadcast_settings(app);
}

void hide_zapped(app::AppState& app, std::string_view host, std::string_view selector) {
  const auto key = core::boosts::site_key(host);
  if (!key) return;
  const std::string_view trimmed = core::unicode::trim_white_space(selector);
  if (trimmed.empty()) return;
  // The limit is in bytes, measured after trimming; a selector of exactly the limit is still kept.
  if (trimmed.size() > core::settings::kMaxSelectorBytes) {
    core::log::warn(kReportLogTarget, "bỏ phần tử ẩn: bộ chọn dài {} byte", trimmed.size());
    return;
  }
  const auto& kept = core::settings::hidden_selectors(app.settings, *key);
  // Duplicates are looked for before the count, so a repeated selector on a site that is already
  // full ends quietly instead of logging a warning.
  if (std::ranges::find(kept, trimmed) != kept.end()) return;
  if (kept.size() >= core::settings::kMaxHiddenPerHost) {
    core::log::warn(kReportLogTarget, "bỏ phần tử ẩn: {} đã có {} phần tử ẩn", *key, kept.size());
    return;
  }
  if (!core::settings::hide_element(app.settings, *key, trimmed)) return;
  core::log::info(kReportLogTarget, "ẩn một phần tử trên trang");
  settings_changed(app);
}

void unhide_zapped(app::AppState& app, std::string_view host, std::string_view selector) {
  const auto key = core::boosts::site_key(host);
  if (!key) return;
  const std::string_view trimmed = core::unicode::trim_white_space(selector);
  // Removal is judged by the count before and after: a selector that was not in the list leaves it
  // equal, and nothing is saved or broadcast.
  const std::size_t before = core::settings::hidden_selectors(app.settings, *key).size();
  core::settings::unhide_element(app.settings, *key, trimmed);
  if (core::settings::hidden_selectors(app.settings, *key).size() != before) settings_changed(app);
}

}  // namespace

bool is_web_page(std::string_view url) {
  return (url.starts_with("http://") || url.starts_with("https://")) && !targets_internal(url);
}

// "#1a2b3c" passes; "#1A2B3C" fails on its capitals and "#abc" on its length.
bool is_page_colour(std::string_view colour) {
  return colour.size() == 7 && colour[0] == '#' &&
         std::all_of(colour.begin() + 1, colour.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool on_page_report(app::AppState& app, ContentView& view, std::string_view source, M& msg) {
  const std::uint64_t tab = view.id;
  // This list and the chain below go together: a kind added only to the chain returns false here
  // and never reaches its branch.
  const bool report = std::visit(
      []<class T>(const T&) {
        return std::is_same_v<T, M::Reader> || std::is_same_v<T, M::ReaderState> || std::is_same_v<T, M::ReaderPrefs> ||
               std::is_same_v<T, M::Zap> || std::is_same_v<T, M::ZapUndo> || std::is_same_v<T, M::ZapDone> ||
               std::is_same_v<T, M::Theme> || std::is_same_v<T, M::ExtStorePrompt>;
      },
      msg.value);
  if (!report) return false;
  // Only the current window's tabs are searched, so the caller must have made the tab's window
  // current. A report that fails this step is still answered with true, as handled.
  const core::tabs::Tab* shown = app.window.tabs.find(tab);
  if (shown == nullptr || !from_shown_page(view, source)) return true;
  ContentViewState& state = *view.state;

  if (auto* m = std::get_if<M::Reader>(&msg.value)) {
    // std::exchange writes the new value and returns the old one, so a single expression both
    // updates the tab and tells edit_tab whether it changed.
    edit_tab(app, tab, [&](core::tabs::Tab& t) { return std::exchange(t.reader, m->available) != m->available; });
  } else if (auto* m = std::get_if<M::ReaderState>(&msg.value)) {
    edit_tab(app, tab, [&](core::tabs::Tab& t) { return std::exchange(t.reader_open, m->open) != m->open; });
  } else if (auto* m = std::get_if<M::ReaderPrefs>(&msg.value)) {
    if (shown->reader_open) store_reader_look(app, *m);
  } else if (auto* m = std::get_if<M::Zap>(&msg.value)) {
    // Once the view shows another document the mark no longer matches and zaps are ignored. The
    // host comes from the shown document, not from the message.
    if (!state.zapper_document.empty() && state.zapper_document == state.document) {
      if (auto host = core::privacy::url_host(state.document)) hide_zapped(app, *host, m->selector);
    }
  } else if (auto* m = std::get_if<M::ZapUndo>(&msg.value)) {
    if (!state.zapper_document.empty() && state.zapper_document == state.document) {
      if (auto host = core::privacy::url_host(state.document)) unhide_zapped(app, *host, m->selector);
    }
  } else if (std::holds_alternative<M::ZapDone>(msg.value)) {
    // Without the mark, later zaps and undos are dropped until zap_start sets it again.
    state.zapper_document.clear();
  } else if (auto* m = std::get_if<M::Theme>(&msg.value)) {
    // An empty colour is a valid report and removes the tab's theme, while a malformed one leaves
    // the earlier theme in place.
    if (!m->color.empty() && !is_page_colour(m->color)) return true;
    std::optional<std::string> colour;
    if (!m->color.empty()) colour = m->color;
    edit_tab(app, tab, [&](core::tabs::Tab& t) { return std::exchange(t.theme, colour) != colour; });
  } else if (std::holds_alternative<M::ExtStorePrompt>(msg.value)) {
    // A background tab cannot raise the prompt, and the store address is read from the shown
    // document.
    if (app.window.tabs.active() == tab && core::extensions::parse_store_url(state.document)) {
      app::send_to_shell(app, Value{{"type", "extStorePrompt"}});
    }
  }
  return true;
}

}  // namespace talvo_browser::win::content
