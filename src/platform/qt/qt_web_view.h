#pragma once
// Web views on QWebEngineView and QWebEnginePage.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/web_view.h"

class QPrinter;
class QWebChannel;
class QWebEngineDownloadRequest;

namespace talvo_browser::platform::qt {

class QtEnvironment;
class QtInterceptor;
class QtWebView;

// Takes the messages of window.ipc.postMessage off the page's web channel.
class PageBridge final : public QObject {
  Q_OBJECT

 public:
  explicit PageBridge(class TalvoPage& page);
  Q_INVOKABLE void post(const QString& text, const QString& href);
  // The uri-list of a drop that the page's document took (see the channel's script).
  Q_INVOKABLE void dropped(const QString& text, const QString& href);

 private:
  TalvoPage& page_;
};

// A page that reports to the view showing it; while it waits for one (a deferred new
// window), it lets its navigations go and keeps the messages it posts.
class TalvoPage final : public QWebEnginePage {
 public:
  TalvoPage(QtEnvironment& environment, QObject* parent);
  ~TalvoPage() override;

  QtWebView* view() const { return view_; }
  void set_view(QtWebView* view);
  // From the next document on, the page has no channel to post messages on.
  void drop_message_channel();
  std::vector<PageMessage> take_parked_messages() { return std::move(parked_messages_); }
  // A download the page started before a view showed it (a link opening a new tab): the
  // engine cancels a request left unanswered, so it is accepted where the engine proposed
  // and handed to the view that comes; a page that never gets one cancels it.
  void hold_download(QWebEngineDownloadRequest* download);
  std::vector<QPointer<QWebEngineDownloadRequest>> take_held_downloads() { return std::move(held_downloads_); }
  const std::optional<NavigationCompleted>& last_completed() const { return last_completed_; }

  // Where the origin check happens: see PageBridge::post.
  void receive_message(const QString& text, const QUrl& claimed);
  // A drop counts only from a document of the program's scheme that is still the one shown.
  void receive_drop(const QString& text, const QUrl& claimed);
  // The history's current entry: the last committed document, or the entry a pending back or
  // forward navigation goes to.
  QUrl current_entry_url() const;
  // The document the engine has committed and shows, empty when that cannot be told: see
  // WebView::committed_url.
  QUrl committed_document() const;
  // What a drop on the document does: the engine's navigation on web documents, and nothing
  // of the engine's own on the program's, whose drops are reported (receive_drop).
  void follow_document(const QUrl& url);

  // The window this page's script is about to open for another page of the profile: the
  // engine's request for it is answered with that page (in this page's renderer) and never
  // reported. A request for any other address, or after the wait is cancelled, goes its
  // usual way.
  void expect_window(const QUrl& url, TalvoPage* into);
  void cancel_expected_window(const TalvoPage* into);
  bool give_expected_window(QWebEngineNewWindowRequest& request);
  // The page was opened that way: it shares the renderer of the page that opened it.
  bool opened_beside() const { return opened_beside_; }
  // Expires as this page's own destructor runs, before the engine's page is torn down (which
  // still answers the page's pending script calls).
  std::weak_ptr<bool> alive_token() const { return alive_; }

  // Replaces the scripts the core gave (the message channel's script stays first).
  void set_document_scripts(const std::vector<DocumentScript>& scripts, std::uint64_t& next_id,
                            std::map<std::uint64_t, QString>* names);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override;
  // The page's own dialogs hold its script: the hang check waits while one is shown.
  void javaScriptAlert(const QUrl& origin, const QString& message) override;
  bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
  QStringList chooseFiles(FileSelectionMode mode, const QStringList& old_files, const QStringList& mime_types) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
  // The engine's own prompt shows the suggested answer HTML-escaped ("&" as "&amp;"), so an
  // answer taken as offered would come back changed: this one offers the text as it is.
  bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& suggested,
                        QString* answer) override;

 private:
  QtWebView* view_ = nullptr;
  std::vector<PageMessage> parked_messages_;
  std::vector<QPointer<QWebEngineDownloadRequest>> held_downloads_;
  std::optional<NavigationCompleted> last_completed_;
  struct ExpectedWindow {
    QUrl url;
    QPointer<TalvoPage> into;
  };
  std::vector<ExpectedWindow> expected_;
  bool opened_beside_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The history entry under which the engine shows its error page, until the next load.
  struct ErrorEntry {
    int index = 0;
    QUrl url;
  };
  std::optional<ErrorEntry> error_page_;
};

// The widget; a child of the window's WindowWidget.
class ViewWidget final : public QWebEngineView {
 public:
  ViewWidget(QtWebView& owner, QWidget* parent);
  void detach_from_window();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;

 private:
  QtWebView& owner_;
  // The keys taken from the page: their releases are taken too. The decision made on a key's
  // shortcut-override event holds for the press that follows it.
  std::vector<int> taken_keys_;
  std::optional<bool> override_decision_;
};

class QtWebView final : public WebView {
 public:
  static Result<std::unique_ptr<WebView>> create(std::shared_ptr<QtEnvironment> environment, Window& window,
                                                 WebViewOptions options);
  ~QtWebView() override;

