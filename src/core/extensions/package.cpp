/*
 * Opens an extension package or an unpacked folder and writes its content into a target folder,
 * returning the record read from the manifest there. A package is first identified as ZIP, CRX2 or
 * CRX3, and a CRX has its signatures checked before anything is unpacked. The archive or folder is
 * then written under limits on size and number of files, without creating links. Both routes end
 * in one finishing step that adds a proven key to the manifest and then reads it. A failure can
 * leave a partly filled target, which the caller has to remove.
 */
#include "core/extensions/package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "core/base64/base64.h"
#include "core/extensions/manifest.h"
#include "core/files.h"
#include "core/json/writer.h"
#include "core/unicode.h"

namespace talvo_browser::core::extensions {
namespace {

constexpr std::string_view kNotAPackage = "không phải gói tiện ích (.crx hoặc .zip)";
constexpr std::string_view kBrokenCrx = "gói .crx bị hỏng";
constexpr std::string_view kBadSignature = "chữ ký gói .crx không hợp lệ";
constexpr std::string_view kNotRequested = "gói tải về không khớp với tiện ích đã yêu cầu";
constexpr std::string_view kTooLarge = "gói tiện ích quá lớn";
constexpr std::string_view kFolderTooLarge = "thư mục tiện ích quá lớn";
// One byte more than the total limit, so an oversized entry goes past the limit and is refused.
// With the limit itself as the cap, the entry would be cut there and look complete.
constexpr std::size_t kEntryReadCap = kMaxUnpackedBytes + 1;
// The length is given because the NUL at the end is part of the signed text: 15 characters plus 1.
// Built from the literal alone, the view would stop before it.
constexpr std::string_view kSignedDataPrefix{"CRX3 SignedData\0", 16};

// The default argument reads errno at the call, so call this before anything else that may change
// errno.
Error errno_error(int err = errno) { return files::io_error(std::error_code(err, std::system_category())); }

// Little-endian: the bytes 02 00 00 00 give 2. Going through unsigned char avoids sign extension
// for bytes from 0x80 up. There is no bounds check, so the caller makes sure that four bytes exist
// at `at`.
std::uint32_t u32_le(std::string_view b, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// Seven bits per byte, lowest group first, with the high bit meaning that more follow: AC 02 is 44
// + (2 << 7) = 300. Ten bytes are enough for 64 bits. `range` moves on only on success, so a
// failed read leaves it as it was.
std::optional<std::uint64_t> read_varint(std::string_view& range) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 10; ++i) {
    if (i >= range.size()) return std::nullopt;
    auto byte = static_cast<unsigned char>(range[i]);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) {
      range.remove_prefix(i + 1);
      return value;
    }
  }
  return std::nullopt;
}

// ---- Signatures

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

enum class Algorithm { Rsa, EcdsaP256 };

// A DER SubjectPublicKeyInfo of the algorithm, or none.
Key public_key(std::string_view der, Algorithm algorithm) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  Key key(d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
  // The decoder leaves `p` after the last byte it used; anything but the exact end means extra
  // bytes after the key, which is refused.
  if (!key || p != reinterpret_cast<const unsigned char*>(der.data() + der.size())) return nullptr;
  if (algorithm == Algorithm::Rsa) return EVP_PKEY_is_a(key.get(), "RSA") ? std::move(key) : nullptr;
  if (!EVP_PKEY_is_a(key.get(), "EC")) return nullptr;
  // An EC key counts only on the P-256 curve, which OpenSSL names "prime256v1".
  char group[32] = {};
  if (EVP_PKEY_get_group_name(key.get(), group, sizeof group, nullptr) != 1) return nullptr;
  return std::string_view(group) == "prime256v1" ? std::move(key) : nullptr;
}

