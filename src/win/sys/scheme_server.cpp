/*
 * Answers requests on the internal scheme with built-in assets, pictures from memory or the data
 * folder, and page documents. The handler from serve_internal_scheme calls answer_scheme, which
 * checks who asks and picks the chrome or the content rules by environment. answer then splits the
 * path into decoded segments and tries pictures, files under "ui" and documents, in that order. An
 * empty optional means no answer at each stage. Response bodies are views, so a response either
 * carries the owner of its bytes or points into the asset table.
 */
#include "win/sys/scheme_server.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>

#include "browser_ui_assets.h"
#include "core/extensions/records.h"
#include "core/log/log.h"
#include "core/omnibox.h"
#include "core/paths/paths.h"
#include "core/siteicons/icons.h"
#include "core/siteicons/picture.h"
#include "core/vault/vault.h"
#include "win/state/state.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::sys {
namespace {

using platform::SchemeRequest;
using platform::SchemeResponse;

// Pairs a request path, leading slash included, with the asset it opens.
struct ChromeDocument {
  std::string_view path;
  std::string_view file;
};

// Read in both directions: answer maps a path to its file for the chrome, and is_chrome_document
// keeps the same files from content pages. The array size must match the entries, since a spare
// one would have an empty path, on which substr(1) in answer throws.
constexpr std::array<ChromeDocument, 4> kChromeDocuments{{
    {"/shell", "ui/shell/shell.html"},
    {"/popup", "ui/popup/popup.html"},
    {"/sidepanel", "ui/sidepanel.html"},
    {"/mini", "ui/mini.html"},
}};

bool is_chrome_document(std::string_view file) {
  for (const ChromeDocument& d : kChromeDocuments) {
    if (d.file == file) return true;
  }
  return false;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one segment, once: "a%20b" becomes "a b", while "%2541" becomes "%41" and stays so. A
// cut-off or non-hex escape refuses the whole segment.
std::optional<std::string> decode_segment(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      out += raw[i];
      continue;
    }
    if (i + 2 >= raw.size()) return std::nullopt;
    const int hi = hex_value(raw[i + 1]);
    const int lo = hex_value(raw[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // Tested after decoding, so "%2e%2e" and "%2F" are refused like their plain forms. The explicit
  // length 3 keeps the NUL in the set; a view made from the bare literal would end before it.
  if (out.empty() || out == "." || out == ".." || out.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::uint64_t> decimal_id(std::string_view text) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits. A 20-digit number above it is
  // refused by from_chars as out of range, and a sign or trailing text fails the checks below.
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return id;
}

std::optional<SchemeResponse> asset_response(const platform::AssetTable& assets, std::string_view file) {
  const platform::UiAsset* asset = assets.find(file);
  if (asset == nullptr) return std::nullopt;
  // No owner is given: the body points at the asset's own bytes, which must outlive the response.
  return SchemeResponse{std::string(asset->mime_type), asset->body, nullptr, platform::page_policy_for(asset->mime_type)};
}

// A picture goes out only as what it is, and only when that is a raster picture.
std::optional<SchemeResponse> picture_response(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
  if (!bytes || bytes->empty()) return std::nullopt;
  std::string_view body(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!core::siteicons::is_image(body)) return std::nullopt;
  // Moving the shared pointer leaves the vector where it is, so the view in body stays valid.
  return SchemeResponse{std::string(core::siteicons::sniff_mime(body)), body, std::move(bytes)};
}

std::optional<SchemeResponse> text_picture_response(std::string bytes) {
  // The string goes into its shared place before the view is taken. A short string keeps its
  // characters inside the object, so a view taken earlier would dangle after the move.
  auto owned = std::make_shared<const std::string>(std::move(bytes));
  std::string_view body(*owned);
  if (!core::siteicons::is_image(body)) return std::nullopt;
  return SchemeResponse{std::string(core::siteicons::sniff_mime(body)), body, std::move(owned)};
}

// Looks up one of the store's id-keyed tables; the member pointer says which, so thumbnails and
// favicons share this code.
std::optional<SchemeResponse> stored(app::ImageStore& images,
                                     std::unordered_map<std::uint64_t, app::ImageStore::Bytes> app::ImageStore::*map,
                                     std::string_view id_text) {
  auto id = decimal_id(id_text);
  if (!id) return std::nullopt;
  app::ImageStore::Bytes bytes;
  {
    // The lock covers only the lookup and the copy of the handle; the type check on the bytes runs
    // after it is released.
    std::lock_guard lock(images.lock);
    auto& table = images.*map;
    auto it = table.find(*id);
    if (it == table.end()) return std::nullopt;
    bytes = it->second;
  }
  return picture_response(std::move(bytes));
}

// Like stored, but the key is the decoded segment itself, not a number.
std::optional<SchemeResponse> link_image(app::ImageStore& images, const std::string& key) {
  app::ImageStore::Bytes bytes;
  {
    std::lock_guard lock(images.lock);
    auto it = images.link_images.find(key);
    if (it == images.link_images.end()) return std::nullopt;
    bytes = it->second;
  }
  return picture_response(std::move(bytes));
}

// The new-tab page's own picture, kept encrypted in the data folder.
std::optional<SchemeResponse> newtab_background(const std::filesystem::path& data_dir) {
  std::ifstream in(data_dir / core::paths::kNewTabBackgroundFile, std::ios::binary);
  if (!in) return std::nullopt;
  std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto plain = core::vault::decrypt(stored);
  // A file that cannot be decrypted counts as no picture, the same as a missing one.
  if (!plain) return std::nullopt;
  return text_picture_response(std::move(*plain));
}

// The picture routes; none for a path that is not one of them or a picture not there.
std::optional<SchemeResponse> picture(const SchemeRequest& request, const std::vector<std::string>& segments,
                                      app::ImageStore& images, const std::filesystem::path& data_dir, bool content) {
  // The caller must pass at least one segment. A known route with the wrong number of segments
  // matches none of the cases below and ends in the final refusal.
  const std::string& route = segments.front();
  const bool is_route = route == "thumb" || route == "favicon" || route == "site-icon" || route == "ext-icon" ||
                        route == "linkimg" || (content && route == "newtab-bg");
  if (!is_route) return std::nullopt;
  // Private pictures of the tabs are for the program's own pages alone.
  if (request.initiator != core::omnibox::kInternalOrigin) return std::nullopt;
  if (route == "thumb" && segments.size() == 2) return stored(images, &app::ImageStore::thumbnails, segments[1]);
  if (route == "favicon" && segments.size() == 2) return stored(images, &app::ImageStore::favicons, segments[1]);
  if (route == "ext-icon" && segments.size() == 3) {
    auto bytes = core::extensions::icon_bytes(data_dir, segments[1], segments[2]);
    if (!bytes) return std::nullopt;
    return text_picture_response(std::move(*bytes));
  }
  if (route == "newtab-bg" && segments.size() == 1) return newtab_background(data_dir);
  if (route == "site-icon" && segments.size() == 2) {
    auto bytes = core::siteicons::load(core::siteicons::dir(data_dir), segments[1]);
    if (!bytes) return std::nullopt;
    return text_picture_response(std::move(*bytes));
  }
  if (route == "linkimg" && segments.size() == 2) return link_image(images, segments[1]);
  return std::nullopt;
}

// An internal page's document, with its first state when it has one.
std::optional<SchemeResponse> page_document(const platform::AssetTable& assets, const std::string& page,
                                            std::string_view environment, const FirstState& first_state) {
  // page is a single decoded segment without slashes, so the name cannot reach into another folder
  // of the table.
  auto document = asset_response(assets, "ui/pages/" + page + ".html");
  if (!document || !first_state) return document;
  auto state = first_state(page, environment);
  if (!state) return document;
  auto owned = std::make_shared<const std::string>(with_first_state(document->body, *state));
  // The body must be pointed at the new text and the owner set with it, or the view would outlive
  // its string. MIME type and page policy stay those of the asset.
  document->body = *owned;
  document->owner = std::move(owned);
  return document;
}

std::optional<SchemeResponse> answer(const SchemeRequest& request, const platform::AssetTable& assets,
                                     app::ImageStore& images, const std::filesystem::path& data_dir, bool content,
                                     const FirstState& first_state) {
  if (request.host != "localhost") return std::nullopt;
  auto segments = path_segments(request.path);
  if (!segments || segments->empty()) return std::nullopt;
  if (auto p = picture(request, *segments, images, data_dir, content)) return p;
  const std::string& first = segments->front();
  // picture gives none both for other paths and for pictures refused or not found. Without this
  // stop, a lone "/favicon" would go on to be looked up as the page ui/pages/favicon.html.
  if (first == "thumb" || first == "favicon" || first == "site-icon" || first == "ext-icon" ||
      first == "linkimg" || first == "newtab-bg") {
    return std::nullopt;
  }
  if (first == "ui" && segments->size() >= 2) {
    std::string file = "ui";
    for (std::size_t i = 1; i < segments->size(); ++i) file += "/" + (*segments)[i];
    // Content pages may load the other files under "ui", but not the chrome's own documents by
    // their file names.
    if (content && is_chrome_document(file)) return std::nullopt;
    return asset_response(assets, file);
  }
  if (segments->size() != 1) return std::nullopt;
  // The chrome gets just the documents of the table by short path; "/shell" arrives here as
  // "shell", hence the substr(1).
  if (!content) {
    for (const ChromeDocument& d : kChromeDocuments) {
      if (d.path.substr(1) == first) return asset_response(assets, d.file);
    }
    return std::nullopt;
  }
  return page_document(assets, first, request.environment, first_state);
}

}  // namespace

// Puts the state into the page as a JSON script element before the first "</head>", or at the very
// start when there is none.
std::string with_first_state(std::string_view html, std::string_view state) {
  constexpr std::string_view kOpen = "<script type=\"application/json\" id=\"first-state\">";
  constexpr std::string_view kClose = "</script>\n";
  std::string element(kOpen);
  element.reserve(kOpen.size() + state.size() + kClose.size() + 64);
  for (char c : state) {
    if (c == '<') element += "\\u003c";
    else element += c;
  }
  element += kClose;
  std::size_t at = html.find("</head>");
  if (at == std::string_view::npos) at = 0;
  std::string out;
  out.reserve(html.size() + element.size());
  out.append(html.substr(0, at)).append(element).append(html.substr(at));
  return out;
}

// Splits first and decodes after, so an encoded slash cannot make a new segment. "/" gives an
// empty list, "/a/b" gives "a" and "b", and "/a/" or "/a//b" is refused for its empty segment.
std::optional<std::vector<std::string>> path_segments(std::string_view path) {
  if (!path.starts_with('/')) return std::nullopt;
  std::vector<std::string> out;
  path.remove_prefix(1);
  if (path.empty()) return out;
  while (true) {
    const std::size_t slash = path.find('/');
    auto segment = decode_segment(path.substr(0, slash));
    if (!segment) return std::nullopt;
    out.push_back(std::move(*segment));
    if (slash == std::string_view::npos) return out;
    path.remove_prefix(slash + 1);
  }
}

std::optional<SchemeResponse> answer_scheme(const SchemeRequest& request, const platform::AssetTable& assets,
                                            app::ImageStore& images, const std::filesystem::path& data_dir,
                                            const FirstState& first_state) {
  // The engine names the origin of the committed document that asked: only the browser itself
  // (no document) and the program's own pages are answered, never a web page or a file.
  if (!request.initiator.empty() && !content::trusted_document(request.initiator)) {
    core::log::warn("talvo_browser::win::sys", "chặn một trang không phải của chương trình đọc {}", request.path);
    return std::nullopt;
  }
  // The chrome's environment gets no first state and no new-tab background; every other
  // environment is answered as content.
  if (request.environment == kUiEnvironment) return answer(request, assets, images, data_dir, false, {});
  return internal_resource(request, assets, images, data_dir, first_state);
}

// Applies the content rules whatever the environment. The check of the initiator for documents and
// assets lies in answer_scheme, before this call.
std::optional<SchemeResponse> internal_resource(const SchemeRequest& request, const platform::AssetTable& assets,
                                                app::ImageStore& images, const std::filesystem::path& data_dir,
                                                const FirstState& first_state) {
  return answer(request, assets, images, data_dir, true, first_state);
}

platform::SchemeHandler serve_internal_scheme(std::shared_ptr<app::ImageStore> images, std::filesystem::path data_dir,
                                              FirstState first_state) {
  return [images = std::move(images), data_dir = std::move(data_dir), first_state = std::move(first_state)](
             const SchemeRequest& request) -> std::optional<SchemeResponse> {
    // Without an image store nothing is answered, not even the built-in assets.
    if (!images) return std::nullopt;
    return answer_scheme(request, assets::browser_ui(), *images, data_dir, first_state);
  };
}

}  // namespace talvo_browser::win::sys
