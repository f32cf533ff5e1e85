/*
 * Recognises store page addresses and fetches an extension's package from the update service.
 * store_thread runs download_crx_from, which checks the id, makes one request and accepts the body
 * only after the package check has passed. Either the bytes or an error text then goes to the
 * callback. Nothing is shared between calls: each builds its own HTTP client and owns its data.
 */
#include "core/extensions/download.h"

#include <fmt/format.h>

#include <vector>

#include "core/extensions/manifest.h"
#include "core/extensions/package.h"
#include "core/extensions/store_hosts.h"
#include "core/extensions/store_id.h"
#include "core/http/client.h"
#include "url/url.h"

namespace talvo_browser::core::extensions {
namespace {

constexpr std::string_view kFallbackVersion = "131.0.0.0";
constexpr long kRedirects = 10;

// The path's segments after the leading "/".
std::vector<std::string_view> segments(std::string_view path) {
  // The path must not be empty, as its first character is dropped unchecked; parse_store_url makes
  // sure of the leading "/". "/detail/x/" gives "detail", "x" and an empty last segment.
  std::vector<std::string_view> out;
  path.remove_prefix(1);
  while (true) {
    std::size_t slash = path.find('/');
    out.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

// The encoded "=" and "&" keep the id, the install source and "uc" together as the value of the
// one parameter x. The id is inserted as it stands.
std::string address_on(std::string_view host, std::string_view id, std::string_view runtime_version) {
  return fmt::format(
      "https://{}/service/update2/crx?response=redirect&acceptformat=crx2,crx3&prodversion={}"
      "&x=id%3D{}%26installsource%3Dondemand%26uc",
      host, product_version(runtime_version), id);
}

}  // namespace

std::optional<std::string> parse_store_url(std::string_view address) {
  auto parsed = url::Url::parse(address);
  if (!parsed || parsed->scheme() != "https" || !parsed->pathname().starts_with('/')) return std::nullopt;
  std::vector<std::string_view> parts = segments(parsed->pathname());
  std::size_t first_id = 0;
  if (parsed->host() == kStorePageHost && !parts.empty() && parts[0] == "detail") {
    first_id = 1;
  } else if (parsed->host() == kOldStorePageHost && parts.size() >= 2 && parts[0] == "webstore" && parts[1] == "detail") {
    first_id = 2;
  } else {
    return std::nullopt;
  }
  // Takes the first segment that has the form of an id, so an address with or without a readable
  // name before the id works.
  for (std::size_t i = first_id; i < parts.size(); ++i) {
    if (is_extension_id(parts[i])) return std::string(parts[i]);
  }
  return std::nullopt;
}

std::string product_version(std::string_view runtime_version) {
  // Only the part before the first dot is tested: "120.x" is returned whole, "beta.1" gives the
  // fallback.
  std::string_view first = runtime_version.substr(0, runtime_version.find('.'));
  return parse_u32(first) ? std::string(runtime_version) : std::string(kFallbackVersion);
}

std::string download_url(std::string_view id, std::string_view runtime_version) {
  return address_on(kUpdateHost, id, runtime_version);
}

Result<std::string> download_crx(std::string_view id, std::string_view runtime_version) {
  return download_crx_from(UpdateService{}, id, runtime_version);
}

Result<std::string> download_crx_from(const UpdateService& service, std::string_view id,
                                      std::string_view runtime_version) {
  // Checked before any request, because the id goes into the address unescaped.
  if (!is_extension_id(id)) return fail("mã tiện ích không hợp lệ");
  http::Options options;
  options.user_agent = std::string(kStoreUserAgent);
  options.timeout = std::chrono::seconds(120);
  // The address asks for response=redirect, so the package is reached only by following redirects.
  options.follow_redirects = kRedirects;
  options.https_only = true;
  options.ca_pem_for_testing = service.ca_pem_for_testing;
  http::Client client(std::move(options));
  auto response = client.get(address_on(service.host, id, runtime_version), http::BodyLimit{kMaxStoreDownload});
  if (!response) {
    const http::Failure& failure = response.error();
    if (failure.kind == http::Failure::Kind::Status && failure.status == 404) {
      return fail("Chrome Web Store không có tiện ích này");
    }
    // A transfer that broke off or grew past the limit keeps its cause in the error chain, under a
    // message of its own.
    if (failure.in_body || failure.kind == http::Failure::Kind::BodyLimit) {
      return std::unexpected(Error(failure.error).context("tải gói tiện ích bị gián đoạn"));
    }
    return fail(fmt::format("không tải được từ Chrome Web Store: {}", failure.message()));
  }
  std::string& body = response->body;
  // A successful answer without a body is reported as no package for this browser version, apart
  // from the 404 above.
  if (body.empty()) {
    return fail("Chrome Web Store không cung cấp tiện ích này cho phiên bản trình duyệt hiện tại (hoặc tiện ích đã bị gỡ)");
  }
  // Tells other content, such as a web page, from a package before the signature is looked at,
  // which gives a clearer message.
  if (!body.starts_with("Cr24")) return fail("Chrome Web Store trả về dữ liệu không phải gói tiện ích");
  // TLS vouches for the server, not for the package: it must be signed by the key that
  // the requested id is made from.
  TRY(check_store_package(body, id));
  // Moved out of the response, as the body can be as large as 150 MiB.
  return std::move(body);
}

// The arguments are taken by value so that the thread owns them and does not depend on its
// starter's variables.
void store_thread(std::string id, std::string runtime_version, std::string profile_id,
                  std::function<void(StorePackage)> done, UpdateService service) {
  // The id is copied, not moved, because the download below still needs it. Afterwards either
  // bytes or error is filled in.
  StorePackage result{std::move(profile_id), id, std::nullopt, {}};
  auto bytes = download_crx_from(service, id, runtime_version);
  if (bytes) result.bytes = std::move(*bytes);
  else result.error = bytes.error().chain_form();
  // Runs on the download thread, after a failure as well as after a success.
  done(std::move(result));
}

}  // namespace talvo_browser::core::extensions
