#include "platform/posix/file_registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "core/files.h"
#include "core/log/log.h"
#include "core/paths/paths.h"
#include "platform/posix/xdg.h"

namespace talvo_browser::platform::posix {

namespace {

constexpr std::string_view kLog = "talvo_browser::platform::posix";

// An exclusive lock on a file beside the registry, held while it lives. Taking it may fail
// (a read-only folder): the call then goes on without it, as a single process always could.
// Readers do not make the file: a registry that was never written has nothing to guard.
class FileLock {
 public:
  FileLock(const fs::path& path, bool create) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

fs::path sibling(const fs::path& file, std::string_view extension) {
  fs::path out = file;
  out.replace_extension(extension);
  return out;
}

}  // namespace

fs::path registry_file() {
  fs::path config = config_home();
  if (config.empty()) {
    std::error_code ec;
    config = fs::temp_directory_path(ec);
    if (ec) config = "/tmp";
  }
  return config / core::paths::kDataDirName / "registry.json";
}

Result<RegistryTree> FileRegistry::load() {
  auto text = core::files::read_all(file_);
  if (!text && text.error().kind() == ErrorKind::NotFound) return RegistryTree{};
  // Something the reader refuses to take (a FIFO, a device, a huge file) is as unusable as a
  // damaged registry; any other read error may pass, so the file stays.
  if (!text && text.error().kind() != ErrorKind::InvalidData) {
    return std::unexpected(std::move(text).error().context("không đọc được sổ đăng ký " + file_.string()));
  }
  Result<RegistryTree> tree = text ? RegistryTree::from_text(*text) : std::unexpected(std::move(text).error());
  if (tree) return tree;
  auto moved = core::files::move_aside(file_, sibling(file_, "bad"));
  if (!moved) {
    // Left where it is, the file would be written over by the next change.
    return std::unexpected(std::move(moved).error().context("không để riêng được sổ đăng ký hỏng " + file_.string()));
  }
  core::log::warn(kLog, "sổ đăng ký {} hỏng ({}); đã chuyển sang {} và bắt đầu trống", file_.string(),
                  tree.error().chain_form(), moved->string());
  return RegistryTree{};
}

Result<void> FileRegistry::save(const RegistryTree& tree) {
  TRY(core::files::create_dirs(file_.parent_path()));
  fs::path tmp = sibling(file_, "tmp");
  TRY(core::files::write_all(tmp, tree.to_text()));
  return core::files::replace(tmp, file_);
}

template <class F>
auto FileRegistry::with_tree(bool writes, F&& call) -> decltype(call(std::declval<RegistryTree&>())) {
  std::lock_guard guard(mutex_);
  if (writes) (void)core::files::create_dirs(file_.parent_path());
  FileLock lock(sibling(file_, "lock"), writes);
  auto tree = load();
  if (!tree) return std::unexpected(std::move(tree).error());
  auto result = call(*tree);
  if (writes && result) TRY(save(*tree));
  return result;
}

Result<RegistryValue> FileRegistry::read_value(std::string_view key, std::string_view name) {
  return with_tree(false, [&](RegistryTree& t) { return t.read_value(key, name); });
}

Result<void> FileRegistry::write_value(std::string_view key, std::string_view name, const RegistryValue& value) {
  return with_tree(true, [&](RegistryTree& t) { return t.write_value(key, name, value); });
}

Result<void> FileRegistry::delete_value(std::string_view key, std::string_view name) {
  return with_tree(true, [&](RegistryTree& t) { return t.delete_value(key, name); });
}

Result<void> FileRegistry::delete_tree(std::string_view key) {
  return with_tree(true, [&](RegistryTree& t) { return t.delete_tree(key); });
}

Result<std::vector<std::string>> FileRegistry::subkey_names(std::string_view key) {
  return with_tree(false, [&](RegistryTree& t) { return t.subkey_names(key); });
}

Result<std::vector<std::string>> FileRegistry::value_names(std::string_view key) {
  return with_tree(false, [&](RegistryTree& t) { return t.value_names(key); });
}

Registry& user_registry() {
  static FileRegistry registry(registry_file());
  return registry;
}

}  // namespace talvo_browser::platform::posix
