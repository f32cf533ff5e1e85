/*
 * Drives one engine page inside a host window and stands between it and the observer: engine
 * signals become observer reports, and the caller's commands become engine actions. A page can
 * exist before its view, as a new window does; it then parks messages and holds downloads until
 * create() adopts it and replay_state() tells them. Reports go through notify(), which calls the
 * observer directly, or posts the report when one of the view's own commands is running. Questions
 * the engine wants answered at once, such as navigations, keys and new windows, call the observer
 * directly. Posted work and script callbacks carry a weak token, so they do nothing once the view
 * has gone.
 */
#include "platform/qt/qt_web_view.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QIcon>
#include <QInputDialog>
#include <QJsonArray>
#include <QKeyEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFindTextResult>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <chrono>

#include "core/downloads/names.h"
#include "core/log/log.h"
#include "platform/qt/engine_codes.h"
#include "platform/qt/qt_downloads.h"
#include "platform/qt/qt_geometry.h"
#include "platform/qt/qt_keys.h"
#include "platform/qt/qt_urls.h"
#include "platform/qt/qt_web_engine.h"
#include "platform/qt/qt_windows.h"

namespace talvo_browser::platform::qt {

namespace {

constexpr std::string_view kLog = "talvo_browser::platform::qt";
// The name is the handle by which drop_message_channel() finds this script again and removes it
// from the page.
const QString kIpcScriptName = QStringLiteral("talvo-ipc");
// set_document_scripts() clears the scripts whose names start with this, so the IPC script, which
// has another name, stays in place.
const QString kDocScriptPrefix = QStringLiteral("talvo-doc-");
// A page without a view keeps its first 64 messages; the 65th and later ones are dropped, not the
// oldest.
constexpr std::size_t kParkedMessageLimit = 64;
const QString kNoOpenerScriptName = QStringLiteral("talvo-no-opener");
// How long a page opened beside another waits for it before it loads in a process of its own.
constexpr int kBesideWaitMs = 3000;

// The engine runs document-creation scripts before the document has its root element. Most
// scripts must run at once, before any script of the page (a page's timers, bridges and
// helpers); one that needs the root (the chrome's start script tags <html> first thing)
// fails and runs again when the parser inserts the root. A script runs as a function body,
// so it sets its globals on window.
QString script_at_root(const std::string& source) {
  // The newline before the closing brace keeps a source that ends in a line comment from
  // swallowing it. A script that fails for want of a root runs again from its first line, so
  // whatever it did before the exception happens twice. An exception thrown while the root exists
  // is passed on and not retried.
  return QStringLiteral("(function(){var run=function(){\n") + to_qt(source) +
         QStringLiteral("\n};if(document.documentElement){run();return;}"
                        "try{run();}catch(e){if(document.documentElement)throw e;"
                        "var o=new MutationObserver(function(){if(document.documentElement){o.disconnect();run();}});"
                        "o.observe(document,{childList:true});}})();");
}

// `shown` is the page's address now: a navigation the engine stopped or refused leaves the
// old document, whatever address the load was for.
std::optional<NavigationCompleted> completed_from(const QWebEngineLoadingInfo& info, const QUrl& shown) {
  NavigationCompleted nc;
  nc.url = from_engine_text(shown);
  switch (info.status()) {
    // A start is not an end: the caller keeps the result of the previous load until this one
    // finishes.
    case QWebEngineLoadingInfo::LoadStartedStatus:
      return std::nullopt;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      nc.success = true;
      return nc;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      nc.error_status = WebErrorStatus::OperationCanceled;
      return nc;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      // The code is kept for both domains. A 404 answer gives engine_error_code 404 and leaves
      // error_status untouched, while a failed connection fills in both.
      nc.engine_error_code = info.errorCode();
      // A status code page is the server's answer, not a network error.
      if (info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain) {
        nc.error_status = web_error_status_from_net_error(info.errorCode());
      }
      return nc;
  }
  // Reached only for a status outside the four above, which is treated like a start: nothing has
  // completed.
  return std::nullopt;
}

NavigationKind navigation_kind_of(QWebEnginePage::NavigationType t) {
  switch (t) {
    case QWebEnginePage::NavigationTypeLinkClicked: return NavigationKind::Link;
    case QWebEnginePage::NavigationTypeTyped: return NavigationKind::Typed;
    case QWebEnginePage::NavigationTypeFormSubmitted: return NavigationKind::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward: return NavigationKind::BackForward;
    case QWebEnginePage::NavigationTypeReload: return NavigationKind::Reload;
    case QWebEnginePage::NavigationTypeRedirect: return NavigationKind::Redirect;
    default: return NavigationKind::Other;
  }
}

PermissionKind permission_kind_of(QWebEnginePage::Feature f) {
  switch (f) {
    case QWebEnginePage::Notifications: return PermissionKind::Notifications;
    case QWebEnginePage::Geolocation: return PermissionKind::Geolocation;
    case QWebEnginePage::MediaAudioCapture: return PermissionKind::Microphone;
    case QWebEnginePage::MediaVideoCapture: return PermissionKind::Camera;
    case QWebEnginePage::MediaAudioVideoCapture: return PermissionKind::MicrophoneAndCamera;
    case QWebEnginePage::DesktopVideoCapture:
    // Capture with and without sound give the same kind, so the observer cannot tell them apart;
    // the exact feature stays with the code that answers the engine.
    case QWebEnginePage::DesktopAudioVideoCapture: return PermissionKind::ScreenCapture;
    case QWebEnginePage::MouseLock: return PermissionKind::PointerLock;
    default: return PermissionKind::Other;
  }
}

// The script's value as JSON text; undefined, and a script that threw, give "null".
std::string json_of(const QVariant& v) {
  // QVariant has no separate value for undefined, so a missing result and a real null look the
  // same to the caller.
  if (!v.isValid() || v.isNull()) return "null";
  QJsonValue json = QJsonValue::fromVariant(v);
  if (json.isObject() || json.isArray()) {
    // QJsonDocument holds only an object or an array at its top, which is why bare values take the
    // longer way below.
    QJsonDocument doc = json.isObject() ? QJsonDocument(json.toObject()) : QJsonDocument(json.toArray());
    return doc.toJson(QJsonDocument::Compact).toStdString();
  }
  // A bare value: wrap it in an array and take the brackets off.
  QByteArray wrapped = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
  // The string hi becomes ["hi"], 6 bytes; mid(1, 4) leaves "hi" with its quotes, which is valid
  // JSON text.
  return wrapped.mid(1, wrapped.size() - 2).toStdString();
}

std::vector<std::uint8_t> bytes_of(const QByteArray& a) { return {a.begin(), a.end()}; }

// Encodes the icon at the widest size it offers from 33 to 64 pixels, or at 32 when there is none.
// Sizes 16, 48 and 128 give 48; sizes 16 and 128 give 32. A null icon gives an empty vector, by
// which the observer can tell that the page has no icon.
std::vector<std::uint8_t> png_of(const QIcon& icon) {
  if (icon.isNull()) return {};
  QSize best(32, 32);
  for (QSize s : icon.availableSizes()) {
    if (s.width() > best.width() && s.width() <= 64) best = s;
  }
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  icon.pixmap(best).save(&buffer, "PNG");
  return bytes_of(out);
}

// The engine's own menu items, by the context they belong to.
struct StandardItem {
  // Used twice: to look up the page's action for the label and state, and, cast to int, as the
  // command number that QtPendingContextMenu::complete() gets back.
  QWebEnginePage::WebAction action;
  const char* name;
  // The condition under which context_menu_requested() lists the item. It decides presence only;
  // whether a listed item can run is item_enabled()'s answer.
  enum When { Always, Link, Image, Media, Edit, DevTools } when;
};
// The order here is the order in which the observer gets the items, after any spelling
// suggestions. The array's size must follow the number of rows: a size too large would add rows
// whose name is null.
constexpr std::array<StandardItem, 24> kStandardItems{{
    {QWebEnginePage::Back, "back", StandardItem::Always},
    {QWebEnginePage::Forward, "forward", StandardItem::Always},
    {QWebEnginePage::Reload, "reload", StandardItem::Always},
    {QWebEnginePage::Undo, "undo", StandardItem::Edit},
    {QWebEnginePage::Redo, "redo", StandardItem::Edit},
    {QWebEnginePage::Cut, "cut", StandardItem::Edit},
    {QWebEnginePage::Copy, "copy", StandardItem::Always},
    {QWebEnginePage::Paste, "paste", StandardItem::Edit},
    {QWebEnginePage::PasteAndMatchStyle, "pasteAndMatchStyle", StandardItem::Edit},
    {QWebEnginePage::SelectAll, "selectAll", StandardItem::Always},
    {QWebEnginePage::OpenLinkInNewTab, "openLinkInNewTab", StandardItem::Link},
    {QWebEnginePage::OpenLinkInNewWindow, "openLinkInNewWindow", StandardItem::Link},
    {QWebEnginePage::CopyLinkToClipboard, "copyLinkLocation", StandardItem::Link},
    {QWebEnginePage::DownloadLinkToDisk, "saveLinkAs", StandardItem::Link},
    {QWebEnginePage::CopyImageToClipboard, "copyImage", StandardItem::Image},
    {QWebEnginePage::CopyImageUrlToClipboard, "copyImageLocation", StandardItem::Image},
    {QWebEnginePage::DownloadImageToDisk, "saveImageAs", StandardItem::Image},
    {QWebEnginePage::CopyMediaUrlToClipboard, "copyMediaLocation", StandardItem::Media},
    {QWebEnginePage::DownloadMediaToDisk, "saveMediaAs", StandardItem::Media},
    {QWebEnginePage::ToggleMediaLoop, "loop", StandardItem::Media},
    {QWebEnginePage::ToggleMediaControls, "showControls", StandardItem::Media},
    {QWebEnginePage::SavePage, "saveAs", StandardItem::Always},
    {QWebEnginePage::ViewSource, "viewSource", StandardItem::Always},
    {QWebEnginePage::InspectElement, "inspectElement", StandardItem::DevTools},
}};

// A page waiting for a view, from a deferred new-window request.
class QtPendingNewWindow final : public PendingNewWindow {
 public:
  QtPendingNewWindow(std::shared_ptr<QtEnvironment> environment, std::unique_ptr<TalvoPage> page, std::string url)
      : environment_(std::move(environment)), page_(std::move(page)), url_(std::move(url)) {}
  const std::string& url() const override { return url_; }
  // Lets QtWebView::create() check that the page belongs to the environment the new view is to
  // use.
  QtEnvironment* environment() const { return environment_.get(); }
  // Leaves page_ null, so a second taker gets null and a later open_default() does nothing.
  std::unique_ptr<TalvoPage> take_page() { return std::move(page_); }

