/*
 * Wraps POSIX file calls so that failures come back as an Error built from errno. Reads open
 * through open_regular, which turns away whatever is not a regular file, and check sizes both
 * before and during the read. Most writes go through write_to, which also reports a failing close;
 * copy_regular has its own loop because it removes its target on failure. Descriptors sit in Fd,
 * so an early return closes them. Files are created with mode 0600, except user files, which leave
 * their mode to the umask.
 */
#include "core/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fmt/format.h>
#include <utility>

namespace talvo_browser::core::files {
namespace {

// Reads errno as it is now, so it must be called before anything else that may set it.
std::error_code last_error() { return {errno, std::generic_category()}; }

// Closes the descriptor when it goes.
struct Fd {
  // A value of -1 means nothing is owned; code that hands the descriptor on or closes it itself
  // stores -1 here first.
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// A descriptor on the file, with its status, when it is a regular one. O_NONBLOCK keeps the
// open of a FIFO from waiting for a writer; reads of a regular file never block on it.
Result<int> open_regular(const fs::path& path, struct stat& st, int extra_flags = 0) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | extra_flags);
  if (fd < 0) return std::unexpected(io_error(last_error()));
  Fd file{fd};
  if (::fstat(fd, &st) != 0) return std::unexpected(io_error(last_error()));
  if (!S_ISREG(st.st_mode)) return fail("không phải tệp thường", ErrorKind::InvalidData);
  // From here the caller owns the descriptor; on the failing paths above, `file` still closes it.
  file.fd = -1;
  return fd;
}

// Writes all the bytes to the open file (continuing after partial writes) and closes it.
Result<void> write_to(Fd& file, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(last_error()));
    }
    done += static_cast<std::size_t>(n);
  }
  // The descriptor is given up before the close so that the destructor does not close it again.
  // The close is checked because some file systems report a failed write only then.
  int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0) return std::unexpected(io_error(last_error()));
  return {};
}

// The n-th name for a copy set aside: `to` itself, then ".2", ".3", ... before its extension.
fs::path aside_name(const fs::path& to, int n) {
  // For "a/list.json", n = 2 gives "a/list.2.json".
  if (n == 1) return to;
  return to.parent_path() / fmt::format("{}.{}{}", to.stem().string(), n, to.extension().string());
}

}  // namespace

ErrorKind kind_of(std::error_code ec) {
  // ENOTDIR means that a part of the path before the last is not a folder, so the file cannot
  // exist either.
  if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) {
    return ErrorKind::NotFound;
  }
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) {
    return ErrorKind::PermissionDenied;
  }
  return ErrorKind::Other;
}

Error io_error(std::error_code ec) {
  // On errno 2 the text reads like "No such file or directory (os error 2)".
  return Error(fmt::format("{} (os error {})", ec.message(), ec.value()), kind_of(ec));
}

static Result<std::string> read_bounded(const fs::path& path, std::size_t max_bytes, int extra_flags) {
  struct stat st {};
  Fd file{TRY(open_regular(path, st, extra_flags))};
  auto too_large = [&] { return fail(fmt::format("tệp lớn hơn {} byte", max_bytes), ErrorKind::InvalidData); };
  // Refuses a file already too large before any memory is reserved for it.
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) return too_large();
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  // The file may grow while it is read: one byte over the cap is enough to tell.
  char buf[65536];
  while (out.size() <= max_bytes) {
    // With a cap of 10 and 4 bytes held, this asks for at most 7, so the text can reach 11 and no
    // more.
    ssize_t n = ::read(file.fd, buf, std::min(sizeof buf, max_bytes + 1 - out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(last_error()));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  if (out.size() > max_bytes) return too_large();
  return out;
}

Result<std::string> read_all(const fs::path& path, std::size_t max_bytes) { return read_bounded(path, max_bytes, 0); }

Result<std::string> read_all_no_link(const fs::path& path, std::size_t max_bytes) {
  return read_bounded(path, max_bytes, O_NOFOLLOW);
}

Result<void> copy_regular(const fs::path& from, const fs::path& to, std::uintmax_t max_bytes) {
  struct stat st {};
  Fd source{TRY(open_regular(from, st))};
  auto too_large = [&] { return fail(fmt::format("tệp lớn hơn {} byte", max_bytes), ErrorKind::InvalidData); };
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) return too_large();
  // O_EXCL makes an existing target an error. The unlink in `failed` is therefore reached only for
  // a file created here, never for one that was there before.
  Fd target{::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)};
  if (target.fd < 0) return std::unexpected(io_error(last_error()));
  auto failed = [&](Error e) -> Result<void> {
    ::unlink(to.c_str());
    return std::unexpected(std::move(e));
  };
  char buf[65536];
  std::uintmax_t copied = 0;
  while (true) {
    ssize_t n = ::read(source.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(io_error(last_error()));
    }
    if (n == 0) break;
    // Counted before the write, so no more than max_bytes ever reach the target.
    copied += static_cast<std::uintmax_t>(n);
    // The file may grow while it is copied.
    if (copied > max_bytes) return failed(too_large().error());
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(n)) {
      ssize_t w = ::write(target.fd, buf + done, static_cast<std::size_t>(n) - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return failed(io_error(last_error()));
      }
      done += static_cast<std::size_t>(w);
    }
  }
  // A failing close also counts as a failed copy, and the target is removed.
  int fd = std::exchange(target.fd, -1);
  if (::close(fd) != 0) return failed(io_error(last_error()));
  return {};
}

