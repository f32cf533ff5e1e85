// What the tabs' pages add to their profile's history. A failed write is dropped: the page
// goes on, and the next visit tries again.

#include "win/app/tabs/history_record.h"

#include "core/history/operations.h"
#include "win/state/state.h"
#include "win/sys/sys.h"

namespace talvo_browser::win::app {

void record_history_visit(AppState& app, std::string_view profile, std::string_view url, std::string_view title) {
  core::history::HistoryDb* db = core::history::open_for_profile(app.history, app.data_dir, profile);
  if (db == nullptr) return;
  (void)core::history::record_visit(*db, url, title, static_cast<std::int64_t>(sys::now_unix_ms(app.clock)));
}

void record_history_title(AppState& app, std::string_view profile, std::string_view url, std::string_view title) {
  core::history::HistoryDb* db = core::history::open_for_profile(app.history, app.data_dir, profile);
  if (db == nullptr) return;
  (void)core::history::set_title(*db, url, title);
}

}  // namespace talvo_browser::win::app
