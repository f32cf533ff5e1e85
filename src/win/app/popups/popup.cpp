/*
 * Runs the popup from request to disappearance. show_popup records the kind, anchor and data under
 * a new sequence number and has the page render them; the window appears only when place_popup
 * gets a size for that number, from the page or from the size cache. place_popup_rect does the
 * geometry without touching any state. Hiding marks the popup closed at once, while the window
 * itself may stay for the fade-out until popup_hide_due takes it away.
 */
#include "win/app/popups/popup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/ipc/scripts.h"
#include "core/json/writer.h"
#include "core/log/log.h"
#include "core/log/recent_actions.h"
#include "win/app/chrome/chrome_windows.h"
#include "win/app/chrome/layout.h"
#include "win/state/fwd.h"
#include "win/app/chrome/messages.h"
#include "win/content/context_menu.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

// These distances are logical pixels of the main window; the margin is kept to the edges of its
// client area.
constexpr double kMargin = 6;
constexpr double kBelowGap = 6;
constexpr double kSideGap = 8;
constexpr double kMinSide = 10;
constexpr std::string_view kClearScript = "window.__popupClear && window.__popupClear();";

// Also applied to products, since two finite factors can still overflow to infinity.
double fin(double v) { return std::isfinite(v) ? v : 0; }

// Only these kinds keep their last size, so that menus appear at once on the next opening.
bool size_cached(std::string_view kind) { return kind == "menu" || kind == "profiles"; }

// A value that cannot be written becomes the word null, so the script around it still parses.
std::string json_or_null(const core::json::Value& v) {
  Result<std::string> text = core::json::to_compact(v);
  return text ? std::move(*text) : std::string("null");
}

// The words the page knows for its data-place attribute; "below-center" and unknown placements
// become "below".
std::string_view place_word(std::string_view placement) {
  if (placement == "right" || placement == "above" || placement == "point") return placement;
  if (placement == "below-end") return "end";
  return "below";
}

// Adds in 64 bits and clamps, so an origin near the 32-bit limit cannot overflow: 2147483000 +
// 1000 gives 2147483647.
std::int32_t offset(std::int32_t origin, double value) {
  const std::int64_t sum = std::int64_t{origin} + round_to_i32(value);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

void run_in_popup(AppState& app, std::string_view script) {
  if (app.window.popup_view) app.window.popup_view->execute_script(script);
}

// A page context menu shown in the popup is answered with no command once the popup goes.
void finish_context_popup(AppState& app, std::string_view kind) {
  if (kind == "context") drop_context_menu(app);
}

}  // namespace

// Works in logical pixels inside the client area and converts to the screen at the end. With a
// 1000x700 client, scale and popup scale 1.5, zoom 1, an anchor at 900,50 of 80x30 and a reported
// 300x200, "below" gives x 900, y 86; x is pulled back to 694, and the window goes to origin +
// (1041, 129), 450x300 physical pixels.
PopupPlace place_popup_rect(const PopupGeometry& g) {
  const double cw = fin(g.client.width);
  const double ch = fin(g.client.height);
  const double sf = fin(g.scale);
  const double z = fin(g.shell_zoom);
  const double r = sf > 0 ? fin(g.popup_scale) / sf : 0;
  // The page's own zoom against the window's scale. A ratio outside 0.75 to 2.5, or within 3% of
  // 1, counts as 1; 1.875 over 1.5 gives 1.25, so a reported width of 300 becomes 375.
  const double m = r >= 0.75 && r <= 2.5 && std::abs(r - 1) >= 0.03 ? r : 1;

  const double ax = fin(fin(g.anchor.x) * z);
  const double ay = fin(fin(g.anchor.y) * z);
  const double aw = fin(fin(g.anchor.width) * z);
  const double ah = fin(fin(g.anchor.height) * z);
  // The minimum is applied last and wins over the margins: a client 15 wide leaves 3, and the
  // popup still gets 10.
  const double w = std::max(std::min(fin(fin(g.reported.width) * m), cw - 2 * kMargin), kMinSide);
  const double h = std::max(std::min(fin(fin(g.reported.height) * m), ch - 2 * kMargin), kMinSide);

  const std::string_view p = g.placement;
  double x = ax;
  double y = ay + ah + kBelowGap;
  if (p == "below-end") {
    x = ax + aw - w;
  } else if (p == "below-center") {
    x = ax + aw * 0.5 - w * 0.5;
  } else if (p == "above") {
    y = ay - h - kBelowGap;
  } else if (p == "right") {
    // Goes to the anchor's left when the right side lacks room: with a client 1000 wide, an anchor
    // from 700 to 800 and a width of 250, the right edge would be 1058, past 994, so x becomes
    // 442.
    x = ax + aw + kSideGap + w > cw - kMargin ? ax - w - kSideGap : ax + aw + kSideGap;
    y = ay;
  } else if (p == "point") {
    x = ax + w > cw - kMargin ? ax - w : ax + 1;
    y = ay + h > ch - kMargin ? ay - h : ay + 1;
  }
  // Too low, a "right" popup slides up beside its anchor, while the others move above it. With
  // height 700, an anchor at 600 and a popup 200 high, y becomes 394.
  if (y + h > ch - kMargin) y = p == "right" ? ch - kMargin - h : std::max(ay - h - kBelowGap, kMargin);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  x = std::clamp(x, kMargin, std::max(cw - w - kMargin, kMargin));
  y = std::max(y, kMargin);

  PopupPlace out;
  out.zoom = m;
  out.screen = {offset(g.origin.x, x * sf), offset(g.origin.y, y * sf), round_to_i32(w * sf), round_to_i32(h * sf)};
  return out;
}