  // A plain top-level window of its own that lives as long as the page does: its title
  // follows the page and the page's window.close() closes it.
  void open_default() override {
    // The page was already taken by a view or opened in a window of its own.
    if (!page_) return;
    auto* window = new QWebEngineView();
    window->setAttribute(Qt::WA_DeleteOnClose);
    TalvoPage* page = page_.release();
    // The window now owns the page that release() let go of, so closing the window deletes both.
    page->setParent(window);
    window->setPage(page);
    QObject::connect(page, &QWebEnginePage::titleChanged, window, [window](const QString& t) { window->setWindowTitle(t); });
    QObject::connect(page, &QWebEnginePage::windowCloseRequested, window, [window] { window->close(); });
    // The profile must outlive the page.
    QObject::connect(window, &QObject::destroyed, [keep = environment_]() mutable { keep.reset(); });
    window->resize(520, 680);
    window->show();
  }

 private:
  // Declared before page_ because members are destroyed in reverse order: the page goes first,
  // then this reference.
  std::shared_ptr<QtEnvironment> environment_;  // the profile must outlive the page
  std::unique_ptr<TalvoPage> page_;
  std::string url_;
};

// Holds one permission question open after the engine's signal has returned. It can be answered
// once; later answers are ignored.
class QtPendingPermission final : public PendingPermission {
 public:
  QtPendingPermission(QWebEnginePage* page, QUrl origin, QWebEnginePage::Feature feature)
      : page_(page), origin_(std::move(origin)), feature_(feature) {}
  // Dropping the object unanswered refuses the permission, so the page is not left waiting.
  ~QtPendingPermission() override { answer(false); }
  void answer(bool allow) override {
    if (answered_ || !page_) return;
    answered_ = true;
    page_->setFeaturePermission(origin_, feature_,
                                allow ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
  }

 private:
  // Becomes null when the page is destroyed, after which answer() has nobody to tell and returns.
  QPointer<QWebEnginePage> page_;
  QUrl origin_;
  QWebEnginePage::Feature feature_;
  bool answered_ = false;
};

// Spelling suggestions are numbered above every engine action.
constexpr int kSuggestionCommand = 100000;

// Carries out the item chosen from a menu the observer shows itself. Unlike a permission, it needs
// no answer: dropping it, or completing it with no command, leaves the page as it was.
class QtPendingContextMenu final : public PendingContextMenu {
 public:
  QtPendingContextMenu(QWebEnginePage* page, QStringList suggestions) : page_(page), suggestions_(std::move(suggestions)) {}
  void complete(std::optional<int> command) override {
    if (done_ || !page_) return;
    done_ = true;
    if (!command) return;
    if (*command >= kSuggestionCommand) {
      // Command 100002 means suggestions_[2]; with only two suggestions that index is past the end
      // and nothing is replaced.
      const qsizetype i = *command - kSuggestionCommand;
      if (i < suggestions_.size()) page_->replaceMisspelledWord(suggestions_[i]);
      return;
    }
    // Numbers below 100000 are the WebAction values that context_menu_requested() put into the
    // items.
    page_->triggerAction(static_cast<QWebEnginePage::WebAction>(*command));
  }

 private:
  QPointer<QWebEnginePage> page_;
  QStringList suggestions_;
  bool done_ = false;
};

// Whether the item can run now: editing items by what the field allows, media toggles as they stand.
bool item_enabled(const StandardItem& item, const QWebEngineContextMenuRequest& request, const QAction* action) {
  using F = QWebEngineContextMenuRequest::EditFlag;
  // The flags describe the element that was clicked, which is why editing items are judged by them
  // and not by the page's action.
  const auto edit = request.editFlags();
  switch (item.action) {
    case QWebEnginePage::Undo: return edit.testFlag(F::CanUndo);
    case QWebEnginePage::Redo: return edit.testFlag(F::CanRedo);
    case QWebEnginePage::Cut: return edit.testFlag(F::CanCut);
    case QWebEnginePage::Copy: return edit.testFlag(F::CanCopy);
    case QWebEnginePage::Paste:
    case QWebEnginePage::PasteAndMatchStyle: return edit.testFlag(F::CanPaste);
    case QWebEnginePage::SelectAll: return edit.testFlag(F::CanSelectAll);
    // An item for which the page has no action object is offered as enabled.
    default: return action == nullptr || action->isEnabled();
  }
}

// Only the two media toggles carry a state; the other items are reported as unchecked.
bool item_checked(const StandardItem& item, const QWebEngineContextMenuRequest& request) {
  using M = QWebEngineContextMenuRequest::MediaFlag;
  if (item.action == QWebEnginePage::ToggleMediaLoop) return request.mediaFlags().testFlag(M::MediaLoop);
  if (item.action == QWebEnginePage::ToggleMediaControls) return request.mediaFlags().testFlag(M::MediaControls);
  return false;
}

}  // namespace

// ---- PageBridge

PageBridge::PageBridge(TalvoPage& page) : QObject(&page), page_(page) {}

// Called by page script over the web channel. href is merely what that script says its address is,
// so the page compares it with its own state before the message goes any further.
void PageBridge::post(const QString& text, const QString& href) { page_.receive_message(text, QUrl(href)); }

void PageBridge::dropped(const QString& text, const QString& href) { page_.receive_drop(text, QUrl(href)); }

// ---- TalvoPage

TalvoPage::TalvoPage(QtEnvironment& environment, QObject* parent) : QWebEnginePage(environment.profile(), parent) {
  // The channel and the bridge are both children of the page and are deleted with it.
  auto* channel = new QWebChannel(this);
  channel->registerObject(QStringLiteral("talvoBridge"), new PageBridge(*this));
  setWebChannel(channel, QWebEngineScript::MainWorld);
  QWebEngineScript ipc;
  ipc.setName(kIpcScriptName);
  ipc.setInjectionPoint(QWebEngineScript::DocumentCreation);
  ipc.setWorldId(QWebEngineScript::MainWorld);
  // Frames get the script as well, so a message can come from a frame whose address differs from
  // the page's; receive_message() compares origins for that case too.
  ipc.setRunsOnSubFrames(true);
  ipc.setSourceCode(environment.engine().ipc_script());
  scripts().insert(ipc);
  // Connected in the constructor, so it runs before the handler that connect_page() adds to the
  // same signal. That handler reads last_completed(), which must already describe this load.
  connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus ||
        info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
      // A stopped load does not come here: the old document stays, and if that was an error page
      // the record of it must stay too.
      error_page_.reset();
    } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.isErrorPage()) {
      // Both the history index and the address are kept, since either alone could also belong to
      // another document; committed_document() compares the two.
      error_page_ = ErrorEntry{history()->currentItemIndex(), url()};
    }
    if (auto nc = completed_from(info, url())) last_completed_ = std::move(nc);
  });
  connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) { follow_document(url); });
  // The signal tells only of changes, so the setting for the starting address is made by hand.
  follow_document(url());
}

void TalvoPage::follow_document(const QUrl& url) {
  // On the program's own pages a dropped link must not navigate the page away; those pages report
  // the drop through the bridge, and receive_drop() hands it to the view.
  settings()->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, !is_internal_scheme(url));
}

void TalvoPage::set_view(QtWebView* view) { view_ = view; }

