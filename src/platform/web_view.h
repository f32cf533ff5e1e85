#pragma once
// A web view: one page shown in a rectangle of a window's client area.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/geometry.h"
#include "platform/request.h"
#include "platform/web_view_events.h"
#include "platform/window_event.h"

namespace talvo_browser::platform {

class Window;
class WebView;

struct WebViewOptions {
  LogicalRect bounds;  // in the window's client area
  bool visible = true;
  Colour background{255, 255, 255, 255};  // shown before the page paints; alpha 0: see-through
  // First navigation; none when empty. Ignored when `adopt` is set (that page is loading).
  std::string url;
  std::vector<DocumentScript> document_scripts;
  bool dev_tools = true;
  bool default_context_menus = true;  // the engine's own menu when the observer leaves it
  bool zoom_control = true;           // Ctrl+wheel zooms the page
  bool script_windows = true;         // window.open reaches on_new_window_requested
  bool web_messages = true;           // false: the page gets no channel to post messages on
  std::shared_ptr<WebViewObserver> observer;
  // Sees every request of this view's page, after the environment's interceptor and only
  // when that one let the request through.
  RequestInterceptor request_filter;
  // Shows the page of a deferred new-window request instead of a new page; it must come from
  // the same environment as the view. When the view cannot be made, the engine shows that
  // page its own way (PendingNewWindow::open_default).
  std::unique_ptr<PendingNewWindow> adopt;
  // A view whose renderer process this view's first page shares where the engine allows it:
  // both views of one environment, and that view showing a document of the first page's own
  // origin (or about to). Such a page has no script reference to the other (no opener) and
  // its own message channel. Used for the program's own pages only: a web page given a
  // program page's process could reach it. It must outlive the call that makes this view.
  const WebView* renderer_of = nullptr;
};

enum class Lifecycle { Active, Frozen, Discarded };

struct FindOptions {
  bool backward = false;
  bool case_sensitive = false;
};

// The script's result as JSON text ("null" for undefined), or the error.
using ScriptCallback = std::function<void(Result<std::string>)>;
// JPEG bytes of the visible page.
using CaptureCallback = std::function<void(Result<std::vector<std::uint8_t>>)>;

using DocumentScriptId = std::uint64_t;

// Dropping the view closes its page. Callbacks given to it are never called after that.
class WebView {
 public:
  WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;
  virtual ~WebView() = default;

  // A number from 1, taken when the view is made and never given to another view in this
  // run: it stands for the view's main frame wherever frames are matched to processes.
  std::uint32_t frame_number() const { return frame_number_; }

  virtual WindowId host_window() const = 0;
  // Moves the view, page and script state intact, into another window (no reload).
  virtual Result<void> reparent(Window& window) = 0;

  virtual void set_bounds(LogicalRect bounds) = 0;
  virtual LogicalRect bounds() const = 0;
  virtual void set_visible(bool visible) = 0;
  virtual bool visible() const = 0;
  // Moves the keyboard focus into the page.
  virtual void focus() = 0;
  // Z-order among the window's web views.
  virtual void bring_to_front() = 0;
  virtual void send_to_back() = 0;
  virtual void set_background(Colour colour) = 0;

  virtual Result<void> navigate(std::string_view url) = 0;
  virtual void go_back() = 0;
  virtual void go_forward() = 0;
  virtual void reload() = 0;
  // Reloads with every resource fetched again, none from the cache.
  virtual void reload_bypassing_cache() = 0;
  virtual void stop() = 0;
  // The address the view shows: during a navigation the browser started, already the one it
  // goes to.
  virtual std::string url() const = 0;
  // The address of the document the engine has committed in the view and shows now. Empty
  // while the engine cannot tell which document that is (a navigation to another document is
  // under way), for the engine's own error page and before any document. What a view may do
  // as the program's own page is decided from this address alone.
  virtual std::string committed_url() const = 0;
  virtual std::string title() const = 0;
  virtual bool can_go_back() const = 0;
  virtual bool can_go_forward() const = 0;

  // Fire and forget.
  virtual void execute_script(std::string_view source) = 0;
  virtual void evaluate_script(std::string_view source, ScriptCallback done) = 0;
  // The same in the world of the isolated document scripts.
  virtual void evaluate_isolated_script(std::string_view source, ScriptCallback done) = 0;
  // Applies from the next document on.
  virtual DocumentScriptId add_document_script(DocumentScript script) = 0;
  virtual void remove_document_script(DocumentScriptId id) = 0;

  virtual void set_zoom(double factor) = 0;
  virtual double zoom() const = 0;
  virtual void set_muted(bool muted) = 0;
  virtual bool muted() const = 0;
  virtual bool audible() const = 0;

  // Only a shown page can be captured; the callback gets an error otherwise.
  virtual void capture_preview(CaptureCallback done) = 0;
  virtual void find(std::string_view text, FindOptions options) = 0;
  virtual void stop_finding() = 0;
  virtual void open_dev_tools() = 0;
  virtual void print() = 0;

  // Frozen and Discarded need a hidden view; showing the view makes it Active again.
  virtual Result<void> set_lifecycle(Lifecycle state) = 0;
  virtual Lifecycle lifecycle() const = 0;
  // The renderer's process id, while it has one.
  virtual std::optional<std::int64_t> renderer_pid() const = 0;

 private:
  std::uint32_t frame_number_;
};

}  // namespace talvo_browser::platform
