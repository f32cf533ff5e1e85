/*
 * Applies what worker threads, the engine and other event sources report to the app's state.
 * handle_worker_result picks a handler by the event's type; the handler moves the payload out,
 * updates AppState, then tells the internal pages by broadcast and the shells by message or by
 * ui_dirty. Payloads are therefore spent after one call. Busy flags such as news_loading and
 * filters_updating are cleared here, on failed results as well, so that a later request is not
 * held back by an old one.
 */
#include "win/app/worker_results.h"

#include <algorithm>
#include <utility>

#include "core/extensions/download.h"
#include "core/history/operations.h"
#include "core/log/log.h"
#include "win/app/app.h"
#include "win/app/loop.h"
#include "win/app/messages.h"
#include "win/app/pending.h"
#include "win/app/shortcut.h"
#include "win/app/update_status.h"
#include "win/com.h"
#include "win/commands/commands.h"
#include "win/content/downloads.h"
#include "win/downloads/lifecycle.h"

namespace talvo_browser::win::app {
namespace {

using core::json::Value;
using E = AppEvent;

// Joins several lambdas into one callable: it inherits from each, and the using line puts their
// call operators into a single overload set for std::visit.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};

// A clock before 1970 gives 0; without the max, -5 would turn into a huge unsigned number.
std::uint64_t unix_ms_now(const AppState& app) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(app.clock.now_ms(), 0));
}

// The lists and the status line are shown by every window's shell.
void mark_shells(AppState& app) {
  app.window.ui_dirty = true;
  // app.windows does not include the current window, so that one is marked separately above.
  for (BrowserWindow& w : app.windows) w.ui_dirty = true;
}

Value filters_message(const AppState& app, bool busy) {
  return Value{{"type", "filters"},
               {"status", app.filter_status},
               {"rules", app.filter_rules},
               {"lists", app.filter_lists},
               {"busy", busy}};
}

void on_news(AppState& app, E::News& news) {
  app.news_loading = false;
  // An empty result keeps the news there are, and their age.
  if (!news.items.empty() || !app.news) app.news = CachedNews{app.clock.monotonic(), std::move(news.items)};
  broadcast_to_internal_pages(app, Value{{"type", "news"}, {"items", news_items_json(app.news->items)}});
}

// Runs the script in the current window's store pages of that profile. Tabs without a web view are
// skipped.
void tell_store_tabs(AppState& app, std::string_view profile, std::string_view script) {
  for (auto& [id, view] : app.window.views) {
    const core::tabs::Tab* tab = app.window.tabs.find(id);
    if (tab == nullptr || tab->profile != profile || !view.web) continue;
    if (core::extensions::parse_store_url(tab->url)) view.web->execute_script(script);
  }
}

void on_ext_package(AppState& app, E::ExtPackage& package) {
  // Cleared before the outcome is looked at, so that a failed package also ends the busy state.
  app.extension_busy.reset();
  bool ok = false;
  std::string text;
  // Three ways out share one text: the download's error, the installed extension's name, or the
  // install error with its causes.
  if (!package.outcome) {
    text = std::move(package.outcome.error());
  } else if (Result<std::string> name = install_extension(app, package.profile, *package.outcome)) {
    ok = true;
    text = std::move(*name);
  } else {
    text = name.error().chain_form();
  }
  if (ok) {
    broadcast_to_internal_pages(app, Value{{"type", "extensionInstalled"}, {"profile", package.profile}, {"name", text}});
  } else {
    broadcast_to_internal_pages(app, Value{{"type", "extensionError"}, {"profile", package.profile}, {"message", text}});
  }
  broadcast_extensions(app, package.profile);
  send_to_shell(app, Value{{"type", "extInstallResult"}, {"ok", ok}, {"text", text}});
  // Sent on failure too, with the other script, so that the store page does not stay in its
  // waiting state.
  tell_store_tabs(app, package.profile, ok ? kStoreInstalledScript : kStoreAddScript);
  app.window.ui_dirty = true;
}