void TalvoPage::drop_message_channel() {
  // find() returns a list of its own, so removing from the collection does not disturb the loop.
  for (const QWebEngineScript& script : scripts().find(kIpcScriptName)) scripts().remove(script);
  setWebChannel(nullptr);
}

TalvoPage::~TalvoPage() {
  // The engine's page reports its load's end while it is torn down, after this page's own
  // members have gone: a view waiting to be opened from this page must not hear it.
  QObject::disconnect(this, &QWebEnginePage::loadFinished, nullptr, nullptr);
  // Downloads still in the list are stopped together with the page; null entries are skipped.
  for (auto& download : held_downloads_) {
    if (download) download->cancel();
  }
}

void TalvoPage::hold_download(QWebEngineDownloadRequest* download) {
  // The engine takes no path once this call ends, and no view is there yet to ask: the name the
  // page asked for is made safe here, by the rules every download is named by, in the engine's
  // folder.
  std::string name = core::downloads::safe_file_name(download->suggestedFileName().toStdString());
  // Cleaning can leave nothing of a name, and the path below needs one.
  if (name.empty()) name = std::string(core::downloads::kEngineDefaultName);
  Result<std::filesystem::path> path =
      core::downloads::unique_path(download->downloadDirectory().toStdString(), name);
  // Without a usable path the download is refused at once, as there is no view yet that could be
  // told.
  if (!path) {
    core::log::warn(kLog, "không tải được tệp {}: {}", name, path.error().chain_form());
    download->cancel();
    return;
  }
  // Only the file name is set, since unique_path() was given the engine's own folder. It must come
  // before accept(), which fixes where the file goes.
  download->setDownloadFileName(QString::fromStdString(path->filename().string()));
  download->accept();
  // replay_state() later hands it to the observer with path_fixed set, as the transfer is already
  // under way.
  held_downloads_.emplace_back(download);
}

QUrl TalvoPage::current_entry_url() const {
  // There is no valid entry before the page's first navigation; the page's own address stands in
  // for it.
  QWebEngineHistoryItem item = history()->currentItem();
  return item.isValid() ? item.url() : url();
}

QUrl TalvoPage::committed_document() const {
  // The page's address runs ahead of the history during a navigation the browser started, the
  // history's entry during a back or forward navigation: only while both name the same origin
  // is the document shown known to be of that origin.
  QWebEngineHistoryItem item = history()->currentItem();
  // With a page on origin A and a load of origin B just begun by the browser, the entry still says
  // A and the address says B, so the answer is an empty address. Callers take that as not known.
  if (!item.isValid() || !same_origin(item.url(), url())) return {};
  // An error page carries the address that failed, though the document shown is the engine's and
  // not that site's.
  if (error_page_ && error_page_->index == history()->currentItemIndex() && error_page_->url == url()) return {};
  return url();
}

void TalvoPage::receive_message(const QString& text, const QUrl& claimed) {
  QUrl current = current_entry_url();
  // The claim comes from the page's script: it stands only for the document now committed,
  // which also drops a message that raced a navigation to another origin. While a back or
  // forward navigation is pending, the history's current entry is already the one it goes to
  // and only the page's address is still the document's: the claim must match both, or a
  // page going back to a program page could post as that page until it commits.
  if (!same_origin(claimed, current) || !same_origin(claimed, url())) {
    core::log::debug(kLog, "bỏ tin của trang {}: trang đã sang {}", origin_text(claimed), origin_text(current));
    return;
  }
  // The message keeps the claimed address, but its origin is taken from the page's own state.
  // After the check above the two name the same origin.
  PageMessage message{text.toStdString(), from_engine_text(claimed), origin_text(current)};
  // With no view to tell, the message waits for replay_state() while there is room.
  if (view_ != nullptr) {
    view_->message_received(std::move(message));
  } else if (parked_messages_.size() < kParkedMessageLimit) {
    parked_messages_.push_back(std::move(message));
  }
}

void TalvoPage::expect_window(const QUrl& url, TalvoPage* into) {
  // A page waits for one window at a time: a new expectation replaces its earlier one.
  cancel_expected_window(into);
  expected_.push_back({url, into});
}

void TalvoPage::cancel_expected_window(const TalvoPage* into) {
  // Also clears out entries whose page has been destroyed, whichever page was asked about.
  std::erase_if(expected_, [into](const ExpectedWindow& e) { return !e.into || e.into == into; });
}

bool TalvoPage::give_expected_window(QWebEngineNewWindowRequest& request) {
  // The match is on the exact address. If two pages wait for the same one, the request goes to the
  // one that asked first.
  auto it = std::ranges::find_if(expected_, [&](const ExpectedWindow& e) { return e.into && e.url == request.requestedUrl(); });
  if (it == expected_.end()) return false;
  // Copied out first, because erasing the entry makes the iterator invalid.
  TalvoPage* into = it->into;
  expected_.erase(it);
  // Sharing the process is all that is wanted: the opened page must not reach this one
  // through window.opener, nor post as it.
  QWebEngineScript no_opener;
  no_opener.setName(kNoOpenerScriptName);
  no_opener.setInjectionPoint(QWebEngineScript::DocumentCreation);
  no_opener.setWorldId(QWebEngineScript::MainWorld);
  no_opener.setSourceCode(QStringLiteral("window.opener = null;"));
  // Must be in place before openIn(), which starts the page's first document; later it would miss
  // the creation of that document.
  into->scripts().insert(no_opener);
  // Tells the pending fallbacks, the timer included, that the page has its document and must not
  // be loaded a second time.
  into->opened_beside_ = true;
  request.openIn(into);
  if (QtWebView* view = into->view()) {
    // Fires for the first load only. The page is a child of the view's widget and goes with it,
    // which ends the connection.
    QObject::connect(into, &QWebEnginePage::loadFinished, into, [view](bool) { view->fit_opened_page(); },
                     Qt::SingleShotConnection);
  }
  return true;
}

void TalvoPage::receive_drop(const QString& text, const QUrl& claimed) {
  // Stricter than receive_message(): the document must be known for certain and be one of the
  // program's own pages. A drop on a page without a view is ignored, not parked.
  const QUrl current = committed_document();
  if (view_ == nullptr || !is_internal_scheme(current) || !same_origin(claimed, current) ||
      !same_origin(claimed, url())) {
    return;
  }
  view_->address_dropped(text.toStdString());
}

// Replaces the whole set of document scripts. next_id belongs to the caller and moves on with each
// script, so numbers given out earlier are not used again; names, when given, is refilled to
// match.
void TalvoPage::set_document_scripts(const std::vector<DocumentScript>& list, std::uint64_t& next_id,
                                     std::map<std::uint64_t, QString>* names) {
  // Walks a copy of the list, as the loop removes scripts from the collection itself.
  for (const QWebEngineScript& s : scripts().toList()) {
    if (s.name().startsWith(kDocScriptPrefix)) scripts().remove(s);
  }
  if (names != nullptr) names->clear();
  for (const DocumentScript& d : list) {
    std::uint64_t id = next_id++;
    QWebEngineScript s;
    s.setName(kDocScriptPrefix + QString::number(id));
    s.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The application world shares the document with the page but not its variables, so the page's
    // scripts cannot see what an isolated script defines.
    s.setWorldId(d.isolated ? QWebEngineScript::ApplicationWorld : QWebEngineScript::MainWorld);
    s.setRunsOnSubFrames(d.all_frames);
    s.setSourceCode(script_at_root(d.source));
    scripts().insert(s);
    if (names != nullptr) (*names)[id] = s.name();
  }
}

// The engine asks here before it navigates, for frames as well as for the page itself; returning
// false stops the navigation and leaves the old document.
bool TalvoPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) {
  // A page no view shows yet (a new window waiting for one) goes where it was opened; the
  // scheme answers only what the program's pages ask, and the toolkit's resources are for none.
  const bool allowed =
      view_ != nullptr ? view_->navigation_requested(url, type, main_frame) : url.scheme() != QLatin1String("qrc");
  if (!allowed) return false;
  // The engine counts the scheme's pages as local content, as it does files: they load their
  // own files only while local content may read local addresses. Any other document, a file
  // above all, may not: it reads nothing but itself. The setting is taken when the document
  // is made, so the one now shown keeps what it had.
  if (main_frame) {
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls,
                             is_internal_scheme(url) || is_internal_https(url));
  }
  return true;
}

namespace {

// Counts a page dialog on the view for as long as it is shown.
struct DialogScope {
  // The count goes up here and down in the destructor, so it is restored on each way out of the
  // dialog. A page without a view shows its dialogs uncounted.
  explicit DialogScope(QtWebView* v) : view(v) {
    if (view != nullptr) view->page_dialog(1);
  }
  ~DialogScope() {
    if (view != nullptr) view->page_dialog(-1);
  }
  // A copy would count down a second time.
  DialogScope(const DialogScope&) = delete;
  DialogScope& operator=(const DialogScope&) = delete;
  QtWebView* view;
};

}  // namespace

