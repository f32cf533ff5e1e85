#pragma once
// The installer's window: frameless and translucent, 740 x 460 logical pixels, centred on the
// primary screen, with one web view of the setup page, and the loop handler that drives it.

#include <filesystem>
#include <memory>
#include <optional>

#include "core/result.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "setup/ui/handler.h"

namespace talvo_browser::setup::ui {

// The start of the error texts when the window or its view cannot be made.
inline constexpr std::string_view kWindowFailed = "Không mở được cửa sổ cài đặt: ";
inline constexpr std::string_view kViewFailed = "Không khởi tạo được giao diện cài đặt: ";

// What the window takes from the program.
struct SetupServices {
  platform::Dialogs* dialogs = nullptr;
  platform::Processes* processes = nullptr;
  platform::Registry* registry = nullptr;  // where an existing install is read
  fs::path default_dir;
  // The folder the browser really keeps its data in, wherever TALVO_DATA_DIR puts it.
  fs::path data_dir;
  std::function<bool()> is_default_browser;
  std::optional<fs::path> desktop_entry;
  StartWorker start_worker;
  double size_mb = 0;
  // The window's picture; the embedded logo when none is given.
  std::optional<platform::RgbaImage> icon;
};

// The corner where the window goes on the primary screen, in physical pixels; nothing
// without a screen (the system places it then).
std::optional<platform::PhysicalPoint> window_corner(const platform::WindowSystem& windows);

class SetupWindow final : public platform::LoopHandler {
 public:
  // The window hidden, then its view, then shown; the first state from the registry. An error
  // (with one of the texts above first) when the window or the view cannot be made.
  static Result<std::unique_ptr<SetupWindow>> open(platform::Platform& platform, SetupServices services);
  ~SetupWindow() override;

  void handle(platform::LoopEvent event, platform::LoopControl& control) override;

  SetupState& state() { return state_; }

 private:
  SetupWindow() = default;

  std::shared_ptr<platform::WebEnvironment> environment_;
  std::unique_ptr<platform::Window> window_;
  std::unique_ptr<platform::WebView> view_;
  SetupState state_;
};

}  // namespace talvo_browser::setup::ui