// Gives fewer than n bytes when the file is shorter or a read fails, and an empty string when it
// cannot be opened; the caller cannot tell these apart.
std::string read_prefix(const fs::path& path, std::size_t n) {
  struct stat st {};
  auto opened = open_regular(path, st);
  std::string out;
  if (!opened) return out;
  Fd file{*opened};
  // The full n bytes are allocated before reading, whatever the file's size, so n should stay
  // small.
  out.resize(n);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(file.fd, out.data() + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  out.resize(got);
  return out;
}

Result<void> write_all(const fs::path& path, std::string_view bytes) {
  // The mode applies only when the file is created; an existing one is emptied and keeps its own.
  Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
  if (file.fd < 0) return std::unexpected(io_error(last_error()));
  return write_to(file, bytes);
}

namespace {

Result<bool> write_user_file(const fs::path& path, std::string_view bytes, int flags) {
  Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666)};
  if (file.fd < 0) {
    // False has this one meaning: O_EXCL was asked for and the name is taken. Nothing was written
    // then, and it is not an error.
    if (errno == EEXIST && (flags & O_EXCL) != 0) return false;
    return std::unexpected(io_error(last_error()));
  }
  if (auto written = write_to(file, bytes); !written) {
    std::error_code ec;
    // The removal has its own error code, which is dropped, so the caller sees why the write
    // failed.
    fs::remove(path, ec);
    return std::unexpected(std::move(written).error());
  }
  return true;
}

}  // namespace

Result<bool> write_new_user_file(const fs::path& path, std::string_view bytes) {
  return write_user_file(path, bytes, O_EXCL);
}

Result<void> replace_user_file(const fs::path& path, std::string_view bytes) {
  // Without O_EXCL the result is never false, so only the error matters.
  if (auto written = write_user_file(path, bytes, O_TRUNC); !written) return std::unexpected(std::move(written).error());
  return {};
}

Result<void> create_dirs(const fs::path& dir) {
  if (dir.empty()) return {};
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return {};
  // Works upwards until a folder exists, then creates downwards: for "a/b/c" with only "a"
  // present, "b" is made and then "c". The comparison with dir ends the climb at the root, which
  // is its own parent.
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    if (auto parent = create_dirs(dir.parent_path()); !parent) return parent;
  }
  // EEXIST is let through because another process may have made the folder since the check above.
  // The test below then tells a folder from a file of that name.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(io_error(last_error()));
  }
  if (!fs::is_directory(dir, ec)) {
    return std::unexpected(io_error(std::make_error_code(std::errc::not_a_directory)));
  }
  return {};
}

Result<void> replace(const fs::path& from, const fs::path& to) {
  // rename puts the new file in place of an existing one in a single step, but only within one
  // file system.
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(io_error(last_error()));
  return {};
}

Result<fs::path> move_aside(const fs::path& from, const fs::path& to) {
  for (int n = 1;; ++n) {
    fs::path target = aside_name(to, n);
    // The no-replace flag makes the test for a free name and the move one step, so a file that
    // appears meanwhile is not overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      return target;
    }
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return std::unexpected(io_error(last_error()));
    // A file system without the no-replace rename: look first, then rename.
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as a
    // taken name.
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    if (auto moved = replace(from, target); !moved) return std::unexpected(std::move(moved).error());
    return target;
  }
}

Result<fs::path> write_aside(std::string_view bytes, const fs::path& to) {
  for (int n = 1;; ++n) {
    fs::path target = aside_name(to, n);
    // Creating with O_EXCL claims the name, so two writers cannot end up with the same one.
    Fd file{::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (file.fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(io_error(last_error()));
    }
    if (auto written = write_to(file, bytes); !written) return std::unexpected(std::move(written).error());
    return target;
  }
}

void remove_if_empty_dir(const fs::path& dir) {
  std::error_code ec;
  // remove() takes a link itself, so only a real folder is handed to it; a folder that is
  // not empty makes it fail, which is the point.
  if (fs::symlink_status(dir, ec).type() == fs::file_type::directory) fs::remove(dir, ec);
}

bool remove_entries(const fs::path& folder, std::string_view prefix) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(folder, ec);
  // Tested before `ec`, since a missing folder may set that as well; with no folder there is
  // nothing left to remove.
  if (status.type() == fs::file_type::not_found) return true;
  if (ec) return false;
  bool all = true;
  fs::directory_iterator it(folder, ec);
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::u8string name = it->path().filename().u8string();
    if (!std::string_view(reinterpret_cast<const char*>(name.data()), name.size()).starts_with(prefix)) continue;
    // A code of its own, because the loop runs only while `ec` is clear: one entry that cannot be
    // removed, such as a folder that is not empty, makes the result false but does not stop the
    // rest.
    std::error_code remove_ec;
    fs::remove(it->path(), remove_ec);
    if (remove_ec) all = false;
  }
  // An error while listing also gives false, since entries may have gone unseen.
  return all && !ec;
}

}  // namespace talvo_browser::core::files