void TalvoPage::javaScriptAlert(const QUrl& origin, const QString& message) {
  // The page's script stands still while the dialog is open. Counting it keeps heartbeat() from
  // taking that silence for a hang.
  DialogScope scope(view_);
  QWebEnginePage::javaScriptAlert(origin, message);
}

bool TalvoPage::javaScriptConfirm(const QUrl& origin, const QString& message) {
  DialogScope scope(view_);
  return QWebEnginePage::javaScriptConfirm(origin, message);
}

QStringList TalvoPage::chooseFiles(FileSelectionMode mode, const QStringList& old_files, const QStringList& mime_types) {
  DialogScope scope(view_);
  return QWebEnginePage::chooseFiles(mode, old_files, mime_types);
}

void TalvoPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                         const QString& source) {
  core::log::debug(kLog, "trang: {} ({}:{})", message.toStdString(), from_engine_text(QUrl(source)), line);
  if (view_ == nullptr) return;
  // Info is what remains for levels that are neither a warning nor an error.
  ConsoleLevel kind = ConsoleLevel::Info;
  if (level == WarningMessageLevel) kind = ConsoleLevel::Warning;
  if (level == ErrorMessageLevel) kind = ConsoleLevel::Error;
  view_->console_message({kind, message.toStdString(), from_engine_text(QUrl(source)), line});
}

bool TalvoPage::javaScriptPrompt(const QUrl&, const QString& message, const QString& suggested, QString* answer) {
  DialogScope scope(view_);
  QInputDialog dialog(QWebEngineView::forPage(this));
  dialog.setWindowTitle(title());
  dialog.setLabelText(message);
  // A page's message is text, never markup for the label to render.
  if (auto* label = dialog.findChild<QLabel*>()) label->setTextFormat(Qt::PlainText);
  dialog.setTextValue(suggested);
  // Cancelling returns false and leaves answer untouched, while accepting an empty field returns
  // true with an empty text. The page sees the first as null and the second as an empty string.
  if (dialog.exec() != QDialog::Accepted) return false;
  if (answer != nullptr) *answer = dialog.textValue();
  return true;
}

// ---- ViewWidget

ViewWidget::ViewWidget(QtWebView& owner, QWidget* parent) : QWebEngineView(parent), owner_(owner) {}

// Takes the widget out of its host without destroying it. It is hidden first because a widget
// without a parent is a window of its own; set_visible() then only records the wish until
// reparent() applies it.
void ViewWidget::detach_from_window() {
  hide();
  setParent(nullptr);
}

bool ViewWidget::event(QEvent* e) {
  // Input goes to child widgets that the engine creates, not to this one, so each is filtered as
  // it appears. At ChildAdded the child may still be under construction and not yet pass as a
  // QWidget, hence the second event. Installing the same filter twice counts once.
  if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished) {
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child())) child->installEventFilter(this);
  }
  return QWebEngineView::event(e);
}

bool ViewWidget::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (e->type() == QEvent::KeyRelease) {
      // The page did not see this key go down, so it must not see it come up either.
      if (std::erase(taken_keys_, key->key()) > 0) return true;
      return QWebEngineView::eventFilter(watched, e);
    }
    bool taken = false;
    // One press usually arrives twice, first as ShortcutOverride and then as KeyPress. The first
    // answer is reused, so the observer is asked once and the two events cannot disagree.
    if (e->type() == QEvent::KeyPress && override_decision_) {
      taken = *override_decision_;
    } else {
      taken = owner_.key_pressed(key_press_of(*key));
    }
    if (e->type() == QEvent::ShortcutOverride) {
      override_decision_ = taken;
      // Accepting the override makes Qt deliver the key as a plain KeyPress instead of running a
      // shortcut bound to it.
      if (taken) e->accept();
      return taken;
    }
    // The answer holds for one press only; the next press asks the observer again.
    override_decision_.reset();
    if (!taken) return QWebEngineView::eventFilter(watched, e);
    // A key held down repeats its press, but is listed once.
    if (std::ranges::find(taken_keys_, key->key()) == taken_keys_.end()) taken_keys_.push_back(key->key());
    return true;
  }
  if (e->type() == QEvent::FocusIn) {
    owner_.focused();
  } else if (e->type() == QEvent::Wheel && owner_.zoom_control()) {
    auto* wheel = static_cast<QWheelEvent*>(e);
    // A purely horizontal turn has y of 0 and gives no direction to zoom in, so it goes on to the
    // engine.
    if (wheel->modifiers() & Qt::ControlModifier && wheel->angleDelta().y() != 0) {
      owner_.wheel_zoom(wheel->angleDelta().y());
      // Consumed, so that the page does not also scroll or zoom on the same turn.
      return true;
    }
  }
  return QWebEngineView::eventFilter(watched, e);
}

// Does not call the base class, so the engine's menu appears only when context_menu_requested()
// decides to show it.
void ViewWidget::contextMenuEvent(QContextMenuEvent*) { owner_.context_menu_requested(); }

// New windows are answered through the newWindowRequested signal, handled in
// new_window_requested().
QWebEngineView* ViewWidget::createWindow(QWebEnginePage::WebWindowType) { return nullptr; }

// ---- QtWebView

struct QtWebView::CallScope {
  // A count and not a flag, because calls nest: wheel zooming enters set_zoom(), and create()
  // enters navigate(). Reports are posted until the outermost scope has ended.
  explicit CallScope(QtWebView& v) : view(v) { ++view.calls_; }
  ~CallScope() { --view.calls_; }
  QtWebView& view;
};

namespace {

// One tick a second, so a hang is noticed up to about a second after the limit below is passed.
constexpr int kBeatEveryMs = 1000;
constexpr std::int64_t kHangAfterMs = 5000;

// The steady clock does not jump when the system's time is set, which would otherwise look like a
// hang or hide one.
std::int64_t steady_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

template <class F>
void QtWebView::notify(F&& report) {
  // Outside the view's own calls the engine is the caller, and the observer can be told at once.
  if (calls_ == 0) {
    report();
    return;
  }
  // Posted to the event loop, so the observer does not run inside the command that caused the
  // report. The timer is bound to the widget and the token is tested too, as the view can be
  // destroyed before the report's turn comes.
  QTimer::singleShot(0, widget_.data(), [alive = std::weak_ptr<bool>(alive_), r = std::forward<F>(report)]() mutable {
    if (alive.lock()) r();
  });
}

QtWebView::QtWebView(std::shared_ptr<QtEnvironment> environment, WebViewOptions& o)
    : environment_(std::move(environment)),
      observer_(o.observer ? o.observer : std::make_shared<WebViewObserver>()),
      alive_(std::make_shared<bool>(true)),
      bounds_(o.bounds),
      visible_(o.visible),
      dev_tools_(o.dev_tools),
      default_context_menus_(o.default_context_menus),
      zoom_control_(o.zoom_control) {}

// Builds the view around a new page or the one in options.adopt. The steps are ordered so that the
// page has its scripts, filter and settings before its signals are connected and before anything
// is loaded.
Result<std::unique_ptr<WebView>> QtWebView::create(std::shared_ptr<QtEnvironment> environment, Window& window,
                                                   WebViewOptions options) {
  auto* host = dynamic_cast<QtWindow*>(&window);
  if (host == nullptr || host->widget() == nullptr) {
    // The view cannot be made, but the waiting page is already running: it gets a plain window
    // instead of vanishing.
    if (options.adopt) options.adopt->open_default();
    return fail("cửa sổ không còn");
  }
  std::unique_ptr<TalvoPage> page;
  if (options.adopt) {
    auto* pending = dynamic_cast<QtPendingNewWindow*>(options.adopt.get());
    if (pending == nullptr || pending->environment() != environment.get()) {
      // A page stays on the profile it was created with, so it cannot move to a view of another
      // environment.
      options.adopt->open_default();
      return fail("trang của cửa sổ mới thuộc môi trường khác");
    }
    page = pending->take_page();
    options.adopt.reset();
    // The pending object was used before, by another view or by open_default().
    if (!page) return fail("trang của cửa sổ mới đã được dùng");
  }
  std::unique_ptr<QtWebView> view(new QtWebView(environment, options));
  // From here until create() returns, reports that go through notify() are posted, so the caller
  // has the view in hand before they arrive. Declared after view, the scope also ends before a
  // failed view is destroyed.
  CallScope scope(*view);
  bool adopted = page != nullptr;
  if (!adopted) page = std::make_unique<TalvoPage>(*environment, nullptr);
  view->widget_ = new ViewWidget(*view, host->widget());
  view->page_ = page.release();
  // The widget owns the page from here on, so deleting the widget deletes both.
  view->page_->setParent(view->widget_);
  view->page_->set_view(view.get());
  QWebEngineSettings* settings = view->page_->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, options.script_windows);
  settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  // For an adopted page this replaces the scripts it was opened with. A document that already
  // exists keeps what ran in it; the new set applies to the documents that follow.
  view->page_->set_document_scripts(options.document_scripts, view->next_script_id_, &view->script_names_);
  if (!options.web_messages) view->page_->drop_message_channel();
  if (options.request_filter) {
    view->page_interceptor_ = std::make_unique<QtInterceptor>();
    view->page_interceptor_->interceptor = std::move(options.request_filter);
    // The page does not own the interceptor. The view keeps it alive, and its destructor takes it
    // off the page first.
    view->page_->setUrlRequestInterceptor(view->page_interceptor_.get());
  }
  if (const auto* beside = dynamic_cast<const QtWebView*>(options.renderer_of);
      beside != nullptr && !adopted && beside->environment_ == environment) {
    // Only remembered here: the first navigate() tries it once. An adopted page already has its
    // process, and one of another environment cannot be shared.
    view->share_from_ = beside->page_;
  }
  view->set_background(options.background);
  view->widget_->setPage(view->page_);
  view->connect_page();
  view->widget_->setGeometry(to_qt(options.bounds));
  view->widget_->setVisible(options.visible);
  if (adopted) {
    // An adopted page is already loading its own address, so options.url is not used for it.
    view->replay_state();
  } else if (!options.url.empty()) {
    // A refused address fails the whole creation, and the half-built view is destroyed on return.
    if (auto r = view->navigate(options.url); !r) return std::unexpected(r.error());
  }
  return std::unique_ptr<WebView>(std::move(view));
}

