/*
 * Carries out one install on the worker thread: run_install calls install_files and turns its
 * outcome into a single done or error report. install_files probes the program of a moved install,
 * prepares the folder, copies the payload through Copier, writes the list of names, makes the
 * shortcuts and registers the browser. The previous folder is cleaned only after that, so a
 * failure on the way leaves the old program where it was. All steps report through the same
 * Reporter, with percentages that rise from 4 to 100.
 */
#include "setup/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <utility>

#include "core/files.h"
#include "core/version.h"
#include "install/registration.h"
#include "platform/posix/registration.h"
#include "setup/folder.h"
#include "setup/register.h"
#include "setup/shortcut.h"

namespace talvo_browser::setup {

namespace {


// The most that is written between two progress reports: 512 KiB, so a file of 1.2 MiB gives
// three.
constexpr std::size_t kChunkSize = 0x80000;

std::string error_text(int err) { return core::files::io_error({err, std::generic_category()}).message(); }

std::string with_error(std::string_view message, std::string_view error) {
  return std::string(message) + "\n" + std::string(error);
}

// Writes all of it; interrupted and partial writes go on, a write that takes nothing fails.
int write_whole(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A write of 0 bytes sets no errno and would make this loop spin forever, so EIO stands in as
    // the error.
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// A file that exists and cannot be opened for writing: a running program, or one we may
// not replace.
bool cannot_open_for_writing(const fs::path& file) {
  // Without O_CREAT and O_TRUNC the probe leaves the file as it was. O_NONBLOCK keeps the open
  // from waiting when the name belongs to a FIFO that has no reader.
  int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  // These two codes mean that there is no such file. Others count as not replaceable, such as
  // ETXTBSY for a running program or EACCES for missing rights.
  return errno != ENOENT && errno != ENOTDIR;
}

// Keeps references only, so the folder, payload and reporter must outlive it. One Copier serves
// the whole payload, because the progress is counted across files.
class Copier {
 public:
  Copier(const fs::path& dir, const Payload& payload, const Reporter& reporter)
      : dir_(dir), payload_(payload), reporter_(reporter) {}

  // The file through "<name>.new", renamed over the old one unless that one is in use.
  std::optional<std::string> copy(const PayloadFile& file) {
    const std::string name(file.name);
    const fs::path target = dir_ / name;
    fs::path tmp = target;
    tmp += ".new";
    const mode_t mode = file.name == install::kProgramFileName ? 0755 : 0644;
    ::unlink(tmp.c_str());
    // O_EXCL insists on a newly created file: whatever takes the name again after the unlink makes
    // the open fail instead of being written into.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return with_error("Không ghi được " + name + ":", error_text(errno));
    // The umask cuts the mode given to open (077 turns 0755 into 0700); fchmod sets it in full.
    int err = ::fchmod(fd, mode) == 0 ? 0 : errno;
    for (std::size_t at = 0; err == 0 && at < file.contents.size(); at += kChunkSize) {
      std::size_t n = std::min(kChunkSize, file.contents.size() - at);
      err = write_whole(fd, file.contents.data() + at, n);
      if (err != 0) break;
      written_ += n;
      // Copying covers 6 to 76 percent of the bar: with half of the payload written it shows 6 +
      // 0.5 * 70 = 41. An empty file never gets here, so it reports nothing.
      report_progress(reporter_, 1, 6.0 + static_cast<double>(written_) * 70.0 / static_cast<double>(payload_.total),
                      "Sao chép " + name);
    }
    // close can be the first call to report a failed write, but an earlier error is kept since it
    // names the cause.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) return with_error("Không ghi được " + name + ":", error_text(err));
    // Renaming over a running program would work here, but the running browser would then
    // go on from a file that is no longer installed.
    if (cannot_open_for_writing(target)) {
      ::unlink(tmp.c_str());
      return std::string(kInUseMessage);
    }
    // Both names are in one folder, so the rename swaps the file in one step and no half-written
    // program appears under the final name.
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
      return with_error("Không thay được " + name + ":", error_text(errno));
    }
    return std::nullopt;
  }

 private:
  const fs::path& dir_;
  const Payload& payload_;
  const Reporter& reporter_;
  std::uint64_t written_ = 0;  // over every file so far
};

}  // namespace

// The payload copy still has spans into the caller's file table and bytes, which must therefore
// outlive the worker.
InstallEnv system_install_env(const Payload& payload) {
  return InstallEnv{platform::posix::system_registration(), payload, std::string(core::kVersion),
                    platform::posix::menu_entry_file(), platform::posix::desktop_entry_file()};
}

void report_progress(const Reporter& reporter, unsigned step, double percent, std::string_view label) {
  core::json::Value report{{"type", "progress"}, {"step", step}, {"label", std::string(label)}};
  // JSON has no NaN or infinity.
  report["percent"] = std::isfinite(percent) ? core::json::Value(percent) : core::json::Value(nullptr);
  (void)reporter(std::move(report));
}

std::expected<fs::path, std::string> install_files(InstallEnv& env, const InstallJob& job, const Reporter& reporter) {
  // Before anything is reported or written: a move must not leave a running browser behind.
  if (job.previous_dir && exe_in_use(*job.previous_dir)) return std::unexpected(std::string(kInUseMessage));
  report_progress(reporter, 0, 4.0, "Đã có Microsoft Edge WebView2 Runtime");

  const fs::path& dir = job.install_dir;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!ec && !fs::is_directory(dir, ec)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) return std::unexpected(with_error("Không tạo được thư mục cài đặt:", core::files::io_error(ec).message()));
  (void)lock_down_dir(dir, env.system.home_dir());