// A signature over an already computed digest (so that two proofs hash the archive once).
bool verify_digest(const EVP_PKEY* key, Algorithm algorithm, const EVP_MD* md, std::string_view digest,
                   std::string_view signature) {
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(const_cast<EVP_PKEY*>(key), nullptr));
  if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1) return false;
  if (algorithm == Algorithm::Rsa && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) return false;
  // The verify call gets a digest, not the message, so it must be told which hash made it; RSA
  // padding also encodes that hash.
  if (EVP_PKEY_CTX_set_signature_md(ctx.get(), md) != 1) return false;
  // Only 1 means a match. 0 is a wrong signature and a negative value an error, so do not test for
  // non-zero.
  return EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(digest.data()), digest.size()) == 1;
}

// The digest of the parts, one after the other, in one pass.
std::string digest_of(const EVP_MD* md, std::initializer_list<std::string_view> parts) {
  // Any failure gives an empty string, which callers must test for before using the digest.
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  std::string out(static_cast<std::size_t>(EVP_MD_get_size(md)), '\0');
  unsigned int size = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return {};
  for (std::string_view part : parts) {
    if (EVP_DigestUpdate(ctx.get(), part.data(), part.size()) != 1) return {};
  }
  if (EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &size) != 1) return {};
  out.resize(size);
  return out;
}

// ---- CRX headers

Result<Package> read_crx2(std::string_view bytes) {
  // The fixed part is 16 bytes: magic, version, key length and signature length. The lengths are
  // widened to 64 bits so the sum cannot wrap: a key of 294 and a signature of 256 put the archive
  // at 566. read_package has already made sure of the 16 bytes.
  std::uint64_t key_length = u32_le(bytes, 8);
  std::uint64_t signature_length = u32_le(bytes, 12);
  std::uint64_t header = 16 + key_length + signature_length;
  if (header > bytes.size()) return fail(std::string(kBrokenCrx));
  std::string_view key = bytes.substr(16, key_length);
  std::string_view signature = bytes.substr(16 + key_length, signature_length);
  Package package{PackageFormat::Crx2, std::string(key), std::nullopt, bytes.substr(header)};
  Key rsa = public_key(key, Algorithm::Rsa);
  // In this format the signature covers the archive alone, not the header, and uses SHA-1.
  std::string digest = digest_of(EVP_sha1(), {package.archive});
  if (!rsa || digest.empty() || !verify_digest(rsa.get(), Algorithm::Rsa, EVP_sha1(), digest, signature)) {
    return fail(std::string(kBadSignature));
  }
  return package;
}

// One proof of a CRX3 header. The keys and the signature are views into the package bytes, so a
// proof must not outlive them. The signature has to hold for each key listed with it.
struct Proof {
  Algorithm algorithm;
  std::vector<std::string_view> keys;
  std::optional<std::string_view> signature;
};

