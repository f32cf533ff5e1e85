#pragma once
// Whether the machine can draw with graphics hardware. Without it the toolkit's GL is Mesa's
// software rasteriser, which compiles each shader the first time it meets it and draws every
// frame on the processor through GL: the toolkit's own software drawing shows the same pixels
// at a fraction of that cost, and the engine then composites its pages in software, as it does
// itself on software GL.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::platform::posix {

struct GraphicsProbe {
  // The value of an environment variable; none when it is not set.
  std::function<std::optional<std::string>(std::string_view name)> env;
  // The device folder (/dev) to look for render nodes in.
  std::filesystem::path dev = "/dev";
};

// True when drawing has no hardware to run on: the user asked Mesa for software GL
// (LIBGL_ALWAYS_SOFTWARE), or no render node of /dev/dri (renderD*) can be opened for reading
// and writing and there is no NVIDIA control device. False as well when the user chose the
// toolkit's drawing (QT_QUICK_BACKEND or QSG_RHI_BACKEND set): that choice stands.
bool draws_without_hardware(const GraphicsProbe& probe);

// The same for this process's environment and /dev.
bool draws_without_hardware();

}  // namespace talvo_browser::platform::posix
