#pragma once
// The version of this build, as the log, the crash reports and the run-state file name it.

#include <string_view>

namespace talvo_browser::core {

inline constexpr std::string_view kVersion = "0.1.29";

}  // namespace talvo_browser::core