// The header length stands at offset 8 and the header starts at 12, with the archive right after
// it. The header is a protobuf message, read here in one pass that only collects; checking waits
// until the signed data is known, as the proofs may come before it.
Result<Package> read_crx3(std::string_view bytes) {
  std::uint64_t header_length = u32_le(bytes, 8);
  if (12 + header_length > bytes.size()) return fail(std::string(kBrokenCrx));
  std::string_view header = bytes.substr(12, header_length);
  Package package{PackageFormat::Crx3, std::nullopt, std::nullopt, bytes.substr(12 + header_length)};
  std::vector<Proof> proofs;
  std::optional<std::string_view> signed_data;
  while (auto field = next_proto_field(header)) {
    if (field->number == 2 || field->number == 3) {
      // Field 2 holds RSA proofs and field 3 ECDSA ones; inside both, part 1 is the key and part 2
      // the signature.
      Proof proof{field->number == 2 ? Algorithm::Rsa : Algorithm::EcdsaP256, {}, std::nullopt};
      std::string_view inner = field->bytes;
      while (auto part = next_proto_field(inner)) {
        if (part->number == 1) proof.keys.push_back(part->bytes);
        if (part->number == 2) proof.signature = part->bytes;
      }
      proofs.push_back(std::move(proof));
    } else if (field->number == 10000) {
      signed_data = field->bytes;
      std::string_view inner = field->bytes;
      while (auto part = next_proto_field(inner)) {
        // An id of any length but 16 is ignored, which leaves the package without one unless
        // another is found.
        if (part->number == 1 && part->bytes.size() == 16) package.crx_id = std::string(part->bytes);
      }
    }
  }
  // A package proves its key or is refused, as a CRX2 is: it names its id in the signed
  // header data, every proof it carries holds, and one of them is by the key of that id.
  if (!package.crx_id) return fail(std::string(kBadSignature));
  // `crx_id` is set only after `signed_data`, so `signed_data` has a value here. Its size is
  // signed as four little-endian bytes: a size of 18 gives 12 00 00 00 in hexadecimal.
  std::string length(4, '\0');
  for (int i = 0; i < 4; ++i) length[i] = static_cast<char>((signed_data->size() >> (8 * i)) & 0xFF);
  // Both algorithms sign the same SHA-256 digest, so it is computed once, before the loop.
  std::string digest = digest_of(EVP_sha256(), {kSignedDataPrefix, length, *signed_data, package.archive});
  if (digest.empty()) return fail(std::string(kBadSignature));
  for (const Proof& proof : proofs) {
    if (!proof.signature || proof.keys.empty()) return fail(std::string(kBadSignature));
    for (std::string_view der : proof.keys) {
      Key key = public_key(der, proof.algorithm);
      if (!key || !verify_digest(key.get(), proof.algorithm, EVP_sha256(), digest, *proof.signature)) {
        return fail(std::string(kBadSignature));
      }
      // The id is the first 16 bytes of the SHA-256 of its key, so this finds the key it belongs
      // to. The loop goes on after a match because the remaining proofs must hold as well.
      if (!package.key && digest_of(EVP_sha256(), {der}).starts_with(*package.crx_id)) package.key = std::string(der);
    }
  }
  // Also reached with no proofs at all, as the loop then never ran.
  if (!package.key) return fail(std::string(kBadSignature));
  return package;
}

// ---- Writing inside the target

// Creates every folder of `parts` under `base` (0755), refusing anything on the way that
// is not a folder of its own: no link is ever followed.
Result<void> make_dirs_under(const fs::path& base, const std::vector<std::string>& parts, std::size_t count) {
  // `count` lets a caller leave out the file name: for "js/a.js" a count of 1 creates just "js".
  fs::path dir = base;
  for (std::size_t i = 0; i < count; ++i) {
    dir /= parts[i];
    if (::mkdir(dir.c_str(), 0755) == 0) continue;
    if (errno != EEXIST) return std::unexpected(errno_error());
    struct stat st {};
    // lstat describes the link itself, so a link to a folder fails the test below with ENOTDIR.
    if (::lstat(dir.c_str(), &st) != 0) return std::unexpected(errno_error());
    if (!S_ISDIR(st.st_mode)) return std::unexpected(errno_error(ENOTDIR));
  }
  return {};
}

Result<void> make_target(const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return std::unexpected(files::io_error(ec));
  return {};
}

// Owns one descriptor. The destructor closes it on early returns but cannot report an error, so a
// successful path must call close() to learn whether the data was accepted. Check ok() before
// writing.
class OutFile {
 public:
  explicit OutFile(const fs::path& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644)) {
    // The mode given to open is narrowed by the umask and ignored for a file that already exists,
    // so it is set again here.
    if (fd_ >= 0) ::fchmod(fd_, 0644);
  }
  ~OutFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  Result<void> write(const char* data, std::size_t size) {
    // One call may write only part of the data, so the loop carries on from where it stopped; a
    // call interrupted by a signal is repeated.
    while (size > 0) {
      ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(errno_error());
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return {};
  }
  Result<void> close() {
    int fd = fd_;
    // Cleared before closing, so the destructor does not close the same number again even when
    // this close fails.
    fd_ = -1;
    if (::close(fd) != 0) return std::unexpected(errno_error());
    return {};
  }

 private:
  int fd_;
};