  WindowId host_window() const override;
  Result<void> reparent(Window& window) override;
  void set_bounds(LogicalRect bounds) override;
  LogicalRect bounds() const override { return bounds_; }
  void set_visible(bool visible) override;
  bool visible() const override { return visible_; }
  void focus() override;
  void bring_to_front() override;
  void send_to_back() override;
  void set_background(Colour colour) override;
  Result<void> navigate(std::string_view url) override;
  void go_back() override;
  void go_forward() override;
  void reload() override;
  void reload_bypassing_cache() override;
  void stop() override;
  std::string url() const override;
  std::string committed_url() const override;
  std::string title() const override;
  bool can_go_back() const override;
  bool can_go_forward() const override;
  void execute_script(std::string_view source) override;
  void evaluate_script(std::string_view source, ScriptCallback done) override;
  void evaluate_isolated_script(std::string_view source, ScriptCallback done) override;
  DocumentScriptId add_document_script(DocumentScript script) override;
  void remove_document_script(DocumentScriptId id) override;
  void set_zoom(double factor) override;
  double zoom() const override;
  void set_muted(bool muted) override;
  bool muted() const override;
  bool audible() const override;
  void capture_preview(CaptureCallback done) override;
  void find(std::string_view text, FindOptions options) override;
  void stop_finding() override;
  void open_dev_tools() override;
  void print() override;
  Result<void> set_lifecycle(Lifecycle state) override;
  Lifecycle lifecycle() const override;
  std::optional<std::int64_t> renderer_pid() const override;

  // ---- From the page and the widget.
  bool navigation_requested(const QUrl& url, QWebEnginePage::NavigationType type, bool main_frame);
  void message_received(PageMessage message);
  void address_dropped(std::string text);
  void console_message(ConsoleMessage message);
  void context_menu_requested();
  void focused();
  // True when the observer takes the key from the page.
  bool key_pressed(const KeyPress& key);
  void wheel_zoom(int delta);
  void download_requested(QWebEngineDownloadRequest* download);
  bool zoom_control() const { return zoom_control_; }
  // Once a page opened beside another has loaded into this view.
  void fit_opened_page();
  // A dialog of the page opens (+1) or closes (-1).
  void page_dialog(int change) { dialogs_ += change; }

 private:
  QtWebView(std::shared_ptr<QtEnvironment> environment, WebViewOptions& options);
  void connect_page();
  void replay_state();
  // Offers the download to the observer; a held one (its page accepted it before this view
  // showed the page) keeps the engine's path.
  void settle_download(QWebEngineDownloadRequest* download, bool held);
  // Reports go to the observer at once, except while one of our own calls runs (Qt reports
  // some changes synchronously): then they wait for the next turn of the loop.
  template <class F>
  void notify(F&& report);
  void history_maybe_changed(bool force);
  void new_window_requested(QWebEngineNewWindowRequest& request);
  // The first page of a view made with renderer_of: opened by that view's page once it shows a
  // document of the target's origin; loaded the usual way when that cannot be, or takes long.
  bool load_beside(TalvoPage& from, const QUrl& target);
  void open_from(TalvoPage& from, const QUrl& target);
  void load_unless_opened(const QUrl& target, std::uint64_t generation);
  void permission_requested(const QUrl& origin, QWebEnginePage::Feature feature);
  // The hang check: while the page is shown, active and shows no dialog, a trivial script
  // every second; one left unanswered for 5 s reports the page as not answering, once a hang.
  void heartbeat();
  void restart_heartbeat();

  struct CallScope;

  std::shared_ptr<QtEnvironment> environment_;
  std::shared_ptr<WebViewObserver> observer_;
  std::shared_ptr<bool> alive_;
  QPointer<ViewWidget> widget_;
  TalvoPage* page_ = nullptr;  // owned by widget_
  LogicalRect bounds_;
  bool visible_ = true;
  bool dev_tools_ = true;
  bool default_context_menus_ = true;
  bool zoom_control_ = true;
  int calls_ = 0;
  QPointer<TalvoPage> share_from_;  // until the first navigation
  QPointer<TalvoPage> waiting_on_;  // the page asked to open this view's page
  std::uint64_t navigations_ = 0;   // a share still pending gives way to a later navigation
  bool renderer_gone_ = false;  // until the next load starts
  std::optional<std::pair<bool, bool>> last_history_;
  std::map<std::uint64_t, QString> script_names_;
  std::uint64_t next_script_id_ = 1;
  std::unique_ptr<QWebEngineView> dev_tools_view_;
  std::unique_ptr<QPrinter> printer_;
  // The view's own request filter; outlives the page, which the destructor deletes first.
  std::unique_ptr<QtInterceptor> page_interceptor_;
  int dialogs_ = 0;
  std::uint64_t beat_generation_ = 0;
  std::optional<std::int64_t> beat_sent_ms_;  // the unanswered beat, on the steady clock
  bool hang_reported_ = false;
};

}  // namespace talvo_browser::platform::qt
