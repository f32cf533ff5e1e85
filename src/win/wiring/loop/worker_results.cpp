/*
 * Applies the results of background jobs and downloads to AppState. handle_worker_result picks the
 * branch by the kind of the event and either calls a handler here or passes the fields on to the
 * module concerned. The handlers here typically store the result, then tell the internal pages by
 * a JSON message and mark the window shells for a new push. That order matters, since the messages
 * are built from the stored state. Payloads are moved out of the event, so a handled event must
 * not be read again.
 */
#include "win/wiring/loop/worker_results.h"

#include <algorithm>
#include <utility>

#include "core/extensions/download.h"
#include "core/history/operations.h"
#include "core/log/log.h"
#include "core/overload.h"
#include "win/state/state.h"
#include "win/app/chrome/messages.h"
#include "win/app/extensions/extension_install.h"
#include "win/app/extensions/extensions.h"
#include "core/ipc/cmd_words.h"
#include "win/state/records.h"
#include "win/app/workers/update_status.h"
#include "win/app/workers/workers.h"
#include "win/com.h"
#include "win/content/downloads.h"
#include "win/tasks/actions.h"
#include "win/tasks/sampling.h"
#include "win/downloads/lifecycle.h"
#include "win/mediasave/mediasave.h"

namespace talvo_browser::win::app {
namespace {

using core::json::Value;
using E = AppEvent;
using core::Overload;

// A clock set before 1970 gives a negative time; it becomes 0, as the cast would otherwise turn -1
// into the largest unsigned value.
std::uint64_t unix_ms_now(const AppState& app) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(app.clock.now_ms(), 0));
}

// The lists and the status line are shown by every window's shell.
void mark_shells(AppState& app) {
  app.window.ui_dirty = true;
  for (BrowserWindow& w : app.windows) w.ui_dirty = true;
}

// Takes status, rules and lists from AppState, so callers update those first. busy comes from the
// caller: true while a status report arrives, false once the engine result is in.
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
  // app.news is set by now: when there was no cache, the line above creates one even from an empty
  // result.
  broadcast_to_internal_pages(app, Value{{"type", "news"}, {"items", news_items_json(app.news->items)}});
}

void on_ext_package(AppState& app, E::ExtPackage& package) {
  // A failed fetch ends here by answering the store page's request with the error; nothing is
  // unpacked.
  if (!package.outcome) return answer_store_install(app, package.profile, fail(std::move(package.outcome.error())));
  // Still busy: the package is unpacked on a worker, and ExtStaged ends the install.
  start_extension_install(app, package.profile,
                          core::extensions::StoreBytes{std::move(*package.outcome), std::move(package.id)},
                          ExtensionOrigin::Store);
}

void on_download_ask(AppState& app, E::DownloadAsk& ask) {
  // Nothing to ask about once the request has gone (its page closed, the engine gave up).
  if (!content::download_ask_held(ask.download)) return;
  const BrowserWindow& w = app.window;
  // The dialog belongs to the window that shows the shell: the floating one while the shell lives
  // there, otherwise the main window.
  const platform::Window* owner = w.float_window && w.shell_in_float ? w.float_window.get() : w.main_window.get();
  std::optional<std::string> chosen = com::pick_save_file(app.services->dialogs, owner, ask.path);
  // The choice is handed on even when no file was picked, so the held request gets its answer
  // either way. A download that did start goes back through the event loop and reaches the same
  // DownloadStarted branch as the others.
  if (std::optional<E::DownloadStarted> started = content::finish_download_ask(ask.download, std::move(chosen), app.proxy)) {
    app.proxy.send(AppEvent{std::move(*started)});
  }
}