// The parts of a stored entry name, ".." resolved; none when the name is not safe: not
// UTF-8, holding NUL, absolute (slash, backslash, drive letter) or climbing above the top.
std::optional<std::vector<std::string>> entry_parts(std::string_view name) {
  if (name.find('\0') != std::string_view::npos || !unicode::is_valid_utf8(name)) return std::nullopt;
  if (name.starts_with('/') || name.starts_with('\\')) return std::nullopt;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (name.size() >= 2 && letter(name[0]) && name[1] == ':') return std::nullopt;
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Both kinds of slash separate parts, and empty and "." parts are dropped: "a/./b/../c.js" gives
  // "a" and "c.js", and "js/" gives "js". "../x" is refused because there is nothing left to
  // remove.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return parts;
}

struct ZipFree {
  // Discarding frees the archive without trying to write changes back; it was only opened for
  // reading.
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileFree {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

bool is_link_entry(zip_t* zip, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) return false;
  // Archives made on Unix keep the file mode in the upper 16 bits of the attributes; for other
  // systems those bits are not read as a mode. An undetected link would still be written as a
  // plain file.
  return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Writes manifest.json through a temporary file, so that a failed write leaves the old one.
Result<void> rewrite_manifest(const fs::path& folder, std::string_view text) {
  fs::path path = folder / "manifest.json";
  // The temporary file is in the same folder, so the rename stays on one file system and replaces
  // the old manifest in one step.
  fs::path tmp = folder / "manifest.json.talvo-tmp";
  {
    OutFile out(tmp);
    if (!out.ok()) return std::unexpected(errno_error());
    TRY(out.write(text.data(), text.size()));
    TRY(out.close());
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    // Saved before the unlink, which may change errno.
    Error e = errno_error();
    ::unlink(tmp.c_str());
    return std::unexpected(std::move(e));
  }
  return {};
}

// Stores the package's proven key in the manifest, from which read_manifest derives the id. A
// "key" already there is kept, even if it is a different one. The file is rewritten from the
// parsed value, so comment lines in it are lost.
Result<void> add_key(const fs::path& folder, std::string_view key) {
  json::Value manifest = TRY(read_extension_json(folder / "manifest.json"));
  if (!manifest.is_object()) return fail("manifest.json không hợp lệ");
  if (manifest.contains("key")) return {};
  manifest["key"] = base64::encode(key);
  auto text = json::to_pretty(manifest);
  if (!text) return std::unexpected(Error(text.error().text()));
  return rewrite_manifest(folder, *text);
}

// What every install ends with, once the content is in the target.
Result<Extension> finish_install(const fs::path& target, const std::optional<std::string>& key) {
  if (!has_manifest_file(target)) return fail("gói không có manifest.json ở thư mục gốc — đây không phải tiện ích Chrome");
  // Must come before the manifest is read, or the record would have no id.
  if (key) TRY(add_key(target, *key));
  Extension ext = TRY(read_manifest(target));
  // The folder name and install time are not known here; the caller fills them in.
  ext.dir.clear();
  ext.enabled = true;
  ext.installed_at = 0;
  return ext;
}

// Copies one regular file, counting the bytes as they are copied.
Result<void> copy_file(const fs::path& from, const fs::path& to, std::uint64_t& total) {
  // O_NONBLOCK keeps the open from hanging if a FIFO has taken the file's place since it was
  // listed, and O_NOFOLLOW refuses a link. The type test below uses the open descriptor, so it
  // describes exactly what will be read.
  int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::unexpected(errno_error());
  // Closes the descriptor on each return path; the pointer is just the address of the local `fd`.
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(errno_error());
  if (!S_ISREG(st.st_mode)) return {};  // replaced since it was listed: not copied
  OutFile out(to);
  if (!out.ok()) return std::unexpected(errno_error());
  std::vector<char> buf(1 << 18);
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno_error());
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    // Counts bytes actually read, as a file may have grown since its size was listed.
    if (total > kMaxUnpackedBytes) return fail(std::string(kFolderTooLarge));
    TRY(out.write(buf.data(), static_cast<std::size_t>(n)));
  }
  return out.close();
}

}  // namespace

