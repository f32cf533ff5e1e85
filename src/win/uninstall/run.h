#pragma once
// The uninstaller's entry, for "--uninstall" and "--uninstall --quiet".

#include <functional>
#include <string_view>

#include "platform/platform.h"
#include "win/uninstall/window.h"

namespace talvo_browser::win::uninstall {

// What the process entry hands the uninstaller.
struct UninstallHost {
  // The window toolkit; null when there is none (quiet mode needs none).
  platform::Platform* platform = nullptr;
  UninstallContext context;
  // A question box with Yes and No and the question icon; true only on Yes. Without one
  // every question is answered No.
  std::function<bool(std::string_view question)> ask_yes_no;
  // A box with the information icon and an OK button.
  std::function<void(std::string_view text)> inform;
  // A box with the error icon.
  std::function<void(std::string_view text)> show_error;
};

inline constexpr std::string_view kAskUninstall = "Gỡ cài đặt Talvo Browser khỏi máy tính này?";
inline constexpr std::string_view kAskRemoveData =
    "Xoá luôn dữ liệu duyệt web của bạn (lịch sử, dấu trang, cookie, cài đặt)?\n\nChọn \"No\" để giữ lại cho lần cài "
    "sau.";
inline constexpr std::string_view kUninstalled = "Đã gỡ cài đặt Talvo Browser. Cảm ơn bạn đã dùng thử!";
inline constexpr std::string_view kBrowserRunning =
    "Talvo Browser đang mở. Hãy đóng tất cả cửa sổ Talvo rồi bấm Gỡ cài đặt lần nữa.";

// Interactive: the uninstaller's window, or, when it cannot be shown, the same questions in
// message boxes. Quiet: no window and no box; the registration goes and the data stays.
// Nothing is removed while a browser instance runs. The exit code of the process (always 0).
int run(UninstallHost& host, bool quiet);

}  // namespace talvo_browser::win::uninstall
