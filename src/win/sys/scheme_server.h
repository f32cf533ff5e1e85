#pragma once
// The `talvo` scheme: the program's pages, their shared files and the pictures the pages show
// (thumbnails, favicons, site and extension icons).
//
// Chrome views (environment "talvo-ui") get their four documents (/shell, /popup, /sidepanel,
// /mini), the files under /ui/ and the pictures. Content environments get the internal pages
// (/newtab, /settings, ... from ui/pages), the files under /ui/ but no chrome document, the
// pictures and /newtab-bg. Nothing is answered to a web page or a file: only the browser itself
// and the program's own pages are. A picture is answered only to a page of the internal
// origin, so no web page can read another tab's thumbnail or favicon, and only when it is a
// raster picture.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "platform/web_engine.h"

namespace talvo_browser::win::app {
struct ImageStore;
}

namespace talvo_browser::win::sys {

inline constexpr std::string_view kUiEnvironment = "talvo-ui";

// The first state of an internal page (its name, "newtab") for the environment whose view
// asked for it, as JSON text; none when the page has none to carry. The document is served with
// it, so that the page draws at once instead of waiting for the answer to its pageReady. Runs on
// the UI thread.
using FirstState = std::function<std::optional<std::string>(std::string_view page, std::string_view environment)>;

// The page's HTML with the first state as a data element <script type="application/json"
// id="first-state"> at the end of its head (never run: the pages' policy runs no inline script).
// Every "<" of the text is written as \u003c, so the text cannot end the element.
std::string with_first_state(std::string_view html, std::string_view state);

// The path's segments after `prefix`, each percent-decoded once; none when a segment is empty,
// "." or "..", holds a backslash or a NUL, decodes to a "/", or is badly encoded.
std::optional<std::vector<std::string>> path_segments(std::string_view path);

// The answer to one request over the given files, picture store and data directory (none:
// not found).
std::optional<platform::SchemeResponse> answer_scheme(const platform::SchemeRequest& request,
                                                      const platform::AssetTable& assets, app::ImageStore& images,
                                                      const std::filesystem::path& data_dir,
                                                      const FirstState& first_state = {});

// The part of the scheme that content environments see.
std::optional<platform::SchemeResponse> internal_resource(const platform::SchemeRequest& request,
                                                          const platform::AssetTable& assets,
                                                          app::ImageStore& images,
                                                          const std::filesystem::path& data_dir,
                                                          const FirstState& first_state = {});

// The handler of the scheme in every environment, over the embedded files.
platform::SchemeHandler serve_internal_scheme(std::shared_ptr<app::ImageStore> images, std::filesystem::path data_dir,
                                              FirstState first_state = {});

}  // namespace talvo_browser::win::sys
