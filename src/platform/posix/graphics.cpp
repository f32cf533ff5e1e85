/*
 * Weighs the environment before the devices. A toolkit choice settles the answer ahead of Mesa's
 * switch, and the device folder is looked at only when neither decides. The overload without
 * arguments feeds the process's real environment to the one that judges.
 */
#include "platform/posix/graphics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace talvo_browser::platform::posix {
namespace {

namespace fs = std::filesystem;

bool opens_read_write(const fs::path& node) {
  const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// A render node the process may use: one it has no rights to leaves Mesa on software GL.
bool usable_render_node(const fs::path& dev) {
  std::error_code ec;
  // A missing or unreadable folder sets ec and ends the loop without throwing, so it counts as
  // having no node.
  for (fs::directory_iterator it(dev / "dri", ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with("renderD") && opens_read_write(it->path())) return true;
  }
  return false;
}

}  // namespace

bool draws_without_hardware(const GraphicsProbe& probe) {
  auto set = [&](std::string_view name) {
    std::optional<std::string> value = probe.env(name);
    return value && !value->empty();
  };
  if (set("QT_QUICK_BACKEND") || set("QSG_RHI_BACKEND")) return false;
  // Empty or "0" falls through to the device check; any other value, even "false", means software.
  if (std::optional<std::string> software = probe.env("LIBGL_ALWAYS_SOFTWARE"); software && !software->empty() &&
                                                                                 *software != "0") {
    return true;
  }
  std::error_code ec;
  // An error here reads as absent, leaving the render nodes to decide.
  if (fs::exists(probe.dev / "nvidiactl", ec)) return false;
  return !usable_render_node(probe.dev);
}

bool draws_without_hardware() {
  return draws_without_hardware({[](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }});
}

}  // namespace talvo_browser::platform::posix