void load_popup_page(BrowserWindow& w) {
  if (!w.popup_page_waiting || !w.popup_view) return;
  // Cleared before the call, so the page is asked for once even when the navigation fails.
  w.popup_page_waiting = false;
  if (Result<void> r = w.popup_view->navigate(kPopupUrl); !r) {
    core::log::error(kLogTarget, "không mở được trang popup: {}", r.error().chain_form());
  }
}

void show_popup(AppState& app, std::string_view kind, platform::LogicalRect anchor, core::json::Value data, bool focus,
                std::string_view placement) {
  BrowserWindow& w = app.window;
  // Asked for before start-up let its page load: it loads now and renders once it is ready.
  load_popup_page(w);
  // The held request belongs to the context popup being replaced; a new context popup has
  // already set up its own.
  if (w.popup.open && kind != "context") finish_context_popup(app, w.popup_kind);
  // Cancels the fade-out of an earlier popup, whose deadline would otherwise hide this one.
  w.popup_hide_at.reset();
  ++w.popup.sequence;
  w.popup.open = true;
  w.popup_kind = std::string(kind);
  w.popup.anchor = anchor;
  w.popup.focus = focus;
  w.popup_placement = std::string(placement);
  w.popup_data = std::move(data);
  render_popup(app);
  if (size_cached(kind)) {
    // A remembered size places the popup without waiting for the page; the page's own report for
    // the same sequence then corrects it.
    if (auto size = app.popup_sizes.find(w.popup_kind); size != app.popup_sizes.end()) {
      place_popup(app, w.popup.sequence, size->second.width, size->second.height);
    }
  }
}

// The attributes are set before the render call, so the page draws with them in place. Kind and
// data go in as JSON text, and a page that has not defined its function yet skips the call.
void render_popup(AppState& app) {
  const BrowserWindow& w = app.window;
  run_in_popup(app, fmt::format("document.documentElement.dataset.os='{}';document.documentElement.dataset.motion='{}';"
                                "document.documentElement.dataset.place='{}';"
                                "window.__popupRender && window.__popupRender({}, {}, {});",
                                app.windows11 ? "win11" : "win10", app.settings.motion ? "on" : "off",
                                place_word(w.popup_placement), w.popup.sequence,
                                json_or_null(core::json::Value(w.popup_kind)), json_or_null(w.popup_data)));
}

