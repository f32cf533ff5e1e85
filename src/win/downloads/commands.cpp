/*
 * Carries out the user's download commands on the records in AppState. download_action and
 * downloads_menu turn the page's words into calls: a running transfer is steered through the
 * content layer or a media save's cancel flag, and retry drops a record and starts its fetch anew.
 * Changes to the list are flagged in AppState for later work to pick up, so a path that alters
 * records must also mark them. Records are looked up by id, and pointers to them do not outlast a
 * removal.
 */
#include "win/downloads/commands.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/downloads/names.h"
#include "core/log/log.h"
#include "win/app/chrome/messages.h"
#include "win/state/state.h"
#include "win/app/tabs/tabs.h"
#include "win/com.h"
#include "win/app/chrome/settings.h"
#include "win/content/downloads.h"
#include "win/downloads/image_save.h"
#include "win/downloads/lifecycle.h"
#include "win/downloads/parking.h"
#include "win/multiwin/multiwin.h"
#include "win/sys/sys.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::downloads {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::AppState;
using core::downloads::Download;

constexpr auto kDiskBudget = 120ms;
constexpr std::string_view kOpenCaption = "Mở tệp tải về";
constexpr std::string_view kPickTitle = "Chọn thư mục lưu tệp tải xuống";

// A clock before the epoch is clamped to 0 first: cast directly, -1 would become
// 18446744073709551615.
std::uint64_t unix_now(const AppState& app) { return static_cast<std::uint64_t>(std::max<std::int64_t>(app.clock.now_ms(), 0)); }

// With the error_code overload a failed lookup reads as false instead of throwing; a folder at
// that path is false too.
bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(path), ec);
}

void mark_list_changed(AppState& app) {
  app.downloads_dirty = true;
  app.downloads_changed = true;
}

// The tab in whichever window holds it.
const core::tabs::Tab* find_tab(const AppState& app, std::uint64_t id) {
  // Id 0 stands for no tab and is never looked up.
  return id != 0 ? multiwin::tab_by_id(app, id) : nullptr;
}

// The engine fetches the address again: in the active tab when it is of the record's mode and
// (while the record's tab is there) profile, else in a new tab of that profile and mode, which
// closes again once the download has started.
void fetch_again(AppState& app, const Download& record) {
  const core::tabs::Tab* origin = find_tab(app, record.tab_id);
  // Once the record's tab is closed its profile is unknown, and only the private mode has to match
  // below.
  const std::optional<std::string> profile =
      origin != nullptr ? std::optional<std::string>(origin->profile) : std::nullopt;
  const std::optional<std::uint64_t> active_id = app.window.tabs.active();
  const core::tabs::Tab* active = active_id ? app.window.tabs.find(*active_id) : nullptr;
  content::ContentView* view = app::active_view(app);
  // For example, a private record never reuses a normal active tab: it goes to open_tab with
  // is_private set.
  if (active != nullptr && view != nullptr && view->web && active->incognito == record.is_private &&
      (!profile || active->profile == *profile)) {
    content::navigate(*view, record.url);
    return;
  }
  app::open_tab(app, record.url, profile, record.is_private, std::nullopt, false);
}

}  // namespace

void on_downloads_request(AppState& app, std::optional<std::uint64_t> page) {
  const app::Instant began = app.clock.monotonic();
  for (Download& d : app.downloads.records()) {
    // The budget is tested between files, so one slow disk lookup can still overrun it. Records
    // not reached keep the `missing` value they had.
    if (app.clock.monotonic() - began >= kDiskBudget) break;
    if (d.state != core::downloads::kDone || d.path.empty()) continue;
    // Written both ways, so a file that has come back clears its mark.
    d.missing = !is_regular_file(d.path);
  }
  if (page) {
    app::send_to_view(app, *page, list_message(app));
  } else {
    refresh_pages(app, true);
  }
}

void open_file(AppState& app, std::uint64_t id, bool show) {
  Download* record = app.downloads.find(id);
  if (record == nullptr || record->path.empty()) return;
  // A copy, so the path stays valid whatever happens to the record while the question below is
  // open.
  const std::string path = record->path;
  const bool present = is_regular_file(path);
  platform::Desktop& desktop = app.services->desktop;
  if (record->state == core::downloads::kDone) {
    if (!present) {
      record->missing = true;
      mark_list_changed(app);
      app.window.ui_dirty = true;
      refresh_pages(app, true);
    } else if (show) {
      // Tested before the risky type, because showing a program in its folder runs nothing and
      // needs no question.
      sys::show_in_folder(desktop, path);
    } else if (core::downloads::is_risky_type(path)) {
      const std::string name = fs::path(path).filename().string();
      const std::string text = fmt::format(
          "“{}” là tệp chương trình, có thể chạy lệnh trên máy tính của bạn.\n\nChỉ mở nếu bạn tin trang web đã "
          "cung cấp nó. Mở tệp này?",
          name);
      if (sys::confirm(app.services->dialogs, app.window.main_window.get(), kOpenCaption, text)) {
        sys::shell_open(desktop, path);
      }
    } else {
      sys::shell_open(desktop, path);
    }
    return;
  }
  // An unfinished file is never opened. It can only be shown, or its folder opened when the file
  // is not on disk.
  if (!show) return;
  if (present) {
    sys::show_in_folder(desktop, path);
  } else if (fs::path parent = fs::path(path).parent_path(); !parent.empty()) {
    sys::shell_open(desktop, parent.string());
  }
}

