#pragma once
// Where an install goes: the default folder, an install the registry already knows, the
// checks on a folder the user picks, and whether the browser is the default one.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "install/registration.h"
#include "platform/registry.h"

namespace talvo_browser::setup {

namespace fs = std::filesystem;

inline constexpr std::string_view kWriteTestRefusal =
    "Không ghi được vào thư mục này (cần quyền quản trị). Hãy chọn thư mục khác.";
inline constexpr std::string_view kDataDirRefusal = "Đây là thư mục dữ liệu của Talvo. Hãy chọn thư mục khác.";

// <XDG data home>/Programs/Talvo Browser, under the temporary folder when there is no home.
fs::path default_install_dir();

// The registered install folder and version ("" without one); nothing when the registry has
// no install folder.
std::optional<install::InstallInfo> read_installed(platform::Registry& registry);

// The comparison key of a path: its text (bytes that are not UTF-8 replaced) without
// trailing "/". Case and backslashes stay, being parts of names here.
std::string path_key(const fs::path& path);
bool same_path(const fs::path& a, const fs::path& b);

// "Talvo Browser" with the case of ASCII letters ignored; anything but 13 bytes is not.
bool is_app_dir_name(std::string_view name);

// `inner` is `folder` or lies below it, component by component (after resolving links).
bool lies_in(const fs::path& inner, const fs::path& folder);

namespace ui {

// The install folder for a picked folder: the folder itself when its last component is
// exactly "Talvo Browser" (the uninstaller removes no other), else that name below it. Refused
// with one of the texts above when a file cannot be written there (into the install folder
// when it exists, else into the picked one) or when it lies in the browser's data directory
// `data_dir`.
std::expected<fs::path, std::string> validate_dir(const fs::path& picked, const fs::path& data_dir);

// The desktop's default web browser is our menu entry (xdg-settings says so); false when the
// tool is missing or cannot tell.
bool is_default_browser();

}  // namespace ui

}  // namespace talvo_browser::setup
