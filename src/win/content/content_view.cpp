/*
 * Makes the engine view of one tab and carries out what the program later asks of it. The record,
 * the request filter and the observer share one state object, through which navigate, reload,
 * go_back and go_forward mark the coming navigation as the user's before the engine starts it.
 * Calls that act on a record leave the engine alone when it has no view. Answers that come later,
 * such as pictures and probes, are posted as events carrying the tab's id. The tests for internal
 * pages rest on the address the engine committed.
 */
#include "win/content/content_view.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/json/value.h"
#include "core/json/writer.h"
#include "core/log/log.h"
#include "core/omnibox.h"
#include "core/text.h"
#include "win/content/context_menu.h"
#include "win/content/handlers.h"
#include "win/content/request_filter.h"

namespace talvo_browser::win::content {
namespace {

constexpr std::string_view kLog = "talvo_browser::win::content";

// Only these words reach a page as a media command; media_action drops the rest.
constexpr std::string_view kMediaActions[] = {"play", "pause", "toggle", "next", "prev", "seek", "seekBy"};

void mark_user(ContentView& view) {
  if (view.state) view.state->user_navigation = true;
}

// The action is written as a JSON string, so its quotes and escapes hold inside the script. A
// missing, infinite or NaN value becomes 0. The leading test makes the script do nothing in a page
// without the helper.
std::string media_script(std::string_view action, std::optional<double> value) {
  core::json::Writer w;
  w.string(action);
  const double v = value && std::isfinite(*value) ? *value : 0.0;
  return "window.__talvoMedia && window.__talvoMedia(" + w.text() + ", " + core::json::format_float(v) + ")";
}

}  // namespace

// Works byte by byte: "a.b/c" gives "talvo-a_b_c", and a letter of two UTF-8 bytes gives two
// underscores. An empty id gives "talvo-_".
std::string environment_name(std::string_view profile_id) {
  std::string safe;
  for (char c : profile_id) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    safe += plain ? c : '_';
  }
  if (safe.empty()) safe = "_";
  return "talvo-" + safe;
}

// Trust is given only to the address as the engine writes it: the parsed origin must be the
// internal one and the text must spell it exactly, so no other spelling (upper case, an explicit
// port, a trailing dot) of a look-alike can vouch for a sender.
bool is_internal_origin(std::string_view url) {
  constexpr std::string_view kOrigin = "https://talvo.localhost";
  if (!url.starts_with(kOrigin)) return false;
  // The host must end here. A longer host that merely begins with the same letters goes on with a
  // dot or a letter, and a port with a colon; all of them fail.
  if (url.size() > kOrigin.size() && url[kOrigin.size()] != '/' && url[kOrigin.size()] != '?' &&
      url[kOrigin.size()] != '#') {
    return false;
  }
  return core::omnibox::is_internal_url(url);
}

bool trusted_document(std::string_view committed) { return is_internal_origin(committed); }

bool shows_internal(const platform::WebView& view) { return trusted_document(view.committed_url()); }

bool shows_internal(const ContentView& view) { return view.web && shows_internal(*view.web); }

bool targets_internal(std::string_view url) {
  if (core::omnibox::leads_to_internal(url)) return true;
  // Without a colon, find gives npos and the scheme is the whole text, which the size test below
  // rejects: "qrc" alone is not a resource, "QRC:/x" is.
  std::string_view scheme = url.substr(0, url.find(':'));
  return scheme.size() < url.size() && core::text::equals_ignoring_ascii_case(scheme, "qrc");
}

// Everything the view needs from its start goes into the options before it is created; what needs
// a living view follows, and the first navigation comes last. A failed first navigation is only
// logged, and the view is still returned.
Result<ContentView> create_content_view(platform::Window& window, platform::WebEnvironment& environment,
                                        ContentViewRequest request, app::AppProxy proxy,
                                        std::shared_ptr<ContentShared> shared) {
  if (!shared) return fail("thiếu trạng thái dùng chung của các tab");
  ContentView view;
  view.id = request.tab_id;
  std::string folder = request.download_folder;
  if (folder.empty()) {
    const char* home = std::getenv("HOME");
    folder = std::string(home != nullptr ? home : "") + "/Downloads";
  }
  platform::WebViewOptions options;
  options.bounds = request.bounds;
  // Starts hidden, in step with the record's own flag, until show_view_at gives it a place.
  options.visible = false;
  if (!request.page_helper_script.empty()) {
    options.document_scripts.push_back({request.page_helper_script, false});
    // Goes in together with the page helper; the last flag puts it in the program's own script
    // world, where the context menu's probe reads what it noted.
    options.document_scripts.push_back({std::string(kContextPictureScript), false, true});
  }
  const bool gpc = shared->shield->get()->global_privacy_control;
  // Either reason is enough: a known engine version, or the privacy signal being on even without
  // one.
  if (!shared->brand_version.empty() || gpc) {
    options.document_scripts.push_back({brand_script(shared->brand_version, gpc), true});
  }
  options.request_filter = request_filter(view.state, shared);
  // The shared record is moved away here, so the filter above takes its copy first and nothing
  // below may use it.
  options.observer = content_observer(
      {request.tab_id, proxy, view.state, std::move(shared), request.is_private, std::move(folder), request.dialogs});
  // The first address goes through navigate so that it counts as the browser's own.
  auto web = environment.create_view(window, std::move(options));
  if (!web) return std::unexpected(web.error());
  view.web = std::move(*web);
  view.environment = &environment;
  view.frame_id = frame_id(*view.web);
  set_profile_prefs(*view.web, request.colour_scheme, request.tracking_prevention);
  set_autofill(*view.web, request.save_passwords && !request.is_private, request.autofill && !request.is_private);
  // Must come after the view is stored, since it does nothing without one, and before the first
  // navigation, since it marks only documents that start later.
  if (!request.scheme_script.empty()) set_scheme_script(view, std::move(request.scheme_script));
  if (!request.address.empty()) navigate(view, request.address);
  return view;
}

