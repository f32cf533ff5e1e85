/*
 * Takes a release from its manifest to the install folder in two stages, then removes what earlier
 * runs left. Downloading writes each file to a ".part", checks its size and digest and only then
 * gives it its staged name. Applying checks every staged file before it touches the install
 * folder, then swaps them one at a time, recording each swap so that a failure can undo them in
 * reverse. Every digest here comes from the same hashing code. The apply and the clean-up share
 * one mutex and one set of paths made by this process.
 */
#include "core/update/staging.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/files.h"
#include "core/hex.h"
#include "core/text.h"
#include "core/unicode.h"

namespace talvo_browser::core::update {
namespace {

constexpr std::size_t kChunk = 65536;

// Reads errno, so it has to run before any other call that could overwrite it.
std::error_code last_error() { return {errno, std::generic_category()}; }
Error system_error() { return files::io_error(last_error()); }

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  // The moved-from object holds -1, so exactly one owner closes the descriptor as it passes out
  // through a Result.
  Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now, reporting the error a delayed write may surface only here.
  Result<void> close() {
    int f = fd;
    // Given up before the close: even when close reports an error, the destructor must not close
    // the number again, since it may by then belong to another file.
    fd = -1;
    if (::close(f) != 0) return std::unexpected(system_error());
    return {};
  }
};

class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr); }
  void update(std::string_view bytes) { EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()); }
  // Finishes the digest, so it is called once, after the last update.
  std::string hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx_.get(), digest, &len);
    return hex::encode(std::string_view(reinterpret_cast<const char*>(digest), len));
  }

 private:
  struct Free {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> ctx_;
};

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error());
    }
    // A write may take only part of the bytes: if 40000 of 65536 are written, the loop goes round
    // again with the remaining 25536.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// A fresh file of that name (whatever had the name, a link included, goes first).
Result<Fd> create_fresh(const fs::path& path, mode_t mode) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(system_error());
  // With O_EXCL, a file or link that takes the name again after the unlink makes the open fail
  // instead of being written through.
  Fd f(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (f.fd < 0) return std::unexpected(system_error());
  // The mode is meant whole, whatever the umask.
  if (::fchmod(f.fd, mode) != 0) return std::unexpected(system_error());
  return f;
}

void remove_quietly(const fs::path& path) { ::unlink(path.c_str()); }

// Renames without ever replacing what has the new name: two applies in one millisecond must
// not overwrite each other's ".old" files.
Result<void> rename_noreplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // Only these two errors mean that the flag is not supported. Any other, such as EEXIST for a
  // name already taken, is the real answer and is returned.
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(system_error());
  // A filesystem without the flag: a hard link cannot replace either.
  if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(system_error());
  if (::unlink(from.c_str()) != 0) {
    // Saved before the next unlink can change errno. That unlink takes the second name away again,
    // so a failed rename leaves the file under its old name only.
    Error e = system_error();
    ::unlink(to.c_str());
    return std::unexpected(std::move(e));
  }
  return {};
}

// The apply and the clean-up never run at once, and the clean-up leaves what this process's
// applies made.
std::mutex& update_lock() {
  static std::mutex m;
  return m;
}
// Read and changed only while update_lock is held. Paths compare as they are written, so the apply
// and the clean-up must be given the install folder in the same spelling.
std::set<fs::path>& made_by_this_run() {
  static std::set<fs::path> paths;
  return paths;
}

// Reads the file to its end in 64 KiB pieces, hashing each and handing it on.
Result<std::string> read_hashed(int fd, const std::function<Result<void>(std::string_view)>& each) {
  Sha256 sha;
  std::vector<char> buf(kChunk);
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error());
    }
    if (n == 0) break;
    std::string_view chunk(buf.data(), static_cast<std::size_t>(n));
    sha.update(chunk);
    // An error from the callback ends the read at once. The callback may be empty when only the
    // digest is wanted, and an empty file never calls it.
    if (each) TRY(each(chunk));
  }
  return sha.hex();
}

// O_NOFOLLOW looks at the last part of the path: if that is a symbolic link, the open fails.
Result<Fd> open_no_follow(const fs::path& path) {
  Fd in(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.fd < 0) return std::unexpected(system_error());
  return in;
}

// Copies the staged file to `to` while hashing what is written, so that a staged file changed
// after its check cannot slip in; links are not followed.
Result<std::string> copy_hashed(const fs::path& from, const fs::path& to, mode_t mode) {
  Fd in = TRY(open_no_follow(from));
  Fd out = TRY(create_fresh(to, mode));
  std::string digest = TRY(read_hashed(in.fd, [&](std::string_view chunk) { return write_all(out.fd, chunk); }));
  // Flushed to disk before the caller renames the copy into place. On any failure here a partial
  // copy may remain, and the caller removes it.
  if (::fsync(out.fd) != 0) return std::unexpected(system_error());
  TRY(out.close());
  return digest;
}

