#pragma once
// Installing one extension into a staging folder: a CRX (version 2 or 3) or ZIP package
// held in memory, or an unpacked folder. Packages run code in every page, so a package is
// taken only when its signatures verify, and its archive is unpacked only inside the
// target: no entry may climb out of it, no link is made, and sizes are counted as they
// are written, never believed from the archive.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/extensions/extension.h"
#include "core/result.h"

namespace talvo_browser::core::extensions {

namespace fs = std::filesystem;

inline constexpr std::size_t kMaxEntries = 20'000;
inline constexpr std::uint64_t kMaxUnpackedBytes = 419'430'400;  // 400 MiB
inline constexpr std::size_t kMaxFolderFiles = 20'000;

// One length-delimited field of a protocol-buffers message.
struct ProtoField {
  std::uint64_t number = 0;
  std::string_view bytes;
};

// The next length-delimited field of the message in `range` (other wire types skipped),
// advancing past it; none when reading ends (the end, or anything malformed or cut short).
std::optional<ProtoField> next_proto_field(std::string_view& range);

enum class PackageFormat { Crx2, Crx3, Zip };

struct Package {
  PackageFormat format = PackageFormat::Zip;
  // The verified public key whose id the extension takes; none for a ZIP. A CRX that does
  // not prove one is refused.
  std::optional<std::string> key;
  std::optional<std::string> crx_id;  // the 16 bytes a CRX3's signed header data names
  std::string_view archive;           // the ZIP archive inside the bytes
};

// The header of a package: its format, archive and key, with every signature checked.
Result<Package> read_package(std::string_view bytes);

// The package bytes unpacked into the target folder (created with its parents).
Result<Extension> install_package(std::string_view bytes, const fs::path& target);

// A package fetched from the store for the extension `id`: it must carry a verified
// signature by that extension's own key, and install as that id.
Result<Extension> install_store_package(std::string_view bytes, const fs::path& target, std::string_view id);
// The signature part of that check, done where the package is downloaded.
Result<void> check_store_package(std::string_view bytes, std::string_view id);

// The unpacked extension folder copied into the target folder.
Result<Extension> install_folder(const fs::path& source, const fs::path& target);

// Copies the tree (regular files and folders only; links, ".git" and "_metadata"
// skipped), adding to the running file count and byte total.
Result<void> copy_folder(const fs::path& source, const fs::path& target, std::size_t& count, std::uint64_t& total);

// The ZIP archive's entries written under the target folder.
Result<void> unpack_zip(std::string_view archive, const fs::path& target);

}  // namespace talvo_browser::core::extensions
