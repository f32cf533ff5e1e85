/*
 * Wraps one filter image and answers every question from it. The image is either built from list
 * texts or copied in from memory or a file, and each way ends in Image::open, so an Engine is made
 * only from an image that opened. The query methods then pass the image to the matching and
 * cosmetic functions and keep no state of their own here. Moving an Engine hands its image over;
 * the source must be assigned a new one before it is queried again. The bytes that save_file
 * writes are the ones load and load_file take back.
 */
#include "adblock/engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "adblock/builder.h"
#include "adblock/context.h"
#include "adblock/image.h"

namespace talvo_browser::adblock {
namespace {

// Several names may map to one type; the reverse lookup is not offered.
struct TypeAlias {
  std::string_view name;
  RequestType type;
};
constexpr TypeAlias kTypeAliases[] = {
    {"script", RequestType::Script},
    {"image", RequestType::Image},
    {"imageset", RequestType::Image},
    {"img", RequestType::Image},
    {"stylesheet", RequestType::Stylesheet},
    {"css", RequestType::Stylesheet},
    {"object", RequestType::Object},
    {"object_subrequest", RequestType::Object},
    {"object-subrequest", RequestType::Object},
    {"plugin_resource", RequestType::Object},
    {"xmlhttprequest", RequestType::XmlHttpRequest},
    {"xhr", RequestType::XmlHttpRequest},
    {"fetch", RequestType::XmlHttpRequest},
    {"subdocument", RequestType::Subdocument},
    {"sub_frame", RequestType::Subdocument},
    {"frame", RequestType::Subdocument},
    {"ping", RequestType::Ping},
    {"beacon", RequestType::Ping},
    {"media", RequestType::Media},
    {"font", RequestType::Font},
    {"websocket", RequestType::WebSocket},
    {"other", RequestType::Other},
    {"popup", RequestType::Popup},
    {"document", RequestType::Document},
    {"main_frame", RequestType::Document},
    {"doc", RequestType::Document},
};


}  // namespace

// The comparison is exact, so "css" gives Stylesheet but "CSS" gives Other. Unknown and empty
// names also end as Other, which a caller can't tell from the literal "other".
RequestType request_type_from_text(std::string_view text) {
  for (const TypeAlias& a : kTypeAliases) {
    if (a.name == text) return a.type;
  }
  return RequestType::Other;
}

std::vector<std::string> default_environment() {
  // A Chromium-based desktop engine that runs scriptlets and answers redirects.
  return {"env_chromium", "ext_ublock", "cap_user_stylesheet"};
}

// Builds from zero lists rather than leaving image_ null, so a default Engine can be queried like
// any other.
Engine::Engine() : Engine(build(std::span<const std::string_view>{})) {}
// Defaulted here, where Image is a complete type, because destroying the owned image needs its
// definition.
Engine::~Engine() = default;
Engine::Engine(Engine&&) noexcept = default;
Engine& Engine::operator=(Engine&&) noexcept = default;
Engine::Engine(std::unique_ptr<Image> image) : image_(std::move(image)) {}

// Unlike the loaders, this has no error to return: an image that doesn't open ends the process.
Engine Engine::build(std::span<const std::string_view> lists, const BuildOptions& options) {
  Storage storage = build_image(lists, options);
#if defined(__GLIBC__)
  // The builder's working memory (several times the image) is free again: give it back
  // to the system rather than keep it in the allocator's pools.
  malloc_trim(0);
#endif
  std::string error;
  auto image = Image::open(std::move(storage), false, error);
  // The builder writes only what the checker accepts; a refusal here is a bug.
  if (!image) std::abort();
  return Engine(std::move(image));
}

Engine Engine::build(std::string_view list, const BuildOptions& options) {
  return build(std::span<const std::string_view>(&list, 1), options);
}

// A view into the image, valid only as long as that image lives.
std::span<const std::byte> Engine::bytes() const { return image_->bytes(); }

// Works on its own copy, so the caller may free or change the buffer afterwards.
std::expected<Engine, std::string> Engine::load(std::span<const std::byte> bytes) {
  Storage storage = Storage::allocate(bytes.size());
  // memcpy must not be given a null pointer even for zero bytes, and an empty span may hold one.
  // Empty input still goes to Image::open, which decides on it.
  if (!bytes.empty()) std::memcpy(storage.data(), bytes.data(), bytes.size());
  std::string error;
  auto image = Image::open(std::move(storage), true, error);
  if (!image) return std::unexpected(std::move(error));
  return Engine(std::move(image));
}

std::expected<Engine, std::string> Engine::load_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("không mở được " + path.string());
  in.seekg(0, std::ios::end);
  // tellg at the end gives the size, or -1 on failure, which must be caught before the cast to
  // size_t turns it into a huge allocation.
  std::streamoff size = in.tellg();
  if (size < 0) return std::unexpected("không đọc được " + path.string());
  in.seekg(0, std::ios::beg);
  Storage storage = Storage::allocate(static_cast<size_t>(size));
  // A read that comes up short also fails the stream, so a file that shrank after it was measured
  // is reported instead of opened half filled.
  if (size > 0 && !in.read(reinterpret_cast<char*>(storage.data()), size)) {
    return std::unexpected("không đọc được " + path.string());
  }
  std::string error;
  auto image = Image::open(std::move(storage), true, error);
  if (!image) return std::unexpected(path.string() + ": " + error);
  return Engine(std::move(image));
}

// Writes a temporary file beside the target and renames it over the target, so a failed write
// leaves the old file as it was. Saving to x.bin goes through x.bin.tmp; being in the same
// directory keeps the rename within one file system.
std::expected<void, std::string> Engine::save_file(const std::filesystem::path& path) const {
  std::filesystem::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected("không ghi được " + temp.string());
    auto data = bytes();
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Buffered data may fail only when it reaches the system, so the stream is flushed before its
    // state is tested.
    out.flush();
    if (!out) {
      // Closed before the removal, since Windows may refuse to delete an open file. A failed
      // removal is ignored so that the caller gets the write error.
      out.close();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return std::unexpected("không ghi được " + temp.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return std::unexpected("không thay được " + path.string() + ": " + ec.message());
  }
  return {};
}

Verdict Engine::match(const Request& request) const { return match_request(*image_, request); }

CosmeticRules Engine::cosmetic(std::string_view page_url) const { return cosmetic_rules(*image_, page_url); }

std::vector<std::string_view> Engine::generic_selectors(std::string_view page_url,
                                                        std::span<const std::string_view> classes,
                                                        std::span<const std::string_view> ids) const {
  // The namespace is needed: the bare name would find this member instead of the free function.
  return adblock::generic_selectors(*image_, page_url, classes, ids);
}

std::string Engine::filter_text(const FilterRef& filter) const { return adblock::filter_text(*image_, filter); }

// The first four numbers come from the image header and so survive saving and loading; the last is
// asked of the regexes at the time of the call. The values are positional and must follow the
// field order of BuildStats.
BuildStats Engine::stats() const {
  const format::Header& h = image_->header();
  return {h.rules, h.skipped, h.network, h.cosmetic, image_->regexes().over_limit()};
}

}  // namespace talvo_browser::adblock