// The mode of the copy: that of the file it replaces, or 0755 for a new program and 0644 for
// any other new file.
mode_t mode_for(const fs::path& target, std::string_view name) {
  struct stat st {};
  // The mask drops the file type and keeps the permission bits, so a replaced file with mode 0750
  // gets a copy with 0750.
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return text::ascii_lowercase(name).ends_with(".exe") ? 0755 : 0644;
}

// A dangling link counts as existing too. It is then moved aside like a file, where a plain stat
// would miss it and the final rename would find the name taken.
bool exists_no_follow(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

struct InstallStep {
  fs::path target;
  // Empty when the target did not exist before, in which case undoing the step means only deleting
  // the new file.
  std::optional<fs::path> old;
};

// Undoes the newest step first. A step may have failed before its new file was placed; the unlink
// then finds nothing, and the old file still gets its name back. Failures are passed over so that
// the remaining steps are still undone.
void roll_back(const std::vector<InstallStep>& steps) {
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    remove_quietly(it->target);
    if (it->old) ::rename(it->old->c_str(), it->target.c_str());
  }
}

// Replaces one file, in an order that keeps the old one until the new one is proven: copy, compare
// the digest, move the old file aside, record the step, place the copy. A failure before the step
// is recorded has left the target as it was, so it only has to remove the ".new" file.
Result<void> swap_in(const fs::path& staging, const UpdateFile& file, const fs::path& install_dir, std::int64_t ms,
                     const SwapHook& hook, std::vector<InstallStep>& steps) {
  fs::path target = install_dir / file.name;
  // The copy is made inside the install folder so that the final rename stays on one filesystem,
  // wherever the staging folder is.
  fs::path fresh = install_dir / (file.name + ".new");
  made_by_this_run().insert(fresh);
  auto copied = copy_hashed(staging / file.name, fresh, mode_for(target, file.name));
  if (!copied) {
    remove_quietly(fresh);
    return fail("không ghi được vào thư mục cài đặt: " + copied.error().chain_form());
  }
  if (*copied != text::ascii_lowercase(file.sha256)) {
    remove_quietly(fresh);
    return fail("file đã tải bị thay đổi: " + file.name);
  }
  std::optional<fs::path> old;
  if (exists_no_follow(target)) {
    // For example, "app.exe" with ms 1700000000000 becomes "app.exe.1700000000000.old", the form
    // is_leftover_name recognises later.
    old = install_dir / fmt::format("{}.{}.old", file.name, ms);
    made_by_this_run().insert(*old);
    if (auto moved = rename_noreplace(target, *old); !moved) {
      remove_quietly(fresh);
      return fail(fmt::format("không đổi tên được {}: {}", file.name, moved.error().chain_form()));
    }
  }
  // Recorded before the new file is placed: from here the target's name is vacant, and a failure
  // below relies on roll_back to restore it.
  steps.push_back({target, old});
  if (hook) hook(target);
  if (auto placed = rename_noreplace(fresh, target); !placed) {
    remove_quietly(fresh);
    return fail(fmt::format("không thay được {}: {}", file.name, placed.error().chain_form()));
  }
  return {};
}

}  // namespace

Result<std::string> file_sha256(const fs::path& path) {
  Fd in = TRY(open_no_follow(path));
  return read_hashed(in.fd, {});
}

Result<fs::path> download_files(const http::Client& client, const Manifest& manifest, const fs::path& staging_root,
                                const Progress& progress) {
  fs::path staging = staging_root / staging_name(manifest.version);
  TRY(files::create_dirs(staging));
  std::uint64_t total = 0;
  for (const auto& f : manifest.files) total += f.size;
  std::uint64_t received = 0;
  auto report = [&] {
    if (progress) progress(received, total);
  };
  for (const UpdateFile& file : manifest.files) {
    fs::path target = staging / file.name;
    std::string expected = text::ascii_lowercase(file.sha256);
    if (auto staged = file_sha256(target); staged && *staged == expected) {
      // A reused file counts in full, so that progress still reaches the total: with files of 100
      // and 50 bytes and the first already staged, the first report is 100 of 150.
      received += file.size;
      report();
      continue;
    }
    fs::path part = staging / (file.name + ".part");
    // One attempt at one file, wrapped in a lambda so that every early return, those inside TRY
    // included, comes to the single place below that removes the ".part" file.
    auto staged = [&]() -> Result<void> {
      // Private to this user while staged; the installed mode is chosen by mode_for when the file
      // is applied.
      Fd out = TRY(create_fresh(part, 0600));
      Sha256 sha;
      std::uint64_t count = 0;
      auto sink = [&](std::string_view chunk) -> Result<void> {
        // The body comes in pieces of libcurl's choosing; they are cut to 64 KiB here so
        // that every write and progress report stays bounded.
        while (!chunk.empty()) {
          std::string_view piece = chunk.substr(0, kChunk);
          chunk.remove_prefix(piece.size());
          count += piece.size();
          // Checked before the piece is hashed or written, so the ".part" file never grows past
          // the signed size.
          if (count > file.size) return fail(file.name + " lớn hơn kích thước đã ký");
          sha.update(piece);
          TRY(write_all(out.fd, piece));
          received += piece.size();
          report();
        }
        return {};
      };
      auto got = client.get(file.url, sink, http::BodyLimit{file.size + 1, true});
      if (!got) {
        // The sink's own error already says what went wrong, such as a full disk or a file too
        // large, so it is passed on without being reported as a network failure.
        if (got.error().kind == http::Failure::Kind::Sink) return std::unexpected(std::move(got.error().error));
        return fail(fmt::format("không tải được {}: {}", file.name, got.error().message()));
      }
      if (::fsync(out.fd) != 0) return std::unexpected(system_error());
      TRY(out.close());
      if (count != file.size) return fail(fmt::format("{} tải thiếu ({}/{} byte)", file.name, count, file.size));
      if (sha.hex() != expected) return fail(file.name + " sai mã kiểm tra SHA-256");
      // The staged name is taken only after size and digest have matched, so an interrupted
      // download leaves at most a ".part" file.
      remove_quietly(target);
      if (::rename(part.c_str(), target.c_str()) != 0) return std::unexpected(system_error());
      return {};
    }();
    if (!staged) {
      remove_quietly(part);
      return std::unexpected(std::move(staged.error()));
    }
  }
  return staging;
}