  Copier copier(dir, env.payload, reporter);
  // The first failure ends the install. The built payload starts with the program, so a program in
  // use stops it before the licence file is touched.
  for (const PayloadFile& file : env.payload.files) {
    if (auto failure = copier.copy(file)) return std::unexpected(std::move(*failure));
  }
  // A failed write of the list does not end the install: remove_old_install falls back to the
  // program's name when it cannot read one.
  if (auto list = write_install_list(installed_files(env.payload))) {
    (void)write_replacing(dir / install::kInstallListFile, *list, 0644);
  }

  report_progress(reporter, 2, 82.0, "Tạo lối tắt trong Start");
  const fs::path program = dir / install::kProgramFileName;
  // A known menu place makes this entry mandatory, whereas the result of the desktop copy below is
  // dropped.
  if (env.menu_entry) {
    if (auto made = create_shortcut(*env.menu_entry, program, 0644); !made) {
      return std::unexpected(with_error("Không tạo được lối tắt Start:", made.error().chain_form()));
    }
  }
  if (job.want_desktop) {
    report_progress(reporter, 2, 87.0, "Tạo lối tắt trên màn hình");
    if (env.desktop_entry) (void)create_shortcut(*env.desktop_entry, program, 0755);
  } else if (env.desktop_entry) {
    // Takes away the copy that an earlier install may have left, now that none is wanted.
    install::remove_file(*env.desktop_entry);
  }

  report_progress(reporter, 3, 93.0, "Đăng ký với Windows");
  if (auto registered = register_app(env.system, dir, env.version, env.payload.estimated_kib()); !registered) {
    return std::unexpected(with_error("Không đăng ký được với Windows:", registered.error().chain_form()));
  }
  // By now the files, the menu entry and the registration refer to the new folder, so nothing
  // written here still needs the old one.
  if (job.previous_dir) {
    report_progress(reporter, 3, 97.0, "Dọn thư mục cài cũ");
    remove_old_install(*job.previous_dir);
  }
  report_progress(reporter, 4, 100.0, "Hoàn tất");
  return program;
}

void run_install(InstallEnv& env, const InstallJob& job, const Reporter& reporter) {
  auto outcome = install_files(env, job, reporter);
  if (outcome) {
    (void)reporter(core::json::Value{{"type", "done"}, {"exe", outcome->string()}});
  } else {
    (void)reporter(core::json::Value{{"type", "error"}, {"message", outcome.error()}});
  }
}

// Parameters are taken by value because the thread is detached and may outlast the caller's
// variables.
void install_thread(InstallEnv env, InstallJob job, Reporter reporter) {
  run_install(env, job, reporter);
  // The inputs and the reporter (the window's proxy) are released as the thread ends.
}

bool exe_in_use(const fs::path& dir) { return cannot_open_for_writing(dir / install::kProgramFileName); }

std::vector<std::string> installed_files(const Payload& payload) {
  std::vector<std::string> names;
  for (const PayloadFile& file : payload.files) names.emplace_back(file.name);
  return names;
}

Result<std::string> write_install_list(const std::vector<std::string>& names) {
  return core::json::to_compact(core::json::Value(names));
}

Result<std::vector<std::string>> read_install_list(std::string_view bytes) {
  return install::parse_install_list(bytes);
}

bool is_safe_file_name(std::string_view name) { return install::is_plain_file_name(name); }

void remove_old_install(const fs::path& dir) {
  // A trailing "/" gives an empty last component: "/x/Talvo Browser/" becomes "/x/Talvo Browser"
  // before its name is compared. The loop stops at the root, which is its own parent.
  fs::path folder = dir;
  while (folder.has_relative_path() && folder.filename().empty()) folder = folder.parent_path();
  if (!is_app_dir_name(folder.filename().native())) return;
  std::vector<std::string> names =
      install::read_install_list(folder).value_or(std::vector<std::string>{std::string(install::kProgramFileName)});
  // Must come before the names are joined to the folder: an absolute name, or one with "..", would
  // lead outside it.
  install::keep_plain_file_names(names);
  for (const std::string& name : names) install::remove_file(folder / name);
  // Collected first and removed after the scan, so that the folder does not change under the
  // iterator.
  std::vector<fs::path> leftovers;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string entry = it->path().filename().native();
    if (!install::is_replacement_leftover(entry)) continue;
    for (const std::string& name : names) {
      // A leftover must extend a listed name by a dot and at least one more character. For "Talvo
      // Browser.exe" (17 characters), an entry "Talvo Browser.exe.new" has 21, more than 18, and a
      // dot at index 17.
      if (entry.size() > name.size() + 1 && entry.starts_with(name) && entry[name.size()] == '.') {
        leftovers.push_back(it->path());
        break;
      }
    }
  }
  for (const fs::path& p : leftovers) install::remove_file(p);
  install::remove_file(folder / install::kInstallListFile);
  // Files that the list does not cover keep the folder alive.
  core::files::remove_if_empty_dir(folder);
}

}  // namespace talvo_browser::setup