QtWebView::~QtWebView() {
  *alive_ = false;
  // Posted reports and script callbacks hold this token weakly. It goes before the teardown
  // starts, so that none of them reaches a view that is partly gone.
  alive_.reset();
  if (page_ != nullptr) {
    // Whatever the page still reports while it is destroyed must find no view to call.
    page_->set_view(nullptr);
    page_->setDevToolsPage(nullptr);
    // The page outlives this body's first steps, while the interceptor is a member of the view:
    // the page must let go of it first.
    if (page_interceptor_) page_->setUrlRequestInterceptor(nullptr);
  }
  dev_tools_view_.reset();
  // Takes the page with it, as its child. The host window may have deleted the widget earlier, in
  // which case the pointer is null and this does nothing.
  delete widget_.data();
}

void QtWebView::connect_page() {
  // The connections are bound to the widget, so they end with it and their captured this is not
  // used afterwards.
  ViewWidget* ctx = widget_.data();
  TalvoPage* page = page_;
  QObject::connect(page, &QWebEnginePage::loadingChanged, ctx, [this](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
      // A load that starts has a renderer again, even after a crash, so watching for hangs
      // resumes.
      renderer_gone_ = false;
      restart_heartbeat();
    }
    // The page's own handler for this signal ran first and stored the result, which is read here.
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus || !page_->last_completed()) return;
    NavigationCompleted nc = *page_->last_completed();
    notify([this, nc] { observer_->on_navigation_completed(nc); });
    // Unforced: a load that left back and forward as they were is not reported twice.
    history_maybe_changed(false);
  });
  QObject::connect(page, &QWebEnginePage::urlChanged, ctx, [this](const QUrl& url) {
    notify([this, u = from_engine_text(url)] { observer_->on_source_changed(u); });
    // Forced: the report follows each change of address, even when both answers stay the same.
    history_maybe_changed(true);
  });
  QObject::connect(page, &QWebEnginePage::titleChanged, ctx, [this](const QString&) {
    // The signal's own text is not used, because title() rewrites a title that is only an internal
    // address.
    notify([this, t = title()] { observer_->on_title_changed(t); });
  });
  QObject::connect(page, &QWebEnginePage::iconChanged, ctx, [this](const QIcon& icon) {
    notify([this, png = png_of(icon)]() mutable { observer_->on_favicon_changed(std::move(png)); });
  });
  QObject::connect(page, &QWebEnginePage::recentlyAudibleChanged, ctx,
                   [this](bool audible) { notify([this, audible] { observer_->on_audible_changed(audible); }); });
  QObject::connect(page, &QWebEnginePage::audioMutedChanged, ctx,
                   [this](bool muted) { notify([this, muted] { observer_->on_muted_changed(muted); }); });
  QObject::connect(page, &QWebEnginePage::fullScreenRequested, ctx, [this](QWebEngineFullScreenRequest request) {
    // Answered before the observer hears of it, so the report tells of a change already granted,
    // in either direction.
    request.accept();
    notify([this, on = request.toggleOn()] { observer_->on_fullscreen_changed(on); });
  });
  QObject::connect(page, &QWebEnginePage::newWindowRequested, ctx,
                   [this](QWebEngineNewWindowRequest& request) { new_window_requested(request); });
  QObject::connect(page, &QWebEnginePage::featurePermissionRequested, ctx,
                   [this](const QUrl& origin, QWebEnginePage::Feature f) { permission_requested(origin, f); });
  QObject::connect(page, &QWebEnginePage::certificateError, ctx, [this](const QWebEngineCertificateError& e) {
    // A report only: this handler neither accepts nor defers the certificate.
    CertificateError error{from_engine_text(e.url()), web_error_status_from_net_error(static_cast<int>(e.type())),
                           e.description().toStdString(), e.isOverridable()};
    notify([this, error] { observer_->on_certificate_error(error); });
  });
  QObject::connect(page, &QWebEnginePage::renderProcessTerminated, ctx,
                   [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                     ProcessFailed failure;
                     failure.exit_code = code;
                     switch (status) {
                       case QWebEnginePage::NormalTerminationStatus: failure.exit = ProcessExit::Normal; break;
                       case QWebEnginePage::AbnormalTerminationStatus: failure.exit = ProcessExit::Abnormal; break;
                       case QWebEnginePage::CrashedTerminationStatus: failure.exit = ProcessExit::Crashed; break;
                       case QWebEnginePage::KilledTerminationStatus: failure.exit = ProcessExit::Killed; break;
                     }
                     // Holds the heartbeat until the next load starts. A process that has ended
                     // cannot answer and must not be reported as hanging too.
                     renderer_gone_ = true;
                     restart_heartbeat();
                     notify([this, failure] { observer_->on_process_failed(failure); });
                   });
  QObject::connect(page, &QWebEnginePage::windowCloseRequested, ctx,
                   [this] { notify([this] { observer_->on_close_requested(); }); });
  QObject::connect(page, &QWebEnginePage::findTextFinished, ctx, [this](const QWebEngineFindTextResult& r) {
    FindResult result{r.numberOfMatches(), r.activeMatch()};
    notify([this, result] { observer_->on_find_result(result); });
  });
  QObject::connect(page, &QWebEnginePage::printRequested, ctx, [this] { print(); });
  auto* beat = new QTimer(ctx);
  QObject::connect(beat, &QTimer::timeout, ctx, [this] { heartbeat(); });
  beat->start(kBeatEveryMs);
}

// A reply to an earlier beat can still arrive after this. It carries the old generation and is
// ignored, so it cannot pass for the new document's answer.
void QtWebView::restart_heartbeat() {
  // Whatever was asked of the previous document or process is no longer awaited.
  ++beat_generation_;
  beat_sent_ms_.reset();
  hang_reported_ = false;
}

void QtWebView::heartbeat() {
  const std::int64_t now = steady_now_ms();
  const bool paused = renderer_gone_ || dialogs_ > 0 || printer_ || !widget_->isVisible() ||
                      page_->lifecycleState() != QWebEnginePage::LifecycleState::Active;
  // Time spent paused does not count. A beat sent at 0 on a page hidden from 2 s to 60 s is moved
  // to the last paused tick, so the 5 seconds start from about 60 s.
  if (paused) {
    // A hidden, frozen or dialog-holding page, or one without a renderer, does not answer and
    // is not hanging: the wait starts again once it is back.
    if (beat_sent_ms_) beat_sent_ms_ = now;
    return;
  }
  // No beat is out, so one is sent. The script does nothing but return, and its answer shows that
  // the renderer's main thread still runs.
  if (!beat_sent_ms_) {
    beat_sent_ms_ = now;
    page_->runJavaScript(QStringLiteral("1"), QWebEngineScript::ApplicationWorld,
                         [this, alive = std::weak_ptr<bool>(alive_), generation = beat_generation_](const QVariant&) {
                           // The token is tested first: if the view has gone, its generation must
                           // not be read.
                           if (!alive.lock() || generation != beat_generation_) return;
                           beat_sent_ms_.reset();
                           hang_reported_ = false;
                         });
    return;
  }
  // A hang is reported once. With a beat sent at 0 the ticks up to 4 s pass in silence and the one
  // at 5 s reports; an answer or a new load clears the flag.
  if (hang_reported_ || now - *beat_sent_ms_ < kHangAfterMs) return;
  hang_reported_ = true;
  ProcessFailed failure;
  failure.kind = ProcessFailureKind::RenderProcessUnresponsive;
  notify([this, failure] { observer_->on_process_failed(failure); });
}

