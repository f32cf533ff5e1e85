#pragma once
// The per-user registration of an installed browser: the address and page associations, the
// browser client entry, the registered application and the installed-programs entry, all in
// the registry stand-in that the browser's start-up, updater and uninstaller read; and the
// protection of an install folder outside the home folder.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/result.h"
#include "platform/registration.h"

namespace talvo_browser::setup {

namespace fs = std::filesystem;

// The description of the menu entry and of the registered application.
inline constexpr std::string_view kAppDescription = "Trình duyệt kính mờ, tối giản, riêng tư";

// The error for a folder that cannot be written as text (the registry and the entries hold
// UTF-8 only).
inline constexpr std::string_view kNotTextPath = "đường dẫn thư mục cài không phải văn bản UTF-8";

// Writes every value, in a fixed order, for the program "Talvo Browser.exe" in the folder;
// stops at the first write that fails and returns its error. The desktop hears of the new
// associations only after a complete registration.
Result<void> register_app(platform::SystemRegistration& system, const fs::path& install_dir, std::string_view version,
                          std::uint32_t estimated_kib);

// A folder inside the home folder needs nothing. Any other must belong to this user and is
// made private to it (0700); false when it does not belong to the user or the change fails.
bool lock_down_dir(const fs::path& install_dir, const fs::path& home);

}  // namespace talvo_browser::setup