void on_download_ask(AppState& app, E::DownloadAsk& ask) {
  // Nothing to ask about once the request has gone (its page closed, the engine gave up).
  if (!content::download_ask_held(ask.download)) return;
  const BrowserWindow& w = app.window;
  // The dialog belongs to the window the user is working in, which is the floating one when it
  // holds the shell.
  const platform::Window* owner = w.float_window && w.shell_in_float ? w.float_window.get() : w.main_window.get();
  std::optional<std::string> chosen = com::pick_save_file(app.services->dialogs, owner, ask.path);
  // The choice is passed on even if it is empty, so the held request is finished either way. Only
  // a download that really began produces an event, and it then takes the same path as any other
  // DownloadStarted.
  if (std::optional<E::DownloadStarted> started = content::finish_download_ask(ask.download, std::move(chosen), app.proxy)) {
    app.proxy.send(AppEvent{std::move(*started)});
  }
}

void on_external_open(AppState& app, E::ExternalOpen& open) {
  // With a list of addresses, each becomes a request for a small window of its own, and the main
  // window is not brought forward.
  if (std::optional<std::vector<std::string>> urls = external_open_urls(app, open.args)) {
    for (std::string& url : *urls) {
      WindowRequest request;
      request.kind = WindowRequest::Kind::Small;
      request.url = std::move(url);
      app.window_requests.push_back(std::move(request));
    }
    // A wake time of now makes the loop run without waiting, so the queued requests are not left
    // until some later event.
    app.window.wake_at = app.clock.monotonic();
    return;
  }
  if (platform::Window* main = app.window.main_window.get()) {
    // Restored before it is shown and focused, since a minimized window would not come into view.
    if (main->minimized()) main->set_minimized(false);
    main->show();
    (void)main->focus();
  }
  handle_args(app, open.args, false);
}

void on_menu_command(AppState& app, const E::MenuCommand& menu) {
  // Zoom goes through the command dispatcher as if the shell had sent it, so the menu has no zoom
  // logic of its own. A delta of 0 stands for the reset.
  const auto zoom = [&](double delta) {
    commands::handle_cmd(app, core::ipc::Cmd{core::ipc::Cmd::Zoom{delta}}, commands::CmdSource::Shell);
  };
  if (menu.name == "quit") {
    app.quit = true;
  } else if (menu.name == "zoomIn") {
    zoom(0.1);
  } else if (menu.name == "zoomOut") {
    zoom(-0.1);
  } else if (menu.name == "zoomReset") {
    zoom(0);
  } else if (core::ipc::ShortcutAction action = shortcut_action(menu.name); action.code != kNoShortcutAction) {
    run_shortcut_action(app, action);
  }
}

void on_filter_engine(AppState& app, E::FilterEngine& done) {
  // A result without an engine leaves the content views on the one they have.
  if (done.engine && app.content) app.content->engine = std::move(done.engine);
  app.filter_lists = std::move(done.lists);
  // A count of 0 leaves the previous number on display.
  if (done.rules != 0) app.filter_rules = done.rules;
  app.filter_status = std::move(done.status);
  app.filters_updating = false;
  // Only a fresh result moves the time of the last update. Others leave it alone, and the settings
  // need no saving.
  if (done.fresh) {
    app.settings.last_filter_update = unix_ms_now(app);
    app.settings_dirty = true;
  }
  broadcast_to_internal_pages(app, filters_message(app, false));
  mark_shells(app);
}

// An interim report: busy goes out as true, and filters_updating stays set until on_filter_engine
// clears it.
void on_filter_status(AppState& app, E::FilterStatus& status) {
  app.filter_status = std::move(status.status);
  broadcast_to_internal_pages(app, filters_message(app, true));
  mark_shells(app);
}