void navigate(ContentView& view, std::string_view url) {
  if (!view.web) return;
  mark_user(view);
  core::log::info(kLog, "tab {} mở địa chỉ", view.id);
  if (auto r = view.web->navigate(url); !r) {
    // No navigation will start to take the mark over. Left set, it would make the next one,
    // perhaps begun by the page, count as the user's.
    view.state->user_navigation = false;
    core::log::warn(kLog, "tab {} không mở được địa chỉ: {}", view.id, r.error().chain_form());
  }
}

void reload(ContentView& view) {
  if (!view.web) return;
  mark_user(view);
  view.web->reload();
}

void go_back(ContentView& view) {
  if (!view.web) return;
  mark_user(view);
  view.web->go_back();
}

void go_forward(ContentView& view) {
  if (!view.web) return;
  mark_user(view);
  view.web->go_forward();
}

void execute_script(ContentView& view, std::string_view script) {
  if (view.web) view.web->execute_script(script);
}

void print(ContentView& view) {
  if (view.web) view.web->print();
}

void show_view_at(ContentView& view, platform::LogicalRect rect) {
  if (!view.web) return;
  // Placed before it is shown, so it does not appear for a moment at its old bounds.
  view.web->set_bounds(rect);
  view.web->set_visible(true);
  view.visible = true;
}

void hide_view(ContentView& view) {
  if (view.web) view.web->set_visible(false);
  view.visible = false;
}

void set_muted(ContentView& view, bool muted) {
  if (view.web) view.web->set_muted(muted);
}

void source_changed_hook(ContentView& view, platform::Colour colour) {
  if (view.web) view.web->set_background(colour);
}

void capture_preview(ContentView& view, app::AppProxy proxy) {
  if (!view.web) return;
  // The callback keeps the tab's id and not the view, because the tab may be closed before the
  // picture is ready.
  view.web->capture_preview([proxy = std::move(proxy), id = view.id](Result<std::vector<std::uint8_t>> jpeg) {
    if (jpeg) (void)proxy.send(app::AppEvent{app::AppEvent::Thumbnail{std::move(*jpeg), id}});
  });
}

void probe_responsive(platform::WebView& view, std::uint64_t tab, app::AppProxy proxy) {
  // A script error posts nothing, just like a page that hangs; only the event tells that the page
  // answered.
  view.evaluate_script("1", [proxy = std::move(proxy), tab](Result<std::string> r) {
    if (r) (void)proxy.send(app::AppEvent{app::AppEvent::Responsive{tab}});
  });
}

// Parameters that are not a JSON object stop both methods, even a reload that needs none of them.
void call_devtools(ContentView& view, std::string_view method, std::string_view params_json) {
  if (!view.web || (method != "Runtime.evaluate" && method != "Page.reload")) return;
  auto params = core::json::parse(params_json);
  if (!params || !params->is_object()) return;
  if (method == "Page.reload") {
    auto ignore = params->find("ignoreCache");
    // Only a real boolean true goes past the cache; 1 or "true" gives an ordinary reload.
    if (ignore != params->end() && ignore->is_boolean() && ignore->get<bool>()) {
      view.web->reload_bypassing_cache();
    } else {
      view.web->reload();
    }
    return;
  }
  auto expression = params->find("expression");
  if (expression == params->end() || !expression->is_string()) return;
  view.web->execute_script(expression->get<std::string>());
}

void media_action(ContentView& view, std::string_view action, std::optional<double> value) {
  if (!view.web) return;
  for (std::string_view a : kMediaActions) {
    if (a == action) {
      view.web->execute_script(media_script(action, value));
      return;
    }
  }
}

void probe_largest_video(ContentView& view, std::string_view action, std::optional<double> value) {
  media_action(view, action, value);
}

std::uint32_t frame_id(const platform::WebView& view) { return view.frame_number(); }

bool set_clipboard_text(platform::Desktop& desktop, std::string_view text) { return desktop.set_clipboard_text(text); }

void set_scheme_script(ContentView& view, std::string source) {
  if (!view.web) return;
  // The old script goes first, or new documents would run both. The new id is kept for the next
  // replacement.
  if (view.scheme_script) view.web->remove_document_script(*view.scheme_script);
  // In the program's own world: the page's scripts cannot reach it.
  view.scheme_script = view.web->add_document_script({std::move(source), false, true});
}

void set_profile_prefs(platform::WebView&, core::settings::Theme, core::settings::TrackingPrevention) {}
void set_autofill(platform::WebView&, bool, bool) {}

}  // namespace talvo_browser::win::content
