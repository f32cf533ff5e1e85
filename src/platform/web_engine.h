#pragma once
// The web engine: environments (one per browser profile, each with its own data folder), the
// program's `talvo` scheme, request interception and the runtime check.
//
// The program's own pages live at the internal origin https://talvo.localhost as the core sees
// it. The engine serves that origin from the `talvo` scheme (talvo://localhost): the backend
// translates addresses both ways at its boundary, and any request for the https form is sent
// to the scheme, so no web server can ever be that origin.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "platform/request.h"
#include "platform/web_view.h"

namespace talvo_browser::platform {

class Window;

inline constexpr std::string_view kInternalOrigin = "https://talvo.localhost";
inline constexpr std::string_view kSchemeName = "talvo";

// ---- The `talvo` scheme, answered by the core.

struct SchemeRequest {
  std::string url;    // as the core sees it: https://talvo.localhost/... for the localhost host
  std::string host;   // "localhost" for the program's own views
  std::string path;   // "/shell", "/ui/shell.css", ...
  std::string query;  // without the "?"
  std::string method;
  // Origin of the document that asked (the internal origin in its https form for the
  // program's own pages); empty for a navigation the browser itself starts.
  std::string initiator;
  std::string environment;  // the name of the environment whose page asked
};

struct SchemeResponse {
  std::string mime_type;  // "text/html; charset=utf-8", "image/png", ...
  // Valid while `owner` lives; with no owner the bytes must be static (embedded assets).
  std::string_view body;
  std::shared_ptr<const void> owner;
  // Sent as the answer's Content-Security-Policy; none when empty. A backend that cannot send
  // headers writes it into an HTML document instead (html_with_policy). Static text.
  std::string_view content_security_policy;
};

// The HTML document with the policy as its first element in the head (a meta element of
// http-equiv "Content-Security-Policy"), so that it holds before any script or style of the
// document: after the head's start tag, else after the doctype, else at the very start.
std::string html_with_policy(std::string_view html, std::string_view policy);

// Nothing: the request fails as not found (the engine cannot answer 404 with a body).
// Runs on the UI thread.
using SchemeHandler = std::function<std::optional<SchemeResponse>(const SchemeRequest&)>;

// ---- Environments.

struct EnvironmentOptions {
  std::string name;                 // "talvo-ui", "talvo-" + profile id
  std::filesystem::path data_dir;   // its own folder; unused off the record
  bool off_the_record = false;      // nothing is written to disk
};

// Whether an environment made with `existing` serves a request for `wanted`: one name, one
// data folder, so two profiles can never write into each other's folder. Asking again for a
// name with another folder is an error.
Result<bool> serves_environment(const EnvironmentOptions& existing, const EnvironmentOptions& wanted);

// ---- Extensions a profile's pages run: optional, an engine without them gives none.

struct BrowserExtension {
  std::string id;
  std::string name;
  friend bool operator==(const BrowserExtension&, const BrowserExtension&) = default;
};

// Every answer arrives later, on the UI thread.
class BrowserExtensions {
 public:
  virtual ~BrowserExtensions() = default;
  // The extensions the profile runs, in the engine's order.
  virtual void list(std::function<void(Result<std::vector<BrowserExtension>>)> done) = 0;
  // Loads an unpacked extension folder. The answer is the id the engine gave it (none when it
  // accepted the folder but gave no extension back). An error at once means the call was
  // refused, and `done` never runs.
  virtual Result<void> add(const std::filesystem::path& folder,
                           std::function<void(Result<std::optional<std::string>>)> done) = 0;
  // Removes one extension the profile runs with this id.
  virtual void remove(std::string_view id, std::function<void(Result<void>)> done) = 0;
};

class WebEnvironment {
 public:
  virtual ~WebEnvironment() = default;
  virtual const EnvironmentOptions& options() const = 0;
  virtual Result<std::unique_ptr<WebView>> create_view(Window& window, WebViewOptions options) = 0;
  // Replaces the interceptor; an empty function removes it.
  virtual void set_request_interceptor(RequestInterceptor interceptor) = 0;
  // Decides every cookie the engine would send or store; an empty rule lets all through.
  virtual void set_cookie_rule(CookieRule rule) = 0;
  // Deletes the stored cookies of the host and of its subdomains.
  virtual void delete_cookies(std::string_view host) = 0;
  // Deletes every stored cookie, the HTTP cache and the visited links; the engine finishes
  // the work in the background. An error when the environment cannot be cleared.
  virtual Result<void> clear_browsing_data() = 0;
  // The profile's extensions; none when the engine cannot run extensions.
  virtual BrowserExtensions* extensions() { return nullptr; }
};

struct RuntimeInfo {
  std::string engine_version;    // the toolkit's engine version
  std::string chromium_version;  // the browser engine inside it
  std::string helper_path;       // the engine's helper process
};

class WebEngine {
 public:
  virtual ~WebEngine() = default;
  // Whether the engine can run here, and which one it is.
  virtual Result<RuntimeInfo> runtime() const = 0;
  // Extra browser arguments; only before the first environment (the engine starts with it).
  virtual Result<void> set_browser_arguments(std::vector<std::string> arguments) = 0;
  // Serves the `talvo` scheme in every environment.
  virtual void set_scheme_handler(SchemeHandler handler) = 0;
  // The environment of that name and kind, created at the first ask and kept for the run.
  // Asking again with another data folder is an error.
  virtual Result<std::shared_ptr<WebEnvironment>> environment(const EnvironmentOptions& options) = 0;
};

}  // namespace talvo_browser::platform