bool control_download(AppState& app, std::uint64_t id, std::string_view action) {
  // Media saves are looked up first and know only "cancel": the flag asks the save to stop, and
  // the record's state is not changed here. "pause" and "resume" return false.
  if (auto save = app.media_saves.find(id); save != app.media_saves.end()) {
    if (action != "cancel") return false;
    if (save->second.cancel) save->second.cancel->store(true);
    return true;
  }
  // The record takes its new state only after the transfer accepted the action, so a refusal
  // leaves it as it was.
  if (!content::download_action(id, action)) return false;
  // Any word besides "resume" and "pause" ends as cancelled, so callers must pass one of the
  // three.
  const std::string_view state = action == "resume"  ? core::downloads::kProgress
                                 : action == "pause" ? core::downloads::kPaused
                                                     : core::downloads::kCancelled;
  app.downloads.set_state(id, state, 0, {}, unix_now(app));
  notify(app, id);
  return true;
}

void retry(AppState& app, std::uint64_t id) {
  const Download* found = app.downloads.find(id);
  if (found == nullptr) return;
  // A full copy, because removing the record below leaves `found` dangling while its address, tab
  // and mode are still needed.
  const Download record = *found;
  if (record.active()) (void)content::download_action(id, "cancel");
  (void)content::take_download_op(id);
  app.downloads.remove(id);
  release_parked_views(app);
  // An entry here means one of the program's own savers made the file, not the engine, and the
  // same saver has to fetch it again.
  const auto own = app.own_saves.find(id);
  if (own != app.own_saves.end()) {
    // Read out before the erase, which invalidates `own`.
    const app::OwnSave kind = own->second;
    app.own_saves.erase(own);
    if (kind == app::OwnSave::Picture) {
      // A picture from a data: address is recorded without its bytes: nothing to fetch.
      if (!record.url.starts_with("data:")) save_image(app, record.tab_id, record.url);
    } else if (auto save_media = saver_hooks().save_media_again) {
      save_media(app, record, kind == app::OwnSave::Audio);
    }
  } else {
    // Works from the copy, since the list no longer holds this record.
    fetch_again(app, record);
  }
  mark_list_changed(app);
  app.window.ui_dirty = true;
}

void download_action(AppState& app, std::uint64_t id, std::string_view action) {
  const Download* found = app.downloads.find(id);
  if (found == nullptr) return;
  // Taken before any action runs, as the calls below may change or remove the record.
  const bool active = found->active();
  if (action == "open" || action == "show") {
    open_file(app, id, action == "show");
  } else if (action == "pause") {
    (void)control_download(app, id, "pause");
  } else if (action == "resume") {
    // When nothing can be resumed, the download starts over from its address under a new fetch.
    if (!control_download(app, id, "resume")) retry(app, id);
  } else if (action == "cancel") {
    // Nothing took the cancel though the record still counts as active, so it is marked cancelled
    // directly; otherwise it would stay in the list as running. A record already finished is left
    // alone.
    if (!control_download(app, id, "cancel") && active) {
      app.downloads.set_state(id, core::downloads::kCancelled, 0, {}, unix_now(app));
      mark_list_changed(app);
    }
  } else if (action == "remove") {
    // The transfer is cancelled while its id is still known to the content layer; forget_download
    // comes after.
    if (active) (void)content::download_action(id, "cancel");
    content::forget_download(id);
    app.downloads.remove(id);
    // The state event of a cancelled download finds no record now, so its parked view is
    // let go here.
    release_parked_views(app);
    mark_list_changed(app);
  } else if (action == "retry") {
    // Ignored while the download is active, so a repeated click does not restart a running
    // transfer.
    if (!active) retry(app, id);
  } else {
    // An unknown word leaves before the redraw flag is set.
    return;
  }
  app.window.ui_dirty = true;
}

void downloads_menu(AppState& app, std::string_view action) {
  if (action == "page" || action == "webview") {
    app::open_address(app, "downloads");
  } else if (action == "clear") {
    core::downloads::clear_recent(app.downloads);
    app.window.ui_dirty = true;
  } else if (action == "folder") {
    if (app.services == nullptr) return;
    const std::string folder = default_folder(app.services->desktop, app.settings.download_dir);
    if (!folder.empty()) sys::shell_open(app.services->desktop, folder);
  } else if (action == "clearAll") {
    commands::clear_downloads(app);
    mark_list_changed(app);
    app.window.ui_dirty = true;
  }
}

void pick_download_dir(AppState& app, bool reset) {
  if (reset) {
    // The empty text is stored as the setting itself; default_folder receives it the next time a
    // folder is needed.
    app::set_setting(app, "downloadDir", core::json::Value(""));
    return;
  }
  const std::string start = default_folder(app.services->desktop, app.settings.download_dir);
  std::optional<std::string> picked =
      com::pick_folder(app.services->dialogs, app.window.main_window.get(), kPickTitle, start);
  // Without a picked folder the setting keeps its value.
  if (picked) app::set_setting(app, "downloadDir", core::json::Value(*picked));
}

}  // namespace talvo_browser::win::downloads

namespace talvo_browser::win::commands {

// Only edits the list. Marking it changed and asking for a redraw is left to the caller, as
// downloads_menu does for "clearAll".
void clear_downloads(app::AppState& app) {
  std::erase_if(app.downloads.records(), [](const core::downloads::Download& d) { return !d.active(); });
}

}  // namespace talvo_browser::win::commands