// Returns the next length-delimited field and skips numbers of the other wire types. The tag holds
// the field number above three type bits: 0x12 is field 2, type 2. A malformed field gives none,
// just like the end of the message, so a caller's loop ends either way.
std::optional<ProtoField> next_proto_field(std::string_view& range) {
  while (!range.empty()) {
    std::string_view rest = range;
    auto tag = read_varint(rest);
    if (!tag) return std::nullopt;
    std::uint64_t number = *tag >> 3;
    switch (*tag & 7) {
      case 0:
        if (!read_varint(rest)) return std::nullopt;
        break;
      case 1:
        if (rest.size() < 8) return std::nullopt;
        rest.remove_prefix(8);
        break;
      case 5:
        if (rest.size() < 4) return std::nullopt;
        rest.remove_prefix(4);
        break;
      case 2: {
        auto length = read_varint(rest);
        // Compared with what is left before cutting, so a length that is too large is refused and
        // not silently shortened.
        if (!length || *length > rest.size()) return std::nullopt;
        ProtoField field{number, rest.substr(0, *length)};
        range = rest.substr(*length);
        return field;
      }
      default:
        return std::nullopt;
    }
    range = rest;
  }
  return std::nullopt;
}

Result<Package> read_package(std::string_view bytes) {
  if (bytes.size() < 4) return fail(std::string(kNotAPackage));
  if (bytes.starts_with("PK\x03\x04")) return Package{PackageFormat::Zip, std::nullopt, std::nullopt, bytes};
  // The CRX readers take their fixed header fields without checking bounds; these 16 bytes are
  // what allows that.
  if (bytes.size() < 16 || !bytes.starts_with("Cr24")) return fail(std::string(kNotAPackage));
  std::uint32_t version = u32_le(bytes, 4);
  if (version == 2) return read_crx2(bytes);
  if (version == 3) return read_crx3(bytes);
  return fail(fmt::format("gói .crx phiên bản {} không được hỗ trợ", version));
}

Result<void> unpack_zip(std::string_view archive, const fs::path& target) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer, which still belongs to the caller and must stay
  // alive while the archive is open.
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  std::unique_ptr<zip_t, ZipFree> zip;
  if (source != nullptr) {
    zip.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
    // Opening takes over the source only on success; after a failure it is still ours to free.
    if (!zip) zip_source_free(source);
  }
  if (!zip) {
    // The message is copied into the Error before the line below releases the memory it may point
    // to.
    Error cause(zip_error_strerror(&error));
    zip_error_fini(&error);
    return std::unexpected(std::move(cause).context("gói tiện ích không đọc được"));
  }
  zip_error_fini(&error);
  zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
  // Checked before the target is created, so an archive with too many entries writes nothing.
  if (entries < 0 || static_cast<std::uint64_t>(entries) > kMaxEntries) return fail("gói tiện ích có quá nhiều file");
  TRY(make_target(target));
  std::uint64_t total = 0;
  std::vector<char> buf(1 << 18);
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(entries); ++i) {
    std::unique_ptr<zip_file_t, ZipFileFree> file(zip_fopen_index(zip.get(), i, 0));
    if (!file) return std::unexpected(Error(zip_strerror(zip.get())).context("gói tiện ích bị hỏng"));
    // The raw bytes are requested, without libzip converting them, so entry_parts judges the name
    // as stored.
    const char* raw = zip_get_name(zip.get(), i, ZIP_FL_ENC_RAW);
    std::string_view name = raw != nullptr ? raw : "";
    auto parts = entry_parts(name);
    if (!parts) return fail(fmt::format("gói tiện ích chứa đường dẫn không hợp lệ: {}", unicode::lossy_utf8(name)));
    // Dropped only at the top level of the archive; a folder of that name further down is
    // unpacked.
    if (!parts->empty() && parts->front() == "_metadata") continue;
    if (is_link_entry(zip.get(), i)) continue;
    if (name.ends_with('/') || name.ends_with('\\')) {
      TRY(make_dirs_under(target, *parts, parts->size()));
      continue;
    }
    // A name such as "a/.." resolves to the target itself, so there is no file to write.
    if (parts->empty()) continue;
    // An archive need not list its folders, or may list them after their files, so parents are
    // created here as well.
    TRY(make_dirs_under(target, *parts, parts->size() - 1));
    fs::path path = target;
    for (const std::string& part : *parts) path /= part;
    // Opening truncates, so when two entries resolve to the same path the later one wins.
    OutFile out(path);
    if (!out.ok()) return std::unexpected(errno_error());
    std::uint64_t left = kEntryReadCap;
    while (left > 0) {
      zip_int64_t n = zip_fread(file.get(), buf.data(), std::min<std::uint64_t>(buf.size(), left));
      if (n < 0) return std::unexpected(Error(zip_file_strerror(file.get())));
      if (n == 0) break;
      TRY(out.write(buf.data(), static_cast<std::size_t>(n)));
      left -= static_cast<std::uint64_t>(n);
      total += static_cast<std::uint64_t>(n);
      // Checked as it is written, so a bomb stops at the limit, not at its own size.
      if (total > kMaxUnpackedBytes) return fail(std::string(kTooLarge));
    }
    TRY(out.close());
  }
  return {};
}

