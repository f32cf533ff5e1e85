#include "core/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fmt/format.h>

namespace talvo_browser::core::files {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// Closes the descriptor when it goes.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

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
  int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0) return std::unexpected(io_error(last_error()));
  return {};
}

// The n-th name for a copy set aside: `to` itself, then ".2", ".3", ... before its extension.
fs::path aside_name(const fs::path& to, int n) {
  if (n == 1) return to;
  return to.parent_path() / fmt::format("{}.{}{}", to.stem().string(), n, to.extension().string());
}

}  // namespace

ErrorKind kind_of(std::error_code ec) {
  if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) {
    return ErrorKind::NotFound;
  }
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) {
    return ErrorKind::PermissionDenied;
  }
  return ErrorKind::Other;
}

Error io_error(std::error_code ec) {
  return Error(fmt::format("{} (os error {})", ec.message(), ec.value()), kind_of(ec));
}

Result<std::string> read_all(const fs::path& path) {
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return std::unexpected(io_error(last_error()));
  std::string out;
  struct stat st {};
  if (::fstat(file.fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(file.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(last_error()));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::string read_prefix(const fs::path& path, std::size_t n) {
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  std::string out;
  if (file.fd < 0) return out;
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
  Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
  if (file.fd < 0) return std::unexpected(io_error(last_error()));
  return write_to(file, bytes);
}

Result<void> create_dirs(const fs::path& dir) {
  if (dir.empty()) return {};
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return {};
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    if (auto parent = create_dirs(dir.parent_path()); !parent) return parent;
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(io_error(last_error()));
  }
  if (!fs::is_directory(dir, ec)) {
    return std::unexpected(io_error(std::make_error_code(std::errc::not_a_directory)));
  }
  return {};
}

Result<void> replace(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(io_error(last_error()));
  return {};
}

Result<fs::path> move_aside(const fs::path& from, const fs::path& to) {
  for (int n = 1;; ++n) {
    fs::path target = aside_name(to, n);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      return target;
    }
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return std::unexpected(io_error(last_error()));
    // A file system without the no-replace rename: look first, then rename.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    if (auto moved = replace(from, target); !moved) return std::unexpected(std::move(moved).error());
    return target;
  }
}

Result<fs::path> write_aside(std::string_view bytes, const fs::path& to) {
  for (int n = 1;; ++n) {
    fs::path target = aside_name(to, n);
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

}  // namespace talvo_browser::core::files