// Ends a filter update. Engine, rule count and update time are taken over separately, so a result
// that brings only a status and lists leaves the other values as they were.
void on_filter_engine(AppState& app, E::FilterEngine& done) {
  // A result without an engine leaves the content views on the one they have.
  if (done.engine && app.content) {
    app.content->engine = std::move(done.engine);
    core::log::info(kLogTarget, "bộ lọc mới: {} quy tắc từ {} danh sách", done.rules, done.lists.size());
  }
  // Moved after the log line above, which still needs the size of the list.
  app.filter_lists = std::move(done.lists);
  // A count of 0 leaves the previous number showing: with 500 rules known, such a result still
  // reports 500.
  if (done.rules != 0) app.filter_rules = done.rules;
  app.filter_status = std::move(done.status);
  app.filters_updating = false;
  // Only a fresh result moves the time of the last update. settings_dirty leaves the write to the
  // periodic save.
  if (done.fresh) {
    app.settings.last_filter_update = unix_ms_now(app);
    app.settings_dirty = true;
  }
  broadcast_to_internal_pages(app, filters_message(app, false));
  mark_shells(app);
}

// Progress of an update still running: the text changes, while the rule count and lists sent along
// are those already in use.
void on_filter_status(AppState& app, E::FilterStatus& status) {
  app.filter_status = std::move(status.status);
  broadcast_to_internal_pages(app, filters_message(app, true));
  mark_shells(app);
}

// A repeated import from the same browser merges into the folders the last one made (roots
// join by title, links by address), so a top-level folder of the label's title is left as it
// is: it may well be the user's own.
void on_import_finished(AppState& app, E::ImportFinished& done) {
  ImportSummary summary{std::move(done.errors), 0, 0};
  // Bookmarks and history are imported independently. Either may be absent, and its count then
  // stays 0.
  if (done.bookmarks) {
    core::bookmarks::Bookmarks& tree = bookmarks_for(app, done.profile);
    summary.bookmarks = core::bookmarks::merge_imported(tree, std::move(*done.bookmarks), app.clock);
    core::bookmarks::save(tree);
    core::log::info(kLogTarget, "dấu trang {}: thêm {} mục", done.label, summary.bookmarks);
  }
  if (done.history) {
    if (core::history::HistoryDb* db = core::history::open_for_profile(app.history, app.data_dir, done.profile)) {
      if (Result<std::uint64_t> merged = core::history::merge_imported(*db, *done.history)) {
        summary.history = *merged;
      } else {
        // A failed history merge becomes one more line in the summary. It does not undo the
        // bookmarks, which have been merged and saved by then.
        summary.errors.push_back("Lịch sử: " + merged.error().chain_form());
      }
    }
  }
  core::log::info(kLogTarget, "nhập dữ liệu: {} dấu trang, {} lịch sử, {} lỗi", summary.bookmarks, summary.history,
                  summary.errors.size());
  broadcast_to_internal_pages(app, Value{{"type", "bookmarksChanged"}});
  // The summary goes to the one view that asked, if there is one, whereas the bookmark change
  // above goes to the internal pages in general.
  if (done.reply_to) {
    send_to_view(app, *done.reply_to, Value{{"type", "importDone"}, {"result", import_result_json(summary)}});
  }
  mark_shells(app);
}

}  // namespace

// The handlers return nothing, so the branches use the comma operator: the call runs first, then
// true is the result.
bool handle_worker_result(AppState& app, AppEvent& event) {
  // For a kind with its own branch, overload resolution prefers that exact lambda to the generic
  // one at the end. A kind without a branch still compiles, falls to the generic lambda and yields
  // false, so a new worker result needs its branch here.
  return std::visit(
      Overload{
          [&](E::News& e) { return on_news(app, e), true; },
          [&](E::IconsFetched&) {
            app.icons_loading = false;
            // The current time goes along as v, which gives pages a new value after a later fetch.
            broadcast_to_internal_pages(app, Value{{"type", "iconsUpdated"}, {"v", unix_ms_now(app)}});
            return true;
          },
          [&](E::ExtListed& e) { return apply_extension_list(app, e.profile, e.extensions), true; },
          [&](E::ExtAdded& e) { return extension_loaded(app, e.profile, e.folder, e.outcome), true; },
          [&](E::ExtPackage& e) { return on_ext_package(app, e), true; },
          [&](E::ExtStaged& e) { return on_ext_staged(app, e), true; },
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