// `count` and `total` are shared through the recursion, so the limits hold for the whole tree and
// not per folder. The first caller must pass both as zero.
Result<void> copy_folder(const fs::path& source, const fs::path& target, std::size_t& count, std::uint64_t& total) {
  TRY(make_target(target));
  std::error_code ec;
  fs::directory_iterator it(source, ec);
  if (ec) return std::unexpected(files::io_error(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& from = it->path();
    std::string name = from.filename().string();
    // Skipped at each depth, because the recursion runs the same test.
    if (name == ".git" || name == "_metadata") continue;
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return std::unexpected(errno_error());
    if (S_ISDIR(st.st_mode)) {
      TRY(copy_folder(from, target / name, count, total));
    } else if (S_ISREG(st.st_mode)) {
      ++count;
      // The listed size stops an oversized file before it is copied; `total` itself grows in
      // copy_file, by the bytes really read.
      if (count > kMaxFolderFiles || total + static_cast<std::uint64_t>(st.st_size) > kMaxUnpackedBytes) {
        return fail(std::string(kFolderTooLarge));
      }
      TRY(copy_file(from, target / name, total));
    }
    // Links, FIFOs, sockets and devices are not part of an extension: a FIFO would block
    // the copy, a device would be read as data, a link would reach outside the folder.
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops as if finished;
  // without this test a partial copy would count as complete.
  if (ec) return std::unexpected(files::io_error(ec));
  return {};
}

Result<Extension> install_package(std::string_view bytes, const fs::path& target) {
  // Signatures are checked in this step, so a refused package leaves no files behind.
  Package package = TRY(read_package(bytes));
  TRY(unpack_zip(package.archive, target));
  return finish_install(target, package.key);
}

Result<void> check_store_package(std::string_view bytes, std::string_view id) {
  Package package = TRY(read_package(bytes));
  // A ZIP carries no key and so cannot show whose it is. For a CRX, the key has passed its
  // signature check by now, and its hash must give the requested id.
  if (package.format == PackageFormat::Zip || !package.key || id_of_key_bytes(*package.key) != id) {
    return fail(std::string(kNotRequested));
  }
  return {};
}

Result<Extension> install_store_package(std::string_view bytes, const fs::path& target, std::string_view id) {
  // Run before unpacking, so a package for another extension never touches the disk; the price is
  // that the package is read and hashed twice.
  TRY(check_store_package(bytes, id));
  Extension ext = TRY(install_package(bytes, target));
  // Still needed after the first check: add_key keeps a "key" the manifest already has, and that
  // one may give a different id.
  if (ext.id != id) return fail(std::string(kNotRequested));
  return ext;
}

Result<Extension> install_folder(const fs::path& source, const fs::path& target) {
  // Tested on the source before copying, so a wrongly chosen folder gets its own message at once.
  if (!has_manifest_file(source)) return fail("thư mục này không có manifest.json — hãy chọn thư mục gốc của tiện ích");
  std::size_t count = 0;
  std::uint64_t total = 0;
  TRY(copy_folder(source, target, count, total));
  // A folder has no signature and so no proven key; its record has an id only if the manifest
  // itself holds a "key" that decodes.
  return finish_install(target, std::nullopt);
}

}  // namespace talvo_browser::core::extensions
