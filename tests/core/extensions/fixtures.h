/*
 * Builds complete extension packages in memory and returns each as a byte string. A list of
 * entries becomes an archive, and the archive is then wrapped in a header whose lengths, keys and
 * signatures are computed from it. Keys also give their DER public form, which is hashed into the
 * expected id, so a test can work out the id on its own. Crx3 has settings that spoil one part of
 * a package while the rest stays well formed.
 */
#pragma once
// Extension packages made at test time: ZIP archives through libzip, CRX2 and CRX3 files
// signed with fresh OpenSSL keys (with a small protocol-buffers writer for the header).

#include <sys/stat.h>
#include <zip.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace talvo_browser::testing::ext {

enum class EntryKind { File, Folder, Link };

struct Entry {
  std::string name;
  std::string content;
  EntryKind kind = EntryKind::File;
  std::uint32_t mode = 0;  // Unix mode to store, when not 0
};

// Entries are added in list order. A file name given twice keeps the later content, because of
// ZIP_FL_OVERWRITE, but a folder given twice makes this throw.
inline std::string make_zip(const std::vector<Entry>& entries, bool deflate = true) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  // A successful zip_close gives up the archive's reference to the buffer. This second one keeps
  // it alive so the finished bytes can be read back below.
  zip_source_keep(buffer);
  zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (zip == nullptr) throw std::runtime_error("zip_open_from_source");
  for (const Entry& e : entries) {
    zip_int64_t index = -1;
    if (e.kind == EntryKind::Folder) {
      index = zip_dir_add(zip, e.name.c_str(), ZIP_FL_ENC_RAW);
    } else {
      // libzip does not copy the content and reads it only in zip_close, so the entries must stay
      // unchanged until then.
      zip_source_t* data = zip_source_buffer(zip, e.content.data(), e.content.size(), 0);
      index = zip_file_add(zip, e.name.c_str(), data, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
      if (index >= 0) zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1);
    }
    if (index < 0) throw std::runtime_error(std::string("zip add: ") + zip_strerror(zip));
    std::uint32_t mode = e.mode;
    if (e.kind == EntryKind::Link) mode = S_IFLNK | 0777;
    // The Unix mode sits in the upper 16 bits: a link's 0120777 is 0xA1FF and is stored as
    // 0xA1FF0000.
    if (mode != 0) zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode << 16);
  }
  if (zip_close(zip) != 0) throw std::runtime_error("zip_close");
  zip_stat_t st;
  zip_source_open(buffer);
  zip_source_stat(buffer, &st);
  std::string out(st.size, '\0');
  zip_source_read(buffer, out.data(), st.size);
  zip_source_close(buffer);
  zip_source_free(buffer);
  return out;
}

// ---- Protocol buffers

inline std::string varint(std::uint64_t v) {
  std::string out;
  // Seven bits go out at a time, lowest first, and the top bit says that more follow. 300 gives AC
  // 02.
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
  return out;
}
// Wire type 2 means a length and then the bytes: field(2, "ab") is 12 02 61 62, and number 10000
// starts with 82 F1 04.
inline std::string field(std::uint64_t number, std::string_view bytes) {
  return varint(number << 3 | 2) + varint(bytes.size()) + std::string(bytes);
}
inline std::string u32le(std::uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// ---- Keys and signatures

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

// Copies share one OpenSSL key. The rsa flag does not affect signing, only the proof field Crx3
// uses, so a test can flip it on a copy.
struct TestKey {
  std::shared_ptr<EVP_PKEY> key;
  bool rsa = true;

  static TestKey rsa_key() { return {std::shared_ptr<EVP_PKEY>(EVP_RSA_gen(2048), EVP_PKEY_free), true}; }
  static TestKey ec_key() { return {std::shared_ptr<EVP_PKEY>(EVP_EC_gen("P-256"), EVP_PKEY_free), false}; }

  std::string der() const {
    unsigned char* out = nullptr;
    // With out null, i2d_PUBKEY allocates the buffer itself, so it has to be freed here after the
    // copy.
    int n = i2d_PUBKEY(key.get(), &out);
    std::string der(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
    OPENSSL_free(out);
    return der;
  }
  std::string sign(const EVP_MD* md, std::string_view message) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, md, nullptr, key.get());
    std::size_t size = 0;
    EVP_DigestSign(ctx, nullptr, &size, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    std::string sig(size, '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    // The first call gives only an upper bound. An ECDSA signature can be shorter, and leftover
    // zero bytes would spoil it.
    sig.resize(size);
    return sig;
  }
};

inline std::string sha256(std::string_view bytes) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d);
  return std::string(reinterpret_cast<char*>(d), sizeof d);
}

// The id letters of raw key bytes.
inline std::string id_of(std::string_view der) {
  // Sixteen bytes give 32 letters, high half first, from "a" for 0 to "p" for 15: e3 becomes "od".
  std::string digest = sha256(der), id;
  for (int i = 0; i < 16; ++i) {
    id += static_cast<char>('a' + ((static_cast<unsigned char>(digest[i])) >> 4));
    id += static_cast<char>('a' + (static_cast<unsigned char>(digest[i]) & 15));
  }
  return id;
}

// The signature covers the archive alone, so the header's lengths are not protected by it.
inline std::string crx2(const TestKey& key, std::string_view zip) {
  std::string der = key.der();
  std::string sig = key.sign(EVP_sha1(), zip);
  return "Cr24" + u32le(2) + u32le(static_cast<std::uint32_t>(der.size())) + u32le(static_cast<std::uint32_t>(sig.size())) +
         der + sig + std::string(zip);
}

struct Crx3 {
  std::vector<TestKey> keys;                   // each gives one proof, RSA as field 2, EC as field 3
  std::optional<std::string> crx_id;           // 16 bytes; by default that of the first key
  bool signed_data = true;                     // whether field 10000 is there at all
  std::string extra;                           // bytes appended to the header (cut fields)
  std::string tamper_signature_of;             // a key's der whose signature is spoiled

  std::string build(std::string_view zip) const {
    std::string id = crx_id ? *crx_id : (keys.empty() ? std::string(16, 'x') : sha256(keys.front().der()).substr(0, 16));
    std::string sdata = signed_data ? field(1, id) : std::string();
    // The explicit 16 keeps the zero byte that ends the 15 letters. Each key signs this same
    // message, which leaves out the proofs and extra, so those can change without breaking a
    // signature.
    std::string message = std::string("CRX3 SignedData\0", 16) + u32le(static_cast<std::uint32_t>(sdata.size())) + sdata +
                          std::string(zip);
    std::string header;
    for (const TestKey& k : keys) {
      std::string der = k.der();
      std::string sig = k.sign(EVP_sha256(), message);
      if (der == tamper_signature_of) sig[sig.size() / 2] ^= 1;
      header += field(k.rsa ? 2 : 3, field(1, der) + field(2, sig));
    }
    if (signed_data) header += field(10000, sdata);
    header += extra;
    return "Cr24" + u32le(3) + u32le(static_cast<std::uint32_t>(header.size())) + header + std::string(zip);
  }
};

}  // namespace talvo_browser::testing::ext
