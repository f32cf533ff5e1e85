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

// The path's segments after `prefix`, each percent-decoded once; none when a segment is empty,
// "." or "..", holds a backslash or a NUL, decodes to a "/", or is badly encoded.
std::optional<std::vector<std::string>> path_segments(std::string_view path);

// The answer to one request over the given files, picture store and data directory (none:
// not found).
std::optional<platform::SchemeResponse> answer_scheme(const platform::SchemeRequest& request,
                                                      const platform::AssetTable& assets, app::ImageStore& images,
                                                      const std::filesystem::path& data_dir);

// The part of the scheme that content environments see.
std::optional<platform::SchemeResponse> internal_resource(const platform::SchemeRequest& request,
                                                          const platform::AssetTable& assets,
                                                          app::ImageStore& images,
                                                          const std::filesystem::path& data_dir);

// The handler of the scheme in every environment, over the embedded files.
platform::SchemeHandler serve_internal_scheme(std::shared_ptr<app::ImageStore> images, std::filesystem::path data_dir);

}  // namespace talvo_browser::win::sys