// Runs from the event loop, after create() has given the caller the view.
void QtWebView::replay_state() {
  // What happened while the page waited for a view, told in the order the view would have.
  QTimer::singleShot(0, widget_.data(), [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    for (auto& m : page_->take_parked_messages()) observer_->on_message(m);
    observer_->on_source_changed(url());
    observer_->on_title_changed(title());
    history_maybe_changed(true);
    // While the page still loads nothing is told here, because the handlers of connect_page() will
    // report the end themselves.
    if (!page_->isLoading() && page_->last_completed()) observer_->on_navigation_completed(*page_->last_completed());
    for (auto& download : page_->take_held_downloads()) {
      // The flag marks the path as settled, since hold_download() accepted it; the observer can
      // still watch the download or cancel it.
      if (download) settle_download(download, true);
    }
  });
}

void QtWebView::history_maybe_changed(bool force) {
  std::pair<bool, bool> now{can_go_back(), can_go_forward()};
  // Without force the observer hears only of a change in one of the two answers.
  if (!force && last_history_ == now) return;
  last_history_ = now;
  notify([this, now] { observer_->on_history_changed(now.first, now.second); });
}

WindowId QtWebView::host_window() const {
  // 0 stands for no window, which is the case after detach_from_window().
  if (!widget_ || widget_->parentWidget() == nullptr) return 0;
  WindowWidget* w = window_widget_of(widget_.data());
  return w != nullptr ? w->id() : 0;
}

Result<void> QtWebView::reparent(Window& window) {
  auto* host = dynamic_cast<QtWindow*>(&window);
  if (host == nullptr || host->widget() == nullptr) return fail("cửa sổ không còn");
  CallScope scope(*this);
  widget_->setParent(host->widget());
  // Changing a widget's parent hides it, and the place was relative to the old window, so the
  // stored bounds and visibility are applied again.
  widget_->setGeometry(to_qt(bounds_));
  widget_->setVisible(visible_);
  return {};
}

void QtWebView::set_bounds(LogicalRect bounds) {
  bounds_ = bounds;
  CallScope scope(*this);
  widget_->setGeometry(to_qt(bounds));
}

void QtWebView::set_visible(bool visible) {
  visible_ = visible;
  CallScope scope(*this);
  // A detached widget would open as a window of its own. The wish is kept in visible_ and applied
  // by reparent().
  if (widget_->parentWidget() != nullptr) widget_->setVisible(visible);
}

void QtWebView::focus() {
  // The focus event can arrive before setFocus() returns; the scope makes focused() post its
  // report.
  CallScope scope(*this);
  widget_->setFocus(Qt::OtherFocusReason);
}

void QtWebView::bring_to_front() { widget_->raise(); }
void QtWebView::send_to_back() { widget_->lower(); }

void QtWebView::set_background(Colour c) { page_->setBackgroundColor(QColor(c.r, c.g, c.b, c.a)); }

Result<void> QtWebView::navigate(std::string_view url) {
  QUrl target = to_engine(url);
  // An address without a scheme counts as relative and is refused here, before any pending load is
  // disturbed.
  if (!target.isValid() || target.isRelative()) return fail(fmt::format("địa chỉ không hợp lệ: {}", url));
  CallScope scope(*this);
  // Waits begun for an earlier navigation compare this number and give up when it has moved on.
  ++navigations_;
  if (waiting_on_) waiting_on_->cancel_expected_window(page_);
  // Sharing is tried once, by the first navigation; exchange() clears the wish even if it comes to
  // nothing. The pointer is null when the other page has been destroyed meanwhile.
  if (QPointer<TalvoPage> from = std::exchange(share_from_, nullptr); from && load_beside(*from, target)) return {};
  page_->load(target);
  return {};
}

// Tries to get the target opened by another page of the same origin, so that both use one process.
// True means the navigation is taken care of, by that or by the fallback timer; false leaves the
// load to the caller.
bool QtWebView::load_beside(TalvoPage& from, const QUrl& target) {
  // Web pages never share: a program page's process would be theirs to attack.
  if (!is_internal_scheme(target) || from.view() == nullptr) return false;
  // The other page must show a finished document of the target's origin; otherwise its next
  // finished load is awaited.
  if (same_origin(from.committed_document(), target) && !from.isLoading()) {
    open_from(from, target);
  } else {
    QObject::connect(
        &from, &QWebEnginePage::loadFinished, widget_.data(),
        [this, from = QPointer<TalvoPage>(&from), target, generation = navigations_](bool) {
          // A newer navigation has replaced this one, or the page already has its document.
          if (generation != navigations_ || page_->opened_beside()) return;
          if (from && same_origin(from->committed_document(), target)) {
            open_from(*from, target);
          } else {
            load_unless_opened(target, generation);
          }
        },
        Qt::SingleShotConnection);
  }
  // Set in both cases. If neither the opening nor the other page's load has settled the matter
  // after 3000 ms, the page loads by itself.
  QTimer::singleShot(kBesideWaitMs, widget_.data(),
                     [this, target, generation = navigations_] { load_unless_opened(target, generation); });
  return true;
}

void QtWebView::open_from(TalvoPage& from, const QUrl& target) {
  // Remembered so that a later navigation can withdraw the expectation from that page.
  waiting_on_ = &from;
  // Must precede the script: the request it causes comes to the other page's view, which looks for
  // this entry in give_expected_window().
  from.expect_window(target, page_);
  // Written as a JSON array and read back with [0], so quotes and backslashes in the address reach
  // the script escaped.
  const QString json = QString::fromUtf8(QJsonDocument(QJsonArray{target.toString()}).toJson(QJsonDocument::Compact));
  // Run where the page's own scripts cannot see the window it gets.
  from.runJavaScript(QStringLiteral("!!window.open(%1[0], '_blank')").arg(json), QWebEngineScript::ApplicationWorld,
                     [alive = std::weak_ptr<bool>(alive_), opener = from.alive_token(), this, target,
                      generation = navigations_](const QVariant& opened) {
                       if (alive.expired()) return;
                       // The opener being torn down answers with nothing: it has no window to
                       // give and must not be asked to forget one.
                       if (opener.expired()) waiting_on_ = nullptr;
                       // A refused window.open() gives null, which !! turns into false; the page
                       // then loads at once instead of waiting for the timer.
                       if (!opened.toBool()) load_unless_opened(target, generation);
                     });
}

void QtWebView::fit_opened_page() {
  // The page opened into this view draws on a surface of its own, which learns its size when
  // the widget is next laid out; a hidden window (the popup layer's) is not, and the page
  // would lay itself out at 0 x 0 until first shown.
  for (QWidget* surface : widget_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QSize old = surface->size();
    surface->setGeometry(widget_->rect());
    // Qt holds back the resize event of a hidden widget until it is shown. Sending one by hand
    // tells the surface its size now.
    QResizeEvent resized(surface->size(), old);
    QCoreApplication::sendEvent(surface, &resized);
  }
}

void QtWebView::load_unless_opened(const QUrl& target, std::uint64_t generation) {
  // Several waits can end here for one navigation, and only the first finds its number still
  // current.
  if (generation != navigations_ || page_->opened_beside()) return;
  // If navigate() made the number 7, this makes it 8, and the timer that still holds 7 returns at
  // the check above. The page is loaded once.
  ++navigations_;
  if (waiting_on_) waiting_on_->cancel_expected_window(page_);
  CallScope scope(*this);
  page_->load(target);
}

void QtWebView::go_back() {
  // Signals the engine raises before the action returns are posted, so the observer is not called
  // from inside the caller's own command. The other actions below keep to the same rule.
  CallScope scope(*this);
  page_->triggerAction(QWebEnginePage::Back);
}

void QtWebView::go_forward() {
  CallScope scope(*this);
  page_->triggerAction(QWebEnginePage::Forward);
}

void QtWebView::reload() {
  CallScope scope(*this);
  page_->triggerAction(QWebEnginePage::Reload);
}

void QtWebView::reload_bypassing_cache() {
  CallScope scope(*this);
  page_->triggerAction(QWebEnginePage::ReloadAndBypassCache);
}

void QtWebView::stop() {
  CallScope scope(*this);
  page_->triggerAction(QWebEnginePage::Stop);
}

std::string QtWebView::url() const { return from_engine_text(page_->url()); }

// Empty while the shown document is not known, as during a navigation to another origin or on an
// error page; url() gives the page's address even then.
std::string QtWebView::committed_url() const {
  const QUrl document = page_->committed_document();
  return document.isEmpty() ? std::string() : from_engine_text(document);
}

std::string QtWebView::title() const {
  QString t = page_->title();
  // A page without a title is named by its address: show that in the core's form too.
  QUrl as_url(t);
  if (is_internal_scheme(as_url)) return from_engine_text(as_url);
  return t.toStdString();
}

bool QtWebView::can_go_back() const { return page_->history()->canGoBack(); }
bool QtWebView::can_go_forward() const { return page_->history()->canGoForward(); }

void QtWebView::execute_script(std::string_view source) {
  page_->runJavaScript(to_qt(source), QWebEngineScript::MainWorld);
}