void place_popup(AppState& app, std::uint64_t sequence, double width, double height) {
  BrowserWindow& w = app.window;
  if (!w.popup.open || sequence != w.popup.sequence) return;
  // Remembered before the window check and for the whole program, so another window's menu can use
  // it too.
  if (size_cached(w.popup_kind)) app.popup_sizes[w.popup_kind] = {width, height};
  if (!w.main_window || !w.popup_window) return;

  PopupGeometry g;
  g.client = client_size(app);
  g.scale = w.main_window->scale_factor();
  g.shell_zoom = w.shell_zoom;
  g.popup_scale = w.popup_scale;
  g.anchor = w.popup.anchor;
  g.placement = w.popup_placement;
  g.reported = {width, height};
  g.origin = w.main_window->client_origin();
  const PopupPlace place = place_popup_rect(g);
  const platform::PhysicalRect& s = place.screen;
  core::ipc::record_action(fmt::format("popup {} {}x{} @{},{} s={:.2f} fa={:.2f} fp={:.2f}", w.popup_kind, s.width,
                                       s.height, s.x, s.y, fin(g.scale), fin(g.shell_zoom), place.zoom));

  w.popup_window->set_client_rect(s);
  // The page fills its window: without this it keeps the size it was made with.
  if (w.popup_view) {
    // The view's bounds are in the popup window's logical pixels, so its own scale counts here,
    // not the main window's: 450 physical pixels at 1.5 are 300.
    const double ps = w.popup_window->scale_factor() > 0 ? w.popup_window->scale_factor() : 1.0;
    w.popup_view->set_bounds({0, 0, s.width / ps, s.height / ps});
  }
  w.popup_window->show();
  w.popup_window->raise();
  if (w.popup.focus) (void)w.popup_window->focus();
  // Only the first placement sets the time; later size reports, or a popup that replaces an open
  // one, keep it.
  if (!w.popup.shown) w.popup.shown_at = app.clock.monotonic();
  w.popup.shown = true;
  run_in_popup(app, fmt::format("window.__popupPlaced && window.__popupPlaced({});", w.popup.sequence));
  if (w.popup.focus && w.popup_view) w.popup_view->focus();
}

void update_popup(AppState& app, core::json::Value data) {
  BrowserWindow& w = app.window;
  if (!w.popup.open) return;
  // Built before the data is moved away. The sequence stays the same, so size reports for this
  // popup are still accepted.
  const std::string script =
      fmt::format("window.__popupUpdate && window.__popupUpdate({}, {});", w.popup.sequence, json_or_null(data));
  w.popup_data = std::move(data);
  run_in_popup(app, script);
}

void hide_popup(AppState& app) {
  BrowserWindow& w = app.window;
  if (!w.popup.open) return;
  // A quick-view window is watched for lost foreground even without a popup, so its check stays.
  if (w.window_kind != WindowKind::Peek) w.foreground_check_at.reset();
  const std::string kind = std::exchange(w.popup_kind, std::string());
  finish_context_popup(app, kind);
  // Read before the flags below are cleared: a popup that never appeared has nothing to fade.
  const bool fade = app.settings.motion && w.popup.shown && kind != "suggest";
  w.popup.open = false;
  w.popup.shown = false;
  ++w.popup.sequence;
  w.popup_for_tab.reset();
  if (fade && !app.quit) {
    run_in_popup(app, "window.__popupLeave && window.__popupLeave();");
    const Instant at = app.clock.monotonic() + kPopupFadeOut;
    w.popup_hide_at = at;
    // Brings the next wake-up forward, or the loop could sleep past the end of the fade.
    w.wake_at = std::min(w.wake_at, at);
  } else {
    w.popup_hide_at.reset();
    if (w.popup_window) w.popup_window->hide();
    run_in_popup(app, kClearScript);
  }
  // The shell hears of the closing now, even while the window is still fading.
  send_to_shell(app, core::json::Value{{"kind", kind}, {"type", "popupClosed"}});
}

void close_popup(AppState& app, std::string_view reason) {
  if (!app.window.popup.open) return;
  core::log::info(kLogTarget, "đóng popup {}: {}", app.window.popup_kind, reason);
  hide_popup(app);
}

// Acts on the window it is given, which need not be the current one. The page is emptied after the
// window is hidden, so the content is not seen vanishing.
void popup_hide_due(BrowserWindow& w, Instant now) {
  if (!w.popup_hide_at || *w.popup_hide_at > now) return;
  w.popup_hide_at.reset();
  if (w.popup_window) w.popup_window->hide();
  if (w.popup_view) w.popup_view->execute_script(kClearScript);
}

void drop_context_menu(AppState& app) {
  if (!app.context_menu) return;
  // The key is copied and the menu let go before the answer, so a call that comes back here finds
  // nothing held and the request is answered once.
  const std::uint64_t key = app.context_menu->request;
  app.context_menu.reset();
  content::finish_context_menu(key, std::nullopt);
}

}  // namespace talvo_browser::win::app
