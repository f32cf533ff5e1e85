#pragma once
// Installing from the extension store: its page addresses, and the package download from
// its update service (on a worker thread of its own).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/extensions/store_hosts.h"
#include "core/result.h"

namespace talvo_browser::core::extensions {

inline constexpr std::uint64_t kMaxStoreDownload = 157'286'400;  // 150 MiB
inline constexpr std::string_view kStoreUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Talvo/0.1.29";

// The extension a store detail page shows: https only, on one of the two page hosts.
std::optional<std::string> parse_store_url(std::string_view address);

// The runtime's version text when its first part is an unsigned 32-bit decimal number
// (a leading "+" accepted), else "131.0.0.0".
std::string product_version(std::string_view runtime_version);

// The update service's address that answers with the extension's package.
std::string download_url(std::string_view id, std::string_view runtime_version);

// The package of the extension, checked to be a CRX signed by that extension's key.
Result<std::string> download_crx(std::string_view id, std::string_view runtime_version);

// Where the package comes from; only tests point it at a loopback server of their own.
struct UpdateService {
  std::string host{kUpdateHost};
  std::string ca_pem_for_testing;
};
Result<std::string> download_crx_from(const UpdateService& service, std::string_view id,
                                      std::string_view runtime_version);

// What a store download hands back to the UI thread: the bytes, or the error's whole chain
// ("tải gói tiện ích bị gián đoạn: ...").
struct StorePackage {
  std::string profile_id;
  std::string id;
  std::optional<std::string> bytes;
  std::string error;
};

// The body of the download thread: one download, one call of `done`, then the thread ends.
// `done` hands the result on (the application core posts it to its event loop).
void store_thread(std::string id, std::string runtime_version, std::string profile_id,
                  std::function<void(StorePackage)> done, UpdateService service = {});

}  // namespace talvo_browser::core::extensions