// Runs in the page's own world, where it sees the page's variables and the page can change what it
// sees. done gets JSON text, or is not called at all if the view has gone.
void QtWebView::evaluate_script(std::string_view source, ScriptCallback done) {
  page_->runJavaScript(to_qt(source), QWebEngineScript::MainWorld,
                       [alive = std::weak_ptr<bool>(alive_), done = std::move(done)](const QVariant& v) {
                         if (alive.lock() && done) done(json_of(v));
                       });
}

// Works on the same document as the page's scripts but with separate variables, so the page cannot
// replace the functions it uses.
void QtWebView::evaluate_isolated_script(std::string_view source, ScriptCallback done) {
  page_->runJavaScript(to_qt(source), QWebEngineScript::ApplicationWorld,
                       [alive = std::weak_ptr<bool>(alive_), done = std::move(done)](const QVariant& v) {
                         if (alive.lock() && done) done(json_of(v));
                       });
}

// Takes effect from the next document on; the one now shown does not run it. The returned number
// is what remove_document_script() needs.
DocumentScriptId QtWebView::add_document_script(DocumentScript script) {
  DocumentScriptId id = next_script_id_++;
  QWebEngineScript s;
  s.setName(kDocScriptPrefix + QString::number(id));
  s.setInjectionPoint(QWebEngineScript::DocumentCreation);
  s.setWorldId(script.isolated ? QWebEngineScript::ApplicationWorld : QWebEngineScript::MainWorld);
  s.setRunsOnSubFrames(script.all_frames);
  s.setSourceCode(script_at_root(script.source));
  page_->scripts().insert(s);
  script_names_[id] = s.name();
  return id;
}

// Stops the script for later documents and does not undo what it did in the present one. An
// unknown or already removed number is ignored.
void QtWebView::remove_document_script(DocumentScriptId id) {
  auto it = script_names_.find(id);
  if (it == script_names_.end()) return;
  for (const QWebEngineScript& s : page_->scripts().find(it->second)) page_->scripts().remove(s);
  script_names_.erase(it);
}

void QtWebView::set_zoom(double factor) {
  CallScope scope(*this);
  page_->setZoomFactor(factor);
  // Read back from the page, not repeated from the argument, as the engine may not have taken the
  // factor. The scope makes this a posted report.
  notify([this, z = page_->zoomFactor()] { observer_->on_zoom_changed(z); });
}

double QtWebView::zoom() const { return page_->zoomFactor(); }

void QtWebView::wheel_zoom(int delta) {
  // Only the turn's direction counts, not its size: 1.0 goes to 1.1 or to about 0.91, and a step
  // up from 4.8 would be 5.28 and stops at 5.0.
  double z = std::clamp(page_->zoomFactor() * (delta > 0 ? 1.1 : 1 / 1.1), 0.25, 5.0);
  set_zoom(z);
}

void QtWebView::set_muted(bool muted) {
  CallScope scope(*this);
  page_->setAudioMuted(muted);
}

bool QtWebView::muted() const { return page_->isAudioMuted(); }
bool QtWebView::audible() const { return page_->recentlyAudible(); }

void QtWebView::capture_preview(CaptureCallback done) {
  auto alive = std::weak_ptr<bool>(alive_);
  // Moves done out of the enclosing call, so each use must be followed by a return. The refusal is
  // posted, which keeps the callback from running before capture_preview() has returned.
  auto refuse = [this, alive, &done](const char* why) {
    QTimer::singleShot(0, widget_.data(), [alive, done = std::move(done), why] {
      if (alive.lock() && done) done(fail(why));
    });
  };
  if (!widget_->isVisible() || page_->lifecycleState() != QWebEnginePage::LifecycleState::Active) {
    refuse("chỉ chụp được trang đang hiện");
    return;
  }
  // Widgets can be drawn only on the UI thread, so this part cannot move to the worker.
  QImage image = widget_->grab().toImage();
  if (image.isNull()) {
    refuse("không chụp được trang");
    return;
  }
  // Encoding is the slow part: it runs on a worker, the answer comes back on the UI thread.
  auto* watcher = new QFutureWatcher<QByteArray>(widget_.data());
  // The watcher belongs to the widget: if the view goes first, so does this handler, and done is
  // not called.
  QObject::connect(watcher, &QFutureWatcher<QByteArray>::finished, watcher, [watcher, alive, done = std::move(done)] {
    QByteArray jpeg = watcher->result();
    // Deleted later because its own signal is still being delivered.
    watcher->deleteLater();
    if (!alive.lock() || !done) return;
    if (jpeg.isEmpty()) {
      done(fail("không mã hoá được ảnh chụp"));
    } else {
      done(bytes_of(jpeg));
    }
  });
  // The worker owns its image and touches nothing of the view, so it can finish even after the
  // view has gone.
  watcher->setFuture(QtConcurrent::run([image = std::move(image)] {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may leave part of an image behind. Clearing it gives the finished handler one
    // sign of failure, an empty result.
    if (!image.save(&buffer, "JPG", 80)) out.clear();
    return out;
  }));
}

// Searches forward and ignores case unless told otherwise. The counts come later, through
// findTextFinished and on_find_result().
void QtWebView::find(std::string_view text, FindOptions options) {
  QWebEnginePage::FindFlags flags;
  if (options.backward) flags |= QWebEnginePage::FindBackward;
  if (options.case_sensitive) flags |= QWebEnginePage::FindCaseSensitively;
  page_->findText(to_qt(text), flags);
}

void QtWebView::stop_finding() { page_->findText(QString()); }

void QtWebView::open_dev_tools() {
  if (!dev_tools_) return;
  // Made on first use and kept: closing the window only hides it, and the next call shows the same
  // tools again.
  if (!dev_tools_view_) {
    dev_tools_view_ = std::make_unique<QWebEngineView>();
    auto* tools = new QWebEnginePage(environment_->profile(), dev_tools_view_.get());
    dev_tools_view_->setPage(tools);
    dev_tools_view_->setWindowTitle(QStringLiteral("DevTools"));
    dev_tools_view_->resize(1000, 700);
    // Ties the tools to this page; the destructor unties them before it deletes their window.
    page_->setDevToolsPage(tools);
  }
  dev_tools_view_->show();
  dev_tools_view_->raise();
  dev_tools_view_->activateWindow();
}

void QtWebView::print() {
  if (printer_) return;  // one print at a time
  // Stays a local until the dialog is accepted, so it outlives the dialog even if the view does
  // not.
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  std::weak_ptr<bool> alive = alive_;
  {
    // The dialog runs a nested loop; the view may be gone when it returns.
    QPrintDialog dialog(printer.get());
    // The token is tested before any member is touched, as this may no longer exist.
    if (dialog.exec() != QDialog::Accepted || alive.expired()) return;
  }
  // Printing goes on after print() returns, so the printer must stay alive until printFinished.
  // Until then it also keeps a second print out and pauses the heartbeat.
  printer_ = std::move(printer);
  QObject::connect(widget_.data(), &QWebEngineView::printFinished, widget_.data(), [this](bool) { printer_.reset(); },
                   Qt::SingleShotConnection);
  widget_->print(printer_.get());
}

Result<void> QtWebView::set_lifecycle(Lifecycle state) {
  using L = QWebEnginePage::LifecycleState;
  L wanted = state == Lifecycle::Frozen ? L::Frozen : state == Lifecycle::Discarded ? L::Discarded : L::Active;
  // A page on screen must stay active; the caller has to hide it first.
  if (wanted != L::Active && widget_->isVisible()) return fail("trang đang hiện thì không cho ngủ được");
  CallScope scope(*this);
  page_->setLifecycleState(wanted);
  // The engine's setter reports nothing, so a refused change shows only when the state is read
  // back.
  if (page_->lifecycleState() != wanted) return fail("công cụ web không đổi được trạng thái của trang");
  return {};
}

Lifecycle QtWebView::lifecycle() const {
  switch (page_->lifecycleState()) {
    case QWebEnginePage::LifecycleState::Frozen: return Lifecycle::Frozen;
    case QWebEnginePage::LifecycleState::Discarded: return Lifecycle::Discarded;
    default: return Lifecycle::Active;
  }
}

std::optional<std::int64_t> QtWebView::renderer_pid() const {
  qint64 pid = page_->renderProcessPid();
  // The engine gives 0 when the page has no renderer process.
  if (pid <= 0) return std::nullopt;
  return pid;
}

// ---- Reports that need an answer now

bool QtWebView::navigation_requested(const QUrl& url, QWebEnginePage::NavigationType type, bool main_frame) {
  NavigationStarting request{from_engine_text(url), navigation_kind_of(type), main_frame, committed_url()};
  // Asked directly and not through notify(): the engine waits for the answer, which the observer
  // leaves in the request. The document named there is the one the navigation would replace.
  observer_->on_navigation_starting(request);
  return !request.cancelled;
}

void QtWebView::message_received(PageMessage message) {
  notify([this, m = std::move(message)] { observer_->on_message(m); });
}