Result<void> apply_update(const fs::path& staging, const Manifest& manifest, const fs::path& install_dir,
                          std::int64_t ms, std::string_view reference, const SwapHook& before_swap_for_testing) {
  // Held for the whole apply, hook and rollback included. The mutex is not recursive, so the hook
  // must not call apply_update or cleanup.
  std::lock_guard lock(update_lock());
  if (!version_is_newer(manifest.version, reference)) {
    return fail(fmt::format("không cài bản {}: không mới hơn bản {}", manifest.version, reference));
  }
  for (const UpdateFile& file : manifest.files) {
    // The names become paths in the install folder: only the rule's names, never a path.
    if (!is_allowed_file_name(file.name)) return fail("tên file không được phép: " + file.name);
  }
  // A first pass over all files, so that a missing or altered one is found before anything in the
  // install folder changes. swap_in hashes each file again as it copies.
  for (const UpdateFile& file : manifest.files) {
    auto digest = file_sha256(staging / file.name);
    if (!digest) return std::unexpected(std::move(digest.error()).context("thiếu file đã tải: " + file.name));
    if (*digest != text::ascii_lowercase(file.sha256)) return fail("file đã tải bị thay đổi: " + file.name);
  }
  std::vector<InstallStep> steps;
  for (const UpdateFile& file : manifest.files) {
    if (auto swapped = swap_in(staging, file, install_dir, ms, before_swap_for_testing, steps); !swapped) {
      roll_back(steps);
      return swapped;
    }
  }
  // The ".old" files stay after a success. This process's clean-up skips them, so they go when a
  // later run cleans up.
  return {};
}

bool is_leftover_name(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view base;
  if (name.ends_with(".old")) {
    std::string_view rest = name.substr(0, name.size() - 4);
    // The last dot separates the digits from the name: "app.exe.1700000000000.old" gives the
    // digits "1700000000000" and the base "app.exe". With no dot or no digits it is not a
    // leftover.
    std::size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == rest.size()) return false;
    for (char c : rest.substr(dot + 1)) {
      if (c < '0' || c > '9') return false;
    }
    base = rest.substr(0, dot);
  } else if (name.ends_with(".new")) {
    base = name.substr(0, name.size() - 4);
  } else if (name.ends_with(".part")) {
    base = name.substr(0, name.size() - 5);
  } else {
    return false;
  }
  return is_allowed_file_name(base);
}

std::uint64_t cleanup(const fs::path& install_dir, const fs::path& staging_root, std::string_view running_version) {
  std::lock_guard lock(update_lock());
  std::uint64_t count = 0;
  std::error_code ec;
  for (fs::directory_iterator it(install_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = unicode::lossy_utf8(it->path().filename().native());
    if (!is_leftover_name(name)) continue;
    std::error_code kind_ec;
    // The link test is needed beside the other because is_regular_file follows links and would
    // accept a link to a regular file.
    if (it->is_symlink(kind_ec) || !it->is_regular_file(kind_ec)) continue;
    if (made_by_this_run().contains(it->path())) continue;
    if (::unlink(it->path().c_str()) == 0) ++count;
  }
  ec.clear();
  for (fs::directory_iterator it(staging_root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    if (it->is_symlink(kind_ec) || !it->is_directory(kind_ec)) continue;
    std::string name = unicode::lossy_utf8(it->path().filename().native());
    // With 1.4.0 running, the folders 1.3.9 and 1.4.0 are deleted and 1.5.0 stays for its apply. A
    // folder whose name is no version counts as 0 and is deleted too.
    if (version_is_newer(name, running_version)) continue;
    std::error_code rm_ec;
    fs::remove_all(it->path(), rm_ec);
    if (!rm_ec) ++count;
  }
  return count;
}

}  // namespace talvo_browser::core::update