// A repeated import from the same browser merges into the folders the last one made (roots
// join by title, links by address), so a top-level folder of the label's title is left as it
// is: it may well be the user's own.
void on_import_finished(AppState& app, E::ImportFinished& done) {
  // Starts with the worker's own errors; those met while merging are added, so the page gets one
  // list.
  ImportSummary summary{std::move(done.errors), 0, 0};
  if (done.bookmarks) {
    core::bookmarks::Bookmarks& tree = bookmarks_for(app, done.profile);
    summary.bookmarks = core::bookmarks::merge_imported(tree, std::move(*done.bookmarks), app.clock);
    // Saved straight after the merge, independently of how the history part below turns out.
    core::bookmarks::save(tree);
    core::log::info(kLogTarget, "dấu trang {}: thêm {} mục", done.label, summary.bookmarks);
  }
  if (done.history) {
    // A profile whose history cannot be opened is passed over, and its count stays 0.
    if (core::history::HistoryDb* db = core::history::open_for_profile(app.history, done.profile)) {
      if (Result<std::uint64_t> merged = core::history::merge_imported(*db, *done.history)) {
        summary.history = *merged;
      } else {
        // A failed merge becomes a line in the result and does not undo the bookmarks already
        // saved.
        summary.errors.push_back("Lịch sử: " + merged.error().chain_form());
      }
    }
  }
  core::log::info(kLogTarget, "nhập dữ liệu: {} dấu trang, {} lịch sử, {} lỗi", summary.bookmarks, summary.history,
                  summary.errors.size());
  broadcast_to_internal_pages(app, Value{{"type", "bookmarksChanged"}});
  // The summary goes only to the view that asked, if there is one, whereas the bookmark change
  // above goes to all internal pages.
  if (done.reply_to) {
    send_to_view(app, *done.reply_to, Value{{"type", "importDone"}, {"result", import_result_json(summary)}});
  }
  mark_shells(app);
}

}  // namespace

Value import_result_json(const ImportSummary& summary) {
  return Value{{"bookmarks", summary.bookmarks}, {"history", summary.history}, {"errors", summary.errors}};
}

// True when the event was one of the kinds handled here. False leaves it untouched, so the caller
// can offer it elsewhere.
bool handle_worker_result(AppState& app, AppEvent& event) {
  // A lambda that names the event's type is preferred to the generic one at the end, which catches
  // the remaining kinds. The handlers return nothing, so the comma supplies the true; a new kind
  // needs its own lambda or it is reported as not handled.
  return std::visit(
      Overload{
          [&](E::News& e) { return on_news(app, e), true; },
          [&](E::IconsFetched&) {
            app.icons_loading = false;
            // v is the time of arrival in milliseconds, a value that changes from one fetch to a
            // later one.
            broadcast_to_internal_pages(app, Value{{"type", "iconsUpdated"}, {"v", unix_ms_now(app)}});
            return true;
          },
          [&](E::ExtListed& e) { return apply_extension_list(app, e.profile, e.extensions), true; },
          [&](E::ExtAdded& e) { return extension_loaded(app, e.profile, e.folder, e.outcome), true; },
          [&](E::ExtPackage& e) { return on_ext_package(app, e), true; },
          [&](E::Update& e) { return send_update_status(app, std::move(e.status), std::move(e.restart_program)), true; },
          [&](E::DownloadStarted& e) {
            return downloads::on_download_started(app, e.view, e.download, e.url, e.path, e.total), true;
          },
          [&](E::DownloadProgress& e) {
            return downloads::on_download_progress(app, e.download, e.received, e.total), true;
          },
          [&](E::DownloadAsk& e) { return on_download_ask(app, e), true; },
          [&](E::DownloadState& e) {
            return downloads::on_download_state(app, e.download, e.state, e.reason, e.path), true;
          },
          [&](E::ExternalOpen& e) { return on_external_open(app, e), true; },
          [&](E::MenuCommand& e) { return on_menu_command(app, e), true; },
          [&](E::Memory& e) { return tasks::on_process_infos(app, e.rows), true; },
          [&](E::ImageSaved& e) { return downloads::on_image_saved(app, e.view, e.url, e.path, e.size, e.ok), true; },
          [&](E::MediaSaving& e) {
            return mediasave::on_media_saving(app, e.download, e.received, e.total, e.state, e.text), true;
          },
          [&](E::WatchdogActed& e) { return tasks::watchdog_stopped_page(app, e.pid), true; },
          [&](E::FilterEngine& e) { return on_filter_engine(app, e), true; },
          [&](E::FilterStatus& e) { return on_filter_status(app, e), true; },
          [&](E::ImportFinished& e) { return on_import_finished(app, e), true; },
          [](auto&) { return false; },
      },
      event.kind);
}

}  // namespace talvo_browser::win::app