void QtWebView::address_dropped(std::string text) {
  notify([this, t = std::move(text)] { observer_->on_address_dropped(t); });
}

void QtWebView::console_message(ConsoleMessage message) {
  notify([this, m = std::move(message)] { observer_->on_console_message(m); });
}

void QtWebView::focused() {
  notify([this] { observer_->on_focused(); });
}

bool QtWebView::key_pressed(const KeyPress& key) {
  // Inside one of our own calls the observer cannot be asked: the page keeps the key.
  if (calls_ != 0 || key.key == 0) return false;
  return observer_->on_key_pressed(key);
}

void QtWebView::new_window_requested(QWebEngineNewWindowRequest& qt_request) {
  // Windows that open_from() asked for go straight to the waiting page, and the observer does not
  // hear of them.
  if (page_->give_expected_window(qt_request)) return;
  NewWindowRequested request;
  request.url = from_engine_text(qt_request.requestedUrl());
  request.document = committed_url();
  request.user_initiated = qt_request.isUserInitiated();
  switch (qt_request.destination()) {
    case QWebEngineNewWindowRequest::InNewTab: request.disposition = WindowDisposition::NewTab; break;
    case QWebEngineNewWindowRequest::InNewBackgroundTab: request.disposition = WindowDisposition::NewBackgroundTab; break;
    case QWebEngineNewWindowRequest::InNewDialog: request.disposition = WindowDisposition::Popup; break;
    default: request.disposition = WindowDisposition::NewWindow; break;
  }
  QRect geometry = qt_request.requestedGeometry();
  // A page that asked for no size gives an empty rectangle; requested_size is then left unset.
  if (geometry.width() > 0 && geometry.height() > 0) {
    request.requested_size = LogicalSize{double(geometry.width()), double(geometry.height())};
  }
  // A request can be turned into one page only; a second try gets null. The callback refers to
  // locals of this function and to the engine's request, so it is usable only during this call.
  bool used = false;
  auto call = request.defer_.arm([this, &qt_request, &used, url = request.url](std::vector<DocumentScript> first)
                                     -> std::unique_ptr<PendingNewWindow> {
    if (used) return nullptr;
    used = true;
    // The request must be answered now: the new page is made at once and waits, loading.
    auto page = std::make_unique<TalvoPage>(*environment_, nullptr);
    // A throwaway counter: create() replaces these scripts and numbers them anew when a view
    // adopts the page.
    std::uint64_t ids = 1;
    page->set_document_scripts(first, ids, nullptr);
    // After the scripts are set, because this starts the new page's first document. If the
    // observer does not defer, openIn() is not called and no window opens.
    qt_request.openIn(page.get());
    return std::make_unique<QtPendingNewWindow>(environment_, std::move(page), url);
  });
  observer_->on_new_window_requested(request);  // the Qt request ends with this call
}

void QtWebView::permission_requested(const QUrl& origin, QWebEnginePage::Feature feature) {
  PermissionRequested request;
  request.origin = origin_text(origin);
  request.kind = permission_kind_of(feature);
  // Set when the observer takes the question away to answer later; the pending object then
  // answers, or refuses when it is dropped.
  bool deferred = false;
  {
    auto call = request.defer_.arm([this, &deferred, origin, feature]() -> std::unique_ptr<PendingPermission> {
      deferred = true;
      return std::make_unique<QtPendingPermission>(page_, origin, feature);
    });
    observer_->on_permission_requested(request);
  }
  if (deferred) return;
  // An observer that neither defers nor decides has refused.
  page_->setFeaturePermission(origin, feature,
                              request.decision.value_or(false) ? QWebEnginePage::PermissionGrantedByUser
                                                               : QWebEnginePage::PermissionDeniedByUser);
}

void QtWebView::context_menu_requested() {
  QWebEngineContextMenuRequest* qt_request = widget_->lastContextMenuRequest();
  // There is nothing to build a menu from without the engine's description of the click.
  if (qt_request == nullptr) return;
  ContextMenuRequested request;
  request.position = LogicalPoint{double(qt_request->position().x()), double(qt_request->position().y())};
  ContextTarget& t = request.target;
  switch (qt_request->mediaType()) {
    case QWebEngineContextMenuRequest::MediaTypeImage: t.kind = ContextKind::Image; break;
    case QWebEngineContextMenuRequest::MediaTypeAudio: t.kind = ContextKind::Audio; break;
    case QWebEngineContextMenuRequest::MediaTypeVideo: t.kind = ContextKind::Video; break;
    // Media comes before selected text: a click on an image while text is selected gives Image.
    default: t.kind = qt_request->selectedText().isEmpty() ? ContextKind::Page : ContextKind::Selection; break;
  }
  t.page_url = url();
  // Stays empty when there is no link, and that emptiness is what hides the link items below.
  if (qt_request->linkUrl().isValid()) t.link_url = from_engine_text(qt_request->linkUrl());
  t.link_text = qt_request->linkText().toStdString();
  if (qt_request->mediaUrl().isValid()) t.source_url = from_engine_text(qt_request->mediaUrl());
  t.selection_text = qt_request->selectedText().toStdString();
  t.editable = qt_request->isContentEditable();
  const QStringList suggestions = t.editable ? qt_request->spellCheckerSuggestions() : QStringList();
  for (qsizetype i = 0; i < suggestions.size(); ++i) {
    // The third suggestion gets command 100002, which complete() turns back into index 2.
    request.items.push_back(ContextMenuItem{kSuggestionCommand + static_cast<int>(i), "spellcheckSuggestion",
                                            suggestions[i].toStdString(), true});
  }
  for (const StandardItem& item : kStandardItems) {
    bool applies = item.when == StandardItem::Always || (item.when == StandardItem::Link && !t.link_url.empty()) ||
                   (item.when == StandardItem::Image && t.kind == ContextKind::Image) ||
                   (item.when == StandardItem::Media && (t.kind == ContextKind::Audio || t.kind == ContextKind::Video)) ||
                   (item.when == StandardItem::Edit && t.editable) || (item.when == StandardItem::DevTools && dev_tools_);
    if (!applies) continue;
    QAction* action = page_->action(item.action);
    // The label is the action's text without the & that marks a keyboard mnemonic; the name serves
    // as label when there is no action.
    ContextMenuItem entry{static_cast<int>(item.action), item.name,
                          action != nullptr ? action->text().remove('&').toStdString() : item.name,
                          item_enabled(item, *qt_request, action)};
    entry.checked = item_checked(item, *qt_request);
    request.items.push_back(std::move(entry));
  }
  {
    // Keeps its own copy of the suggestions, so that the numbers still fit after the engine's
    // request has gone.
    auto call = request.defer_.arm([this, suggestions]() -> std::unique_ptr<PendingContextMenu> {
      return std::make_unique<QtPendingContextMenu>(page_, suggestions);
    });
    observer_->on_context_menu_requested(request);
  }
  // The built-in menu is shown only if the observer did not handle the request and the view's
  // options allow it.
  if (request.handled || !default_context_menus_) return;
  QMenu* menu = widget_->createStandardContextMenu();
  // popup() returns at once, so nothing here can delete the menu; it deletes itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(widget_->mapToGlobal(qt_request->position()));
}

void QtWebView::download_requested(QWebEngineDownloadRequest* download) { settle_download(download, false); }

// Asks the observer what to do with a download, new or held. A held one is already running on a
// fixed path, so it can be watched or cancelled but not moved or accepted again.
void QtWebView::settle_download(QWebEngineDownloadRequest* download, bool held) {
  DownloadStarting request;
  request.url = from_engine_text(download->url());
  request.document = committed_url();
  request.suggested_path = QDir(download->downloadDirectory()).filePath(download->downloadFileName()).toStdString();
  request.suggested_name = download->suggestedFileName().toStdString();
  request.path_fixed = held;
  request.mime_type = download->mimeType().toStdString();
  request.total_bytes = download->totalBytes();
  bool accepted = false;
  auto call = request.accept_.arm([download, held, &accepted](std::string path, std::shared_ptr<DownloadObserver> observer)
                                      -> std::unique_ptr<Download> {
    // A download has one handle; a second attempt gets null.
    if (accepted) return nullptr;
    accepted = true;
    // A held download was accepted where the engine proposed: its path can no longer change.
    if (!held) {
      QFileInfo file(QString::fromStdString(path));
      // The engine takes folder and name apart, and both must be set before accept().
      download->setDownloadDirectory(file.absolutePath());
      download->setDownloadFileName(file.fileName());
    }
    // Made before the download is accepted, so that it is in place when the transfer begins.
    auto handle = std::make_unique<QtDownload>(download, std::move(observer));
    if (!held) download->accept();
    return handle;
  });
  observer_->on_download_starting(request);
  // The observer took the download and holds its handle, so a cancelled flag set as well is not
  // looked at.
  if (accepted) return;
  if (request.cancelled) {
    download->cancel();
  } else if (!held) {
    // With no decision from the observer, the download goes to the place the engine proposed.
    download->accept();
  }
}

}  // namespace talvo_browser::platform::qt
